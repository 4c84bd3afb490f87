// Parameter file of the cooling program: defaults, key matching, echo lines.

#include "parameters.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The nine fields the cooling program reads, in record order.
struct NineFields {
    double lambda, rho, C, beta, epsilon, h, T_ext, dt, dK;
};

NineFields fieldsOf(const ThermalParameters& p)
{
    return {p.lambda, p.rho, p.C, p.beta, p.epsilon, p.h, p.T_ext, p.dt, p.dK};
}

// Defaults written out independently of the reader.
NineFields defaults()
{
    return {35.5, 7850.0, 778.0, 0.9, 0.88, 10.0, 30.0, 0.1, 1.0};
}

void expectFields(const NineFields& actual, const NineFields& expected)
{
    EXPECT_EQ(actual.lambda, expected.lambda);
    EXPECT_EQ(actual.rho, expected.rho);
    EXPECT_EQ(actual.C, expected.C);
    EXPECT_EQ(actual.beta, expected.beta);
    EXPECT_EQ(actual.epsilon, expected.epsilon);
    EXPECT_EQ(actual.h, expected.h);
    EXPECT_EQ(actual.T_ext, expected.T_ext);
    EXPECT_EQ(actual.dt, expected.dt);
    EXPECT_EQ(actual.dK, expected.dK);
}

// A record full of values no default has, so that a reader that forgets the
// defaults is seen.
ThermalParameters garbageRecord()
{
    ThermalParameters p;
    p.lambda = p.rho = p.C = p.beta = p.epsilon = p.h = p.T_ext = p.dt = p.dK = -999.0;
    p.effusiv = p.h_tool = p.T_tool = -999.0;
    return p;
}

struct ReadResult {
    int status;
    std::string out;
    ThermalParameters params;
};

ReadResult readCaptured(const std::string& path)
{
    ReadResult r;
    r.params = garbageRecord();
    testing::internal::CaptureStdout();
    r.status = readParameterFile(path.c_str(), r.params, ParameterKeys::Interpass);
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

// Echo lines, one per key, as the user sees them.
const std::string lambdaLine = "     Conductivite,           lambda = ";
const std::string rhoLine = "     Masse volumique,           rho = ";
const std::string cLine = "     Chaleur massique,            C = ";
const std::string betaLine = "     Fraction de puissance meca. transformee en chaleur,  beta = ";
const std::string epsilonLine = "     Emissivite,            epsilon = ";
const std::string hLine = "     Echange thermique,           h = ";
const std::string textLine = "     Temperature exterieure,  T_ext = ";
const std::string dtLine = "     Pas de temps,               dt = ";
const std::string dKLine = "     Pas de temperature,         dK = ";

struct ParameterCase {
    const char* name;
    std::string content;
    std::function<void(NineFields&)> expectedChange;  // applied to the defaults
    std::string expectedEcho;
};

std::ostream& operator<<(std::ostream& os, const ParameterCase& c) { return os << c.name; }

const std::string allNineEcho = lambdaLine + "2.800e+01\n" + rhoLine + "7.800e+03\n" + cLine + "6.900e+02\n"
                                + betaLine + "9.500e-01\n" + epsilonLine + "8.000e-01\n" + hLine
                                + "1.500e+01\n" + textLine + "2.500e+01\n" + dtLine + "5.000e-02\n" + dKLine
                                + "2.000e+00\n";

void allNineValues(NineFields& f)
{
    f = {28.0, 7800.0, 690.0, 0.95, 0.8, 15.0, 25.0, 0.05, 2.0};
}

const std::string longWord(100, 'x');

const ParameterCase parameterCases[] = {
    {"EmptyFile", "", [](NineFields&) {}, ""},
    {"WhiteSpaceOnly", "  \n\t\r\n \v\f  \n", [](NineFields&) {}, ""},
    {"OneKey", "lambda= 40", [](NineFields& f) { f.lambda = 40.0; }, lambdaLine + "4.000e+01\n"},
    // Glued to its number the key is one token that is no key; the number
    // glued in it is not read, and the next key is read normally.
    {"KeyGluedToNumber", "lambda=40 rho= 7000", [](NineFields& f) { f.rho = 7000.0; }, rhoLine + "7.000e+03\n"},
    // "lambda" and "=" are two tokens, neither a key; 40 is skipped as the
    // number of "=".
    {"BlankBeforeEquals", "lambda = 40\nC= 700", [](NineFields& f) { f.C = 700.0; }, cLine + "7.000e+02\n"},
    {"OtherCase", "Lambda= 40\nDT= 5\nRHO= 1\nc= 3\nTEXT= 4", [](NineFields&) {}, ""},
    // Two distinct keys: "dT=" is the temperature step, "dt=" the time step.
    {"CapitalTSetsTemperatureStep", "dT= 2.5", [](NineFields& f) { f.dK = 2.5; }, dKLine + "2.500e+00\n"},
    {"BothStepKeys", "dT= 2.5\ndt= 0.05",
     [](NineFields& f) {
         f.dK = 2.5;
         f.dt = 0.05;
     },
     dKLine + "2.500e+00\n" + dtLine + "5.000e-02\n"},
    // The echoed names are not keys; "Text=" is.
    {"EchoedNamesAreNoKeys", "T_ext= 20\ndK= 3\nText= 25", [](NineFields& f) { f.T_ext = 25.0; },
     textLine + "2.500e+01\n"},
    {"KeyTwiceKeepsLast", "lambda= 40\nlambda= 45", [](NineFields& f) { f.lambda = 45.0; },
     lambdaLine + "4.000e+01\n" + lambdaLine + "4.500e+01\n"},
    // A file written for the rolling-pass program: its tool keys are skipped.
    {"ToolKeysSkipped", "T_outil= 150\nlambda_outil= 20000\nh= 15\nEffus_outil= 13000\n",
     [](NineFields& f) { f.h = 15.0; }, hLine + "1.500e+01\n"},
    {"WordsThatAreNoKeys", "foo bar 12 lambda= 40\nrem commentaire libre\nrho= 7000",
     [](NineFields& f) {
         f.lambda = 40.0;
         f.rho = 7000.0;
     },
     lambdaLine + "4.000e+01\n" + rhoLine + "7.000e+03\n"},
    {"ExponentAndSign", "dt= 1e-1\nText= -5\nh= 0\nlambda= +3.55E+01\nrho= 7.85e3\nC= -0",
     [](NineFields& f) {
         f.dt = 0.1;
         f.T_ext = -5.0;
         f.h = 0.0;
         f.lambda = 35.5;
         f.rho = 7850.0;
         f.C = -0.0;
     },
     dtLine + "1.000e-01\n" + textLine + "-5.000e+00\n" + hLine + "0.000e+00\n" + lambdaLine + "3.550e+01\n"
         + rhoLine + "7.850e+03\n" + cLine + "-0.000e+00\n"},
    // A number ends where "%lf" stops: what is glued after it is the next token.
    {"NumberGluedToNextKey", "lambda= 40rho= 7000",
     [](NineFields& f) {
         f.lambda = 40.0;
         f.rho = 7000.0;
     },
     lambdaLine + "4.000e+01\n" + rhoLine + "7.000e+03\n"},
    // A key with a word in its number's place: the field keeps its value, no
    // echo, and the word is the next token (here a key itself).
    {"KeyFollowedByKey", "rho= 7000\nlambda= C= 700",
     [](NineFields& f) {
         f.rho = 7000.0;
         f.C = 700.0;
     },
     rhoLine + "7.000e+03\n" + cLine + "7.000e+02\n"},
    {"KeyFollowedByWord", "h= 20\nlambda= abc 5\nrho= 7000",
     [](NineFields& f) {
         f.h = 20.0;
         f.rho = 7000.0;
     },
     hLine + "2.000e+01\n" + rhoLine + "7.000e+03\n"},
    // Nothing read yet in this call: no stale value may reach the field.
    {"FirstKeyWithoutNumber", "lambda= Text= 25", [](NineFields& f) { f.T_ext = 25.0; },
     textLine + "2.500e+01\n"},
    {"KeyAtEndOfFile", "rho= 7000\nlambda=", [](NineFields& f) { f.rho = 7000.0; }, rhoLine + "7.000e+03\n"},
    {"KeyAtEndOfFileAfterBlanks", "h= 12 dt=\n\n  ", [](NineFields& f) { f.h = 12.0; }, hLine + "1.200e+01\n"},
    // A failed "%lf" conversion still consumes the sign it began with.
    {"SignAloneIsConsumed", "lambda= -rho= 7000", [](NineFields& f) { f.rho = 7000.0; },
     rhoLine + "7.000e+03\n"},
    // No key has more than 8 characters: a long token is no key, whatever it
    // begins with, and reading goes on after it.
    {"LongTokenIsNoKey", longWord + " 5\n" + "lambda=" + longWord + " 41\nlambda= 40",
     [](NineFields& f) { f.lambda = 40.0; }, lambdaLine + "4.000e+01\n"},
    {"TokenOfEightyCharactersThenKey", std::string(80, 'k') + " dt= 0.2", [](NineFields& f) { f.dt = 0.2; },
     dtLine + "2.000e-01\n"},
};

class ParameterFileCases : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterFileCases, RecordAndEchoLines)
{
    const ParameterCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("parametres.txt");
    writeFile(path, c.content);

    ReadResult r = readCaptured(path);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expectedEcho);
    NineFields expected = defaults();
    c.expectedChange(expected);
    expectFields(fieldsOf(r.params), expected);
}

INSTANTIATE_TEST_SUITE_P(Interpass, ParameterFileCases, testing::ValuesIn(parameterCases),
                         [](const testing::TestParamInfo<ParameterCase>& info) { return info.param.name; });

// The same nine pairs laid out in different ways give the same record and the
// same echo lines: lines play no part.
struct Layout {
    const char* name;
    std::string content;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) { return os << l.name; }

const Layout layouts[] = {
    {"OnePairPerLine", "lambda= 28\nrho= 7800\nC= 690\nbeta= 0.95\nepsilon= 0.8\nh= 15\nText= 25\ndt= 0.05\ndT= 2\n"},
    {"AllOnOneLine", "lambda= 28 rho= 7800 C= 690 beta= 0.95 epsilon= 0.8 h= 15 Text= 25 dt= 0.05 dT= 2"},
    {"KeyAndNumberOnSeparateLines",
     "lambda=\n28\nrho=\n7800\nC=\n\n\n690\nbeta=\n0.95\nepsilon=\n0.8\nh=\n15\nText=\n25\ndt=\n0.05\ndT=\n2\n"},
    {"SeveralPairsPerLineWithTabs",
     "lambda=\t28\trho= 7800\n  C=   690 beta= 0.95\n\nepsilon= 0.8 h= 15 Text=\n25 dt= 0.05\ndT= 2"},
    {"CarriageReturns",
     "lambda= 28\r\nrho= 7800\r\nC= 690\r\nbeta= 0.95\r\nepsilon= 0.8\r\nh= 15\r\nText= 25\r\ndt= 0.05\r\ndT= "
     "2\r\n"},
    {"CarriageReturnsBetweenKeyAndNumber",
     "lambda=\r\n28 rho=\r\n7800\r\nC= 690 beta= 0.95\r\n\r\nepsilon= 0.8\r\nh= 15 Text= 25 dt= 0.05 dT=\r\n2\r\n"},
    {"WithToolKeysInBetween",
     "lambda= 28\nT_outil= 150\nrho= 7800\nC= 690\nlambda_outil= 20000\nbeta= 0.95\nepsilon= 0.8\nh= "
     "15\nEffus_outil= 13000\nText= 25\ndt= 0.05\ndT= 2\n"},
};

class ParameterFileLayouts : public testing::TestWithParam<Layout> {};

TEST_P(ParameterFileLayouts, AllNineKeys)
{
    TempDir dir;
    const std::string path = dir.file("parametres.txt");
    writeFile(path, GetParam().content);

    ReadResult r = readCaptured(path);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, allNineEcho);
    NineFields expected;
    allNineValues(expected);
    expectFields(fieldsOf(r.params), expected);
}

INSTANTIATE_TEST_SUITE_P(Interpass, ParameterFileLayouts, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// A file that cannot be opened: -1, nothing printed, and the defaults are in
// place all the same. A directory counts as a file that cannot be opened.
TEST(ParameterFileOpen, FailsWithDefaultsAndNoOutput)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("parametres").c_str(), 0755), 0);
    for (const char* name : {"absent.txt", "parametres", "nulle-part/parametres.txt"}) {
        SCOPED_TRACE(name);
        ReadResult r = readCaptured(dir.file(name));
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.out, "");
        expectFields(fieldsOf(r.params), defaults());
    }
}

TEST(ParameterDefaults, NineFieldsNothingPrinted)
{
    ThermalParameters p = garbageRecord();
    testing::internal::CaptureStdout();
    setDefaultParameters(p, ParameterKeys::Interpass);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectFields(fieldsOf(p), defaults());
}

}  // namespace
