// Parameter file as the rolling pass reads it: the nine shared keys plus the
// three tool keys, and beta defaulting to 0.95.

#include "parameters.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pairs a field's printable name with a pointer to that member, so that poisoned() and
// expectFields() can loop over the record instead of naming each field. The table built from it
// decides what is checked: a double added to ThermalParameters but not to the table would be
// neither poisoned nor compared.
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

// Spells the expected defaults out as literals instead of asking the reader for them, so a default
// changed in the reader makes these tests fail. The missing and blank file tests compare against
// this record as it stands; the table-driven test uses it as the base for its changes.
ThermalParameters rollingDefaults()
{
    ThermalParameters p;
    p.lambda = 35.5;
    p.rho = 7850;
    p.C = 778;
    p.beta = 0.95;
    p.epsilon = 0.88;
    p.h = 10;
    p.T_ext = 30;
    p.dt = 0.1;
    p.dK = 1.0;
    p.effusiv = 13000;
    p.h_tool = 10000;
    p.T_tool = 150;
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

// EXPECT_EQ does not stop the test, so one run reports each field that differs, by its name.
void expectFields(const ThermalParameters& actual, const ThermalParameters& expected)
{
    // Every value is a decimal read by "%lf" or a default literal: both are
    // the nearest double, so the comparison is exact.
    for (const Field& f : fields)
        EXPECT_EQ(actual.*(f.member), expected.*(f.member)) << "field " << f.name;
}

// What one call of the reader leaves behind: its return code, the record it filled and the text it
// printed to stdout.
struct Outcome {
    int result;
    ThermalParameters params;
    std::string out;
};

// Runs the reader with the rolling pass keys on a poisoned record while stdout is redirected.
// Starting from poison means that a field found at its default was set by the reader and not left
// over from construction.
Outcome readCaptured(const std::string& path)
{
    Outcome o{0, poisoned(), ""};
    // Sends out text still buffered from earlier before the redirection starts, so that it cannot
    // be taken for the reader's output.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    o.result = readParameterFile(path.c_str(), o.params, ParameterKeys::RollingPass);
    // What the reader printed may still sit in the stdio buffer; it has to reach the capture
    // before the text is fetched.
    std::fflush(stdout);
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

// The return code is -1, yet the record must still be complete: the defaults have to be in place
// even when there is no file to open.
TEST(ToolParameters, MissingFileGivesTheTwelveDefaultsAndNoOutput)
{
    TempDir dir;
    const Outcome o = readCaptured(dir.file("absent.txt"));
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.out, "");
    expectFields(o.params, rollingDefaults());
}

TEST(ToolParameters, EmptyFileGivesTheTwelveDefaultsAndNoOutput)
{
    TempDir dir;
    // The file exists but holds only blanks, tabs and line ends, so the expected code is 0 and not
    // the -1 of a missing file.
    writeFile(dir.file("p.txt"), " \n\t\r\n");
    const Outcome o = readCaptured(dir.file("p.txt"));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    expectFields(o.params, rollingDefaults());
}

// One row of the table: a file's content and what reading it must give. The name becomes part of
// the test's name, so it must be unique and made of letters and digits.
struct ToolKeyCase {
    const char* name;
    const char* content;
    // Only the fields that the content sets; the others are expected at their defaults. The order
    // of distinct fields has no effect here.
    std::vector<std::pair<double ThermalParameters::*, double>> changed;
    // The whole expected output, compared character by character, padding included. Its lines
    // follow the order of the keys in the file, and an empty string means that nothing may be
    // printed.
    const char* echo;
};

// The keys in the file often differ from the field names: lambda_outil sets h_tool, Effus_outil
// sets effusiv, Text sets T_ext and dT sets dK. A key counts only with its exact case, the equals
// sign attached and white space after it, so "T_outil=200" and "Effus_outil = 7" leave the
// defaults and print nothing. A repeated key is echoed each time and the last value stays: 200
// then 250 gives two lines and T_tool 250.
const ToolKeyCase toolKeyCases[] = {
    {"LambdaOutilSetsHToolOnly",
     "lambda_outil= 5000\n",
     {{&ThermalParameters::h_tool, 5000}},
     "     Coeff. transfert outillage, h_tool = 5.000e+03\n"},
    {"LambdaSetsLambdaOnly",
     "lambda= 40\n",
     {{&ThermalParameters::lambda, 40}},
     "     Conductivite,           lambda = 4.000e+01\n"},
    {"EffusOutilSetsEffusiv",
     "Effus_outil= 9000\n",
     {{&ThermalParameters::effusiv, 9000}},
     "     Effusivite outillage,  effusiv = 9.000e+03\n"},
    {"EchoedToolNamesAreNoKeys", "T_tool= 200\nh_tool= 300\neffusiv= 400\n", {}, ""},
    {"ToolTemperatureAndAmbientTemperatureAreTwoKeys",
     "T_outil= 180\nText= 40\n",
     {{&ThermalParameters::T_tool, 180}, {&ThermalParameters::T_ext, 40}},
     "     Temperature outillage,  T_tool = 1.800e+02\n"
     "     Temperature exterieure,  T_ext = 4.000e+01\n"},
    {"AmbientTemperatureBeforeToolTemperature",
     "Text= 40\nT_outil= 180\n",
     {{&ThermalParameters::T_tool, 180}, {&ThermalParameters::T_ext, 40}},
     "     Temperature exterieure,  T_ext = 4.000e+01\n"
     "     Temperature outillage,  T_tool = 1.800e+02\n"},
    // A file written for the interpass program: no tool key and no beta.
    {"FileWrittenForTheInterpassProgram",
     "lambda= 28\nrho= 7800\nC= 690\nepsilon= 0.8\nh= 15\nText= 25\ndt= 0.2\ndT= 2\n",
     {{&ThermalParameters::lambda, 28},
      {&ThermalParameters::rho, 7800},
      {&ThermalParameters::C, 690},
      {&ThermalParameters::epsilon, 0.8},
      {&ThermalParameters::h, 15},
      {&ThermalParameters::T_ext, 25},
      {&ThermalParameters::dt, 0.2},
      {&ThermalParameters::dK, 2}},
     "     Conductivite,           lambda = 2.800e+01\n"
     "     Masse volumique,           rho = 7.800e+03\n"
     "     Chaleur massique,            C = 6.900e+02\n"
     "     Emissivite,            epsilon = 8.000e-01\n"
     "     Echange thermique,           h = 1.500e+01\n"
     "     Temperature exterieure,  T_ext = 2.500e+01\n"
     "     Pas de temps,               dt = 2.000e-01\n"
     "     Pas de temperature,         dK = 2.000e+00\n"},
    {"ToolKeysAnywhereEchoInFileOrder",
     "Effus_outil= 9000 lambda= 40\nT_outil= 200\nrho= 7800 lambda_outil= 5000\nC= 690\n",
     {{&ThermalParameters::effusiv, 9000},
      {&ThermalParameters::lambda, 40},
      {&ThermalParameters::T_tool, 200},
      {&ThermalParameters::rho, 7800},
      {&ThermalParameters::h_tool, 5000},
      {&ThermalParameters::C, 690}},
     "     Effusivite outillage,  effusiv = 9.000e+03\n"
     "     Conductivite,           lambda = 4.000e+01\n"
     "     Temperature outillage,  T_tool = 2.000e+02\n"
     "     Masse volumique,           rho = 7.800e+03\n"
     "     Coeff. transfert outillage, h_tool = 5.000e+03\n"
     "     Chaleur massique,            C = 6.900e+02\n"},
    {"AllTwelveKeys",
     "lambda= 28 rho= 7800 C= 690 beta= 0.9 epsilon= 0.8 h= 15 Text= 25 dt= 0.1 dT= 2\n"
     "T_outil= 120 lambda_outil= 20000 Effus_outil= 11000\n",
     {{&ThermalParameters::lambda, 28},
      {&ThermalParameters::rho, 7800},
      {&ThermalParameters::C, 690},
      {&ThermalParameters::beta, 0.9},
      {&ThermalParameters::epsilon, 0.8},
      {&ThermalParameters::h, 15},
      {&ThermalParameters::T_ext, 25},
      {&ThermalParameters::dt, 0.1},
      {&ThermalParameters::dK, 2},
      {&ThermalParameters::T_tool, 120},
      {&ThermalParameters::h_tool, 20000},
      {&ThermalParameters::effusiv, 11000}},
     "     Conductivite,           lambda = 2.800e+01\n"
     "     Masse volumique,           rho = 7.800e+03\n"
     "     Chaleur massique,            C = 6.900e+02\n"
     "     Fraction de puissance meca. transformee en chaleur,  beta = 9.000e-01\n"
     "     Emissivite,            epsilon = 8.000e-01\n"
     "     Echange thermique,           h = 1.500e+01\n"
     "     Temperature exterieure,  T_ext = 2.500e+01\n"
     "     Pas de temps,               dt = 1.000e-01\n"
     "     Pas de temperature,         dK = 2.000e+00\n"
     "     Temperature outillage,  T_tool = 1.200e+02\n"
     "     Coeff. transfert outillage, h_tool = 2.000e+04\n"
     "     Effusivite outillage,  effusiv = 1.100e+04\n"},
    // The reader stores the file's dt as written; the division that turns it
    // into seconds belongs to the driver.
    {"TimeStepStoredAndEchoedUndivided",
     "dt= 0.1\n",
     {{&ThermalParameters::dt, 0.1}},
     "     Pas de temps,               dt = 1.000e-01\n"},
    {"ToolKeyGivenTwiceKeepsTheLastValue",
     "T_outil= 200\nT_outil= 250\n",
     {{&ThermalParameters::T_tool, 250}},
     "     Temperature outillage,  T_tool = 2.000e+02\n"
     "     Temperature outillage,  T_tool = 2.500e+02\n"},
    {"ToolKeysAreCaseSensitiveAndNeedTheirBlank",
     "t_outil= 1\nLAMBDA_OUTIL= 2\neffus_outil= 3\nT_outil=200\nlambda_outil 5\n= 6\nEffus_outil = 7\n",
     {},
     ""},
    {"SignedExponentValueStoredWithoutComplaint",
     "lambda_outil= -5e3\nEffus_outil= 0\n",
     {{&ThermalParameters::h_tool, -5000}, {&ThermalParameters::effusiv, 0}},
     "     Coeff. transfert outillage, h_tool = -5.000e+03\n"
     "     Effusivite outillage,  effusiv = 0.000e+00\n"},
    {"CarriageReturnsAndKeyAndNumberOnTwoLines",
     "T_outil=\r\n175\r\nlambda_outil=\t\t8000\r\n",
     {{&ThermalParameters::T_tool, 175}, {&ThermalParameters::h_tool, 8000}},
     "     Temperature outillage,  T_tool = 1.750e+02\n"
     "     Coeff. transfert outillage, h_tool = 8.000e+03\n"},
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as ToolKeyCase. Without it, failure messages would show the row as raw bytes.
void PrintTo(const ToolKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolKeys : public testing::TestWithParam<ToolKeyCase> {};

// Writes the row's content to a file in a fresh TempDir, reads it back through readCaptured() and
// checks code, echo and record.
TEST_P(ToolKeys, FieldsAndEchoLines)
{
    const ToolKeyCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("p.txt"), c.content);
    const Outcome o = readCaptured(dir.file("p.txt"));
    // Zero is expected for each row, also where no key is recognised or a value is negative.
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, c.echo);
    // For "lambda_outil= 5000" the expected record has h_tool 5000 instead of 10000 and the other
    // eleven fields at their defaults, so a key that also touched another field would show.
    ThermalParameters expected = rollingDefaults();
    for (const auto& change : c.changed)
        expected.*(change.first) = change.second;
    expectFields(o.params, expected);
}

// Names each test after its row instead of its index, as in
// RollingPass/ToolKeys.FieldsAndEchoLines/LambdaSetsLambdaOnly, so that a single row can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(RollingPass, ToolKeys, testing::ValuesIn(toolKeyCases),
                         [](const testing::TestParamInfo<ToolKeyCase>& info) { return info.param.name; });

}  // namespace
