// Parameter file of both programs: defaults, key matching, echo lines. The
// cooling program reads the nine shared keys; the rolling pass adds the three
// tool keys and defaults beta to 0.95.

#include "parameters.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

struct Field {
    const char* name;
    double ThermalParameters::*member;
};

// All twelve fields, in the record's order.
const Field fields[] = {
    {"lambda", &ThermalParameters::lambda},   {"rho", &ThermalParameters::rho},
    {"C", &ThermalParameters::C},             {"beta", &ThermalParameters::beta},
    {"epsilon", &ThermalParameters::epsilon}, {"h", &ThermalParameters::h},
    {"T_ext", &ThermalParameters::T_ext},     {"dt", &ThermalParameters::dt},
    {"dK", &ThermalParameters::dK},           {"effusiv", &ThermalParameters::effusiv},
    {"h_tool", &ThermalParameters::h_tool},   {"T_tool", &ThermalParameters::T_tool},
};

const char* programOf(ParameterKeys keys)
{
    return keys == ParameterKeys::RollingPass ? "RollingPass" : "Interpass";
}

// Defaults written out independently of the reader. The cooling program never
// uses the tool fields, but its record holds the same tool defaults.
ThermalParameters expectedDefaults(ParameterKeys keys)
{
    ThermalParameters p;
    p.lambda = 35.5;
    p.rho = 7850.0;
    p.C = 778.0;
    p.beta = keys == ParameterKeys::RollingPass ? 0.95 : 0.9;
    p.epsilon = 0.88;
    p.h = 10.0;
    p.T_ext = 30.0;
    p.dt = 0.1;
    p.dK = 1.0;
    p.effusiv = 13000.0;
    p.h_tool = 10000.0;
    p.T_tool = 150.0;
    return p;
}

// A record whose every field holds a value no default has, so that a field
// the reader forgets to set shows.
ThermalParameters poisoned()
{
    ThermalParameters p;
    for (const Field& f : fields)
        p.*(f.member) = -12345.0;
    return p;
}

void expectFields(const ThermalParameters& actual, const ThermalParameters& expected)
{
    // Every value is a decimal read by "%lf" or a default literal: both are
    // the nearest double, so the comparison is exact.
    for (const Field& f : fields)
        EXPECT_EQ(actual.*(f.member), expected.*(f.member)) << "field " << f.name;
}

struct Outcome {
    int status = 0;
    ThermalParameters params = poisoned();
    std::string out;
};

Outcome readCaptured(const std::string& path, ParameterKeys keys)
{
    Outcome o;
    o.out = captureStdout([&] { o.status = readParameterFile(path.c_str(), o.params, keys); });
    return o;
}

// Echo lines, one per key, as the user sees them; the value follows as "%.3e"
// prints it.
const std::string lambdaLine = "     Conductivite,           lambda = ";
const std::string rhoLine = "     Masse volumique,           rho = ";
const std::string cLine = "     Chaleur massique,            C = ";
const std::string betaLine = "     Fraction de puissance meca. transformee en chaleur,  beta = ";
const std::string epsilonLine = "     Emissivite,            epsilon = ";
const std::string hLine = "     Echange thermique,           h = ";
const std::string textLine = "     Temperature exterieure,  T_ext = ";
const std::string dtLine = "     Pas de temps,               dt = ";
const std::string dKLine = "     Pas de temperature,         dK = ";
const std::string tToolLine = "     Temperature outillage,  T_tool = ";
const std::string hToolLine = "     Coeff. transfert outillage, h_tool = ";
const std::string effusivLine = "     Effusivite outillage,  effusiv = ";

using Changes = std::vector<std::pair<double ThermalParameters::*, double>>;

struct ParameterCase {
    std::string name;
    ParameterKeys keys;  // which program reads the file
    std::string content;
    Changes changes;     // fields that differ from that program's defaults
    std::string echo;
};

void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << c.name << " (" << programOf(c.keys) << ")";
}

const ParameterKeys interpass = ParameterKeys::Interpass;
const ParameterKeys rolling = ParameterKeys::RollingPass;

const std::string longWord(100, 'x');

// A file written for the rolling pass: the cooling program reads only its h.
const std::string toolFile = "T_outil= 120\nlambda_outil= 20000\nh= 15\nEffus_outil= 11000\n";

// All twelve keys with twelve distinct values. Read in both orders, a key
// that also wrote some other field would show in one of them: the later key
// of the two no longer repairs the damage. dt is stored and echoed as
// written; the division by 1000 is the rolling-pass driver's.
struct KeyValue {
    std::string pair;  // as written in the file
    double ThermalParameters::*field;
    double value;
    std::string echo;
};
const KeyValue twelveKeys[] = {
    {"lambda= 28", &ThermalParameters::lambda, 28, lambdaLine + "2.800e+01\n"},
    {"rho= 7800", &ThermalParameters::rho, 7800, rhoLine + "7.800e+03\n"},
    {"C= 690", &ThermalParameters::C, 690, cLine + "6.900e+02\n"},
    {"beta= 0.9", &ThermalParameters::beta, 0.9, betaLine + "9.000e-01\n"},
    {"epsilon= 0.8", &ThermalParameters::epsilon, 0.8, epsilonLine + "8.000e-01\n"},
    {"h= 15", &ThermalParameters::h, 15, hLine + "1.500e+01\n"},
    {"Text= 25", &ThermalParameters::T_ext, 25, textLine + "2.500e+01\n"},
    {"dt= 0.2", &ThermalParameters::dt, 0.2, dtLine + "2.000e-01\n"},
    {"dT= 2", &ThermalParameters::dK, 2, dKLine + "2.000e+00\n"},
    {"T_outil= 120", &ThermalParameters::T_tool, 120, tToolLine + "1.200e+02\n"},
    {"lambda_outil= 20000", &ThermalParameters::h_tool, 20000, hToolLine + "2.000e+04\n"},
    {"Effus_outil= 11000", &ThermalParameters::effusiv, 11000, effusivLine + "1.100e+04\n"},
};

ParameterCase allTwelveKeys(const char* name, bool reversed)
{
    ParameterCase c{name, rolling, "", {}, ""};
    const size_t count = std::size(twelveKeys);
    for (size_t k = 0; k < count; ++k) {
        const KeyValue& key = twelveKeys[reversed ? count - 1 - k : k];
        c.content += key.pair + "\n";
        c.changes.push_back({key.field, key.value});
        c.echo += key.echo;
    }
    return c;
}

// The white-space characters of the C locale, each alone between a key and
// its number and between the number and the next key.

std::vector<ParameterCase> parameterCases()
{
    std::vector<ParameterCase> v = {
        // --- Reader rules, the same for both programs.
        {"EmptyFile", interpass, "", {}, ""},
        {"WhiteSpaceOnly", interpass, "  \n\t\r\n \v\f  \n", {}, ""},
        {"OneKey", interpass, "lambda= 40", {{&ThermalParameters::lambda, 40}}, lambdaLine + "4.000e+01\n"},
        // Glued to its number the key is one token that is no key; the number
        // glued in it is not read, and the next key is read normally.
        {"KeyGluedToNumber", interpass, "lambda=40 rho= 7000", {{&ThermalParameters::rho, 7000}},
         rhoLine + "7.000e+03\n"},
        // "lambda" and "=" are two tokens, neither a key; 40 is skipped as the
        // number of "=".
        {"BlankBeforeEquals", interpass, "lambda = 40\nC= 700", {{&ThermalParameters::C, 700}},
         cLine + "7.000e+02\n"},
        // A key matches only a token equal to it, nothing before or after.
        {"KeyWithMoreAroundIt", interpass, "xlambda= 1\nlambda=x 2\n_rho= 3\nrho== 4\nC=C= 5", {}, ""},
        {"OtherCase", interpass, "Lambda= 40\nDT= 5\nRHO= 1\nc= 3\nTEXT= 4", {}, ""},
        // Two distinct keys: "dT=" is the temperature step, "dt=" the time step.
        {"CapitalTSetsTemperatureStep", interpass, "dT= 2.5", {{&ThermalParameters::dK, 2.5}},
         dKLine + "2.500e+00\n"},
        {"BothStepKeys", interpass, "dT= 2.5\ndt= 0.05",
         {{&ThermalParameters::dK, 2.5}, {&ThermalParameters::dt, 0.05}},
         dKLine + "2.500e+00\n" + dtLine + "5.000e-02\n"},
        // The echoed names are not keys; "Text=" is.
        {"EchoedNamesAreNoKeys", interpass, "T_ext= 20\ndK= 3\nText= 25", {{&ThermalParameters::T_ext, 25}},
         textLine + "2.500e+01\n"},
        {"KeyTwiceKeepsLast", interpass, "lambda= 40\nlambda= 45", {{&ThermalParameters::lambda, 45}},
         lambdaLine + "4.000e+01\n" + lambdaLine + "4.500e+01\n"},
        {"WordsThatAreNoKeys", interpass, "foo bar 12 lambda= 40\nrem commentaire libre\nrho= 7000",
         {{&ThermalParameters::lambda, 40}, {&ThermalParameters::rho, 7000}},
         lambdaLine + "4.000e+01\n" + rhoLine + "7.000e+03\n"},
        {"ExponentAndSign", interpass, "dt= 1e-1\nText= -5\nh= 0\nlambda= +3.55E+01\nrho= 7.85e3\nC= -0",
         {{&ThermalParameters::dt, 0.1},
          {&ThermalParameters::T_ext, -5},
          {&ThermalParameters::h, 0},
          {&ThermalParameters::lambda, 35.5},
          {&ThermalParameters::rho, 7850},
          {&ThermalParameters::C, -0.0}},
         dtLine + "1.000e-01\n" + textLine + "-5.000e+00\n" + hLine + "0.000e+00\n" + lambdaLine + "3.550e+01\n"
             + rhoLine + "7.850e+03\n" + cLine + "-0.000e+00\n"},
        // A number ends where "%lf" stops: what is glued after it is the next token.
        {"NumberGluedToNextKey", interpass, "lambda= 40rho= 7000",
         {{&ThermalParameters::lambda, 40}, {&ThermalParameters::rho, 7000}},
         lambdaLine + "4.000e+01\n" + rhoLine + "7.000e+03\n"},
        // A key with a word in its number's place: the field keeps its value, no
        // echo, and the word is the next token (here a key itself).
        {"KeyFollowedByKey", interpass, "rho= 7000\nlambda= C= 700",
         {{&ThermalParameters::rho, 7000}, {&ThermalParameters::C, 700}},
         rhoLine + "7.000e+03\n" + cLine + "7.000e+02\n"},
        {"KeyFollowedByWord", interpass, "h= 20\nlambda= abc 5\nrho= 7000",
         {{&ThermalParameters::h, 20}, {&ThermalParameters::rho, 7000}},
         hLine + "2.000e+01\n" + rhoLine + "7.000e+03\n"},
        // Nothing read yet in this call: no stale value may reach the field.
        {"FirstKeyWithoutNumber", interpass, "lambda= Text= 25", {{&ThermalParameters::T_ext, 25}},
         textLine + "2.500e+01\n"},
        {"KeyAtEndOfFile", interpass, "rho= 7000\nlambda=", {{&ThermalParameters::rho, 7000}},
         rhoLine + "7.000e+03\n"},
        {"KeyAtEndOfFileAfterBlanks", interpass, "h= 12 dt=\n\n  ", {{&ThermalParameters::h, 12}},
         hLine + "1.200e+01\n"},
        // A failed "%lf" conversion still consumes the sign it began with.
        {"SignAloneIsConsumed", interpass, "lambda= -rho= 7000", {{&ThermalParameters::rho, 7000}},
         rhoLine + "7.000e+03\n"},
        // No key has more than 13 characters: a long token is no key, whatever
        // it begins with, and reading goes on after it.
        {"LongTokenIsNoKey", interpass, longWord + " 5\n" + "lambda=" + longWord + " 41\nlambda= 40",
         {{&ThermalParameters::lambda, 40}}, lambdaLine + "4.000e+01\n"},
        {"TokenOfEightyCharactersThenKey", interpass, std::string(80, 'k') + " dt= 0.2",
         {{&ThermalParameters::dt, 0.2}}, dtLine + "2.000e-01\n"},

        // --- The tool keys: read by the rolling pass, skipped by the cooling program.
        {"ToolKeysSkippedSilently", interpass, toolFile, {{&ThermalParameters::h, 15}}, hLine + "1.500e+01\n"},
        {"ToolKeysStoredAndEchoed", rolling, toolFile,
         {{&ThermalParameters::T_tool, 120},
          {&ThermalParameters::h_tool, 20000},
          {&ThermalParameters::h, 15},
          {&ThermalParameters::effusiv, 11000}},
         tToolLine + "1.200e+02\n" + hToolLine + "2.000e+04\n" + hLine + "1.500e+01\n" + effusivLine
             + "1.100e+04\n"},
        // "lambda_outil=" is the bar-tool heat-transfer coefficient, unrelated
        // to the conductivity "lambda=".
        {"LambdaOutilSetsHToolOnly", rolling, "lambda_outil= 5000\n", {{&ThermalParameters::h_tool, 5000}},
         hToolLine + "5.000e+03\n"},
        {"LambdaSetsLambdaOnly", rolling, "lambda= 40\n", {{&ThermalParameters::lambda, 40}},
         lambdaLine + "4.000e+01\n"},
        // Echoed names, other case, a key with more before or after it, blank
        // before "=": no keys, each skipped with the number after it.
        {"ToolKeyLookalikesAreNoKeys", rolling,
         "T_tool= 200\nh_tool= 300\neffusiv= 400\n"
         "t_outil= 1\nLAMBDA_OUTIL= 2\neffus_outil= 3\n"
         "T_outil=200 4\nlambda_outil=x 5\nxEffus_outil= 6\n"
         "lambda_outil 7\n= 8\nEffus_outil = 9\n",
         {}, ""},
        // A file written for the cooling program: no tool key and no beta, so
        // beta keeps the rolling pass's own default.
        {"FileWrittenForTheCoolingProgram", rolling,
         "lambda= 28\nrho= 7800\nC= 690\nepsilon= 0.8\nh= 15\nText= 25\ndt= 0.2\ndT= 2\n",
         {{&ThermalParameters::lambda, 28},
          {&ThermalParameters::rho, 7800},
          {&ThermalParameters::C, 690},
          {&ThermalParameters::epsilon, 0.8},
          {&ThermalParameters::h, 15},
          {&ThermalParameters::T_ext, 25},
          {&ThermalParameters::dt, 0.2},
          {&ThermalParameters::dK, 2}},
         lambdaLine + "2.800e+01\n" + rhoLine + "7.800e+03\n" + cLine + "6.900e+02\n" + epsilonLine + "8.000e-01\n"
             + hLine + "1.500e+01\n" + textLine + "2.500e+01\n" + dtLine + "2.000e-01\n" + dKLine
             + "2.000e+00\n"},
        {"ToolKeysAnywhereEchoInFileOrder", rolling,
         "Effus_outil= 9000 lambda= 40\nT_outil= 200\nrho= 7800 lambda_outil= 5000\nC= 690\n",
         {{&ThermalParameters::effusiv, 9000},
          {&ThermalParameters::lambda, 40},
          {&ThermalParameters::T_tool, 200},
          {&ThermalParameters::rho, 7800},
          {&ThermalParameters::h_tool, 5000},
          {&ThermalParameters::C, 690}},
         effusivLine + "9.000e+03\n" + lambdaLine + "4.000e+01\n" + tToolLine + "2.000e+02\n" + rhoLine
             + "7.800e+03\n" + hToolLine + "5.000e+03\n" + cLine + "6.900e+02\n"},
    };
    v.push_back(allTwelveKeys("AllTwelveKeys", false));
    v.push_back(allTwelveKeys("AllTwelveKeysReversed", true));

    for (const WhiteSpace& s : whiteSpaceCharacters) {
        const std::string sep(1, s.c);
        v.push_back({std::string("OnlySeparator") + s.name, interpass,
                     "lambda=" + sep + "40" + sep + "rho=" + sep + "7000",
                     {{&ThermalParameters::lambda, 40}, {&ThermalParameters::rho, 7000}},
                     lambdaLine + "4.000e+01\n" + rhoLine + "7.000e+03\n"});
    }
    return v;
}

class ParameterFileCases : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterFileCases, RecordAndEchoLines)
{
    const ParameterCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("parametres.txt");
    writeFile(path, c.content);

    const Outcome o = readCaptured(path, c.keys);

    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, c.echo);
    ThermalParameters expected = expectedDefaults(c.keys);
    for (const auto& change : c.changes)
        expected.*(change.first) = change.second;
    expectFields(o.params, expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, ParameterFileCases, testing::ValuesIn(parameterCases()),
                         [](const testing::TestParamInfo<ParameterCase>& info) {
                             return std::string(programOf(info.param.keys)) + "_" + info.param.name;
                         });

// The same nine pairs laid out in different ways give the same record and the
// same echo lines: lines play no part.
struct Layout {
    const char* name;
    std::string content;
};

void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.name;
}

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

    const Outcome o = readCaptured(path, ParameterKeys::Interpass);

    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, lambdaLine + "2.800e+01\n" + rhoLine + "7.800e+03\n" + cLine + "6.900e+02\n" + betaLine
                         + "9.500e-01\n" + epsilonLine + "8.000e-01\n" + hLine + "1.500e+01\n" + textLine
                         + "2.500e+01\n" + dtLine + "5.000e-02\n" + dKLine + "2.000e+00\n");
    ThermalParameters expected = expectedDefaults(ParameterKeys::Interpass);
    expected.lambda = 28;
    expected.rho = 7800;
    expected.C = 690;
    expected.beta = 0.95;
    expected.epsilon = 0.8;
    expected.h = 15;
    expected.T_ext = 25;
    expected.dt = 0.05;
    expected.dK = 2;
    expectFields(o.params, expected);
}

INSTANTIATE_TEST_SUITE_P(Interpass, ParameterFileLayouts, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// A file that cannot be opened: -1, nothing printed, and the program's
// defaults are in place all the same. A directory counts as a file that
// cannot be opened.
TEST(ParameterFileOpen, FailsWithDefaultsAndNoOutput)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("parametres").c_str(), 0755), 0);
    for (ParameterKeys keys : {ParameterKeys::Interpass, ParameterKeys::RollingPass}) {
        for (const char* name : {"absent.txt", "parametres", "nulle-part/parametres.txt"}) {
            SCOPED_TRACE(std::string(programOf(keys)) + " " + name);
            const Outcome o = readCaptured(dir.file(name), keys);
            EXPECT_EQ(o.status, -1);
            EXPECT_EQ(o.out, "");
            expectFields(o.params, expectedDefaults(keys));
        }
    }
}

TEST(ParameterDefaults, TwelveFieldsNothingPrinted)
{
    for (ParameterKeys keys : {ParameterKeys::Interpass, ParameterKeys::RollingPass}) {
        SCOPED_TRACE(programOf(keys));
        ThermalParameters p = poisoned();
        EXPECT_EQ(captureStdout([&] { setDefaultParameters(p, keys); }), "");
        expectFields(p, expectedDefaults(keys));
    }
}

}  // namespace
