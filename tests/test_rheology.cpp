// Flow-stress laws and the rheology file reader.

#include "rheology.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Coeffs = std::array<double, 11>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

RheologyLaw makeLaw(int kind, const Coeffs& c)
{
    RheologyLaw law;
    law.kind = static_cast<std::uint8_t>(kind);
    law.count = kind == 0 ? 4 : 11;
    law.loaded = 1;
    law.coefficients = c;
    return law;
}

// The eleven-coefficient law written out from its definition, with e and s
// already floored and capped by the caller; T in degC, result in Pa.
double hanselSpittelAt(const Coeffs& c, double e, double s, double T)
{
    return 1e6 * c[0] * std::exp(c[1] * T) * std::pow(e, c[2]) * std::pow(s, c[3]) * std::exp(c[4] / e)
           * std::pow(1 + e, c[5] * T) * std::exp(c[7] * e) * std::pow(s, c[8] * T) * std::pow(T, c[9]);
}

// The four-coefficient law: c4 in kJ/mol, gas constant 8.31451 J/(mol K),
// temperature in kelvin as T + 273.15.
double arrheniusAt(const Coeffs& c, double e, double s, double T)
{
    return 1e6 * c[0] * std::pow(e, c[1]) * std::pow(s, c[2]) * std::exp(1000 * c[3] / (8.31451 * (T + 273.15)));
}

// A realistic-looking steel law, every coefficient in play. c5 is small so
// that exp(c5/e) stays finite at the 1e-6 floor; c7 is set but unused.
const Coeffs hsBase = {150, -0.0025, 0.2, 0.12, -2e-7, 0.0003, 7.5, -0.1, 0.0002, 0.3, 2.0};

Coeffs with(Coeffs c, int index, double value)
{
    c[index - 1] = value;
    return c;
}

// c1 and the strain cap only, plus the one strain coefficient under test.
Coeffs capOnly(int index, double value)
{
    Coeffs c{};
    c[0] = 100;
    c[10] = 0.5;
    c[index - 1] = value;
    return c;
}

const Coeffs apBase = {80, 0.25, 0.15, 30, 0, 0, 0, 0, 0, 0, 0};

struct FlowCase {
    const char* name;
    RheologyLaw law;
    double strain, rate, T;
    double expected;  // written out by hand; NaN, an infinity or 0 where those are the answer
    // When set, the law must give bit for bit what it gives at (refStrain, refRate, T).
    bool hasReference;
    double refStrain, refRate;
};

FlowCase plain(const char* name, const RheologyLaw& law, double e, double s, double T, double expected)
{
    return {name, law, e, s, T, expected, false, 0, 0};
}

FlowCase sameAs(const char* name, const RheologyLaw& law, double e, double s, double T, double expected,
                double refE, double refS)
{
    return {name, law, e, s, T, expected, true, refE, refS};
}

std::vector<FlowCase> flowCases()
{
    const RheologyLaw hs = makeLaw(1, hsBase);
    const RheologyLaw ap = makeLaw(0, apBase);
    std::vector<FlowCase> v;

    // Eleven-coefficient law: temperature in degC, floors at 1e-6.
    v.push_back(plain("HanselSpittelByHand", hs, 0.3, 10, 1000, 0));
    {
        // Written out term by term at e = 0.3, s = 10 /s, T = 1000 degC.
        const double e = 0.3, s = 10, T = 1000;
        v.back().expected = 1e6 * 150 * std::exp(-0.0025 * T) * std::pow(e, 0.2) * std::pow(s, 0.12)
                            * std::exp(-2e-7 / e) * std::pow(1 + e, 0.0003 * T) * std::exp(-0.1 * e)
                            * std::pow(s, 0.0002 * T) * std::pow(T, 0.3);
    }
    v.push_back(sameAs("StrainZeroIsStrainFloor", hs, 0, 10, 1000, hanselSpittelAt(hsBase, 1e-6, 10, 1000), 1e-6, 10));
    v.push_back(sameAs("NegativeStrainIsStrainFloor", hs, -0.4, 10, 1000, hanselSpittelAt(hsBase, 1e-6, 10, 1000), 1e-6, 10));
    v.push_back(sameAs("RateZeroIsRateFloor", hs, 0.3, 0, 1000, hanselSpittelAt(hsBase, 0.3, 1e-6, 1000), 0.3, 1e-6));
    v.push_back(sameAs("NegativeRateIsRateFloor", hs, 0.3, -5, 1000, hanselSpittelAt(hsBase, 0.3, 1e-6, 1000), 0.3, 1e-6));
    v.push_back(sameAs("BothFloors", hs, 0, 0, 950, hanselSpittelAt(hsBase, 1e-6, 1e-6, 950), 1e-6, 1e-6));
    // Below the floor but positive: no floor applies.
    v.push_back(plain("TinyPositiveStrainNotFloored", hs, 5e-7, 10, 1000, hanselSpittelAt(hsBase, 5e-7, 10, 1000)));
    v.push_back(sameAs("StrainAboveCap", hs, 3.5, 10, 1000, hanselSpittelAt(hsBase, 2.0, 10, 1000), 2.0, 10));
    v.push_back(sameAs("StrainFarAboveCap", hs, 100, 10, 1000, hanselSpittelAt(hsBase, 2.0, 10, 1000), 2.0, 10));
    // The cap acts in each of the four strain factors.
    v.push_back(sameAs("CapInStrainPower", makeLaw(1, capOnly(3, 0.3)), 0.8, 5, 900,
                       hanselSpittelAt(capOnly(3, 0.3), 0.5, 5, 900), 0.5, 5));
    v.push_back(sameAs("CapInExpC5OverStrain", makeLaw(1, capOnly(5, 0.2)), 0.8, 5, 900,
                       hanselSpittelAt(capOnly(5, 0.2), 0.5, 5, 900), 0.5, 5));
    v.push_back(sameAs("CapInOnePlusStrainPower", makeLaw(1, capOnly(6, 0.001)), 0.8, 5, 900,
                       hanselSpittelAt(capOnly(6, 0.001), 0.5, 5, 900), 0.5, 5));
    v.push_back(sameAs("CapInExpC8Strain", makeLaw(1, capOnly(8, -0.5)), 0.8, 5, 900,
                       hanselSpittelAt(capOnly(8, -0.5), 0.5, 5, 900), 0.5, 5));
    // A cap below the floor wins over it: e = c11 for every strain.
    const Coeffs lowCap = with(hsBase, 11, 1e-7);
    const double atLowCap = hanselSpittelAt(lowCap, 1e-7, 10, 1000);
    v.push_back(sameAs("CapBelowFloorStrainZero", makeLaw(1, lowCap), 0, 10, 1000, atLowCap, 1e-7, 10));
    v.push_back(sameAs("CapBelowFloorStrainAtFloor", makeLaw(1, lowCap), 1e-6, 10, 1000, atLowCap, 1e-7, 10));
    v.push_back(sameAs("CapBelowFloorLargeStrain", makeLaw(1, lowCap), 0.5, 10, 1000, atLowCap, 1e-7, 10));
    // c11 = 0: e = 0 and c5/e divides by zero; the other strain factors are 1.
    Coeffs zeroCap{};
    zeroCap[0] = 100;
    v.push_back(plain("ZeroCapPositiveC5IsInfinite", makeLaw(1, with(zeroCap, 5, 0.1)), 0.4, 2, 1000, inf));
    v.push_back(plain("ZeroCapNegativeC5IsZero", makeLaw(1, with(zeroCap, 5, -0.1)), 0.4, 2, 1000, 0));
    v.push_back(plain("ZeroCapZeroC5IsNaN", makeLaw(1, zeroCap), 0.4, 2, 1000, nan));
    // A record as created: HanselSpittel with every coefficient 0.
    v.push_back(plain("InitialRecordIsNaN", RheologyLaw{}, 0.2, 5, 1000, nan));
    v.push_back(plain("InitialRecordIsNaNAtZeroInputs", RheologyLaw{}, 0, 0, 0, nan));
    v.push_back(plain("InitialRecordIsNaNAtNegativeInputs", RheologyLaw{}, -1, -1, -50, nan));
    // T^c10 at T = 0 degC.
    v.push_back(plain("ZeroTemperaturePositiveC10IsZero", hs, 0.3, 10, 0, 0));
    v.push_back(plain("ZeroTemperatureZeroC10", makeLaw(1, with(hsBase, 10, 0)), 0.3, 10, 0,
                      1e6 * 150 * std::pow(0.3, 0.2) * std::pow(10, 0.12) * std::exp(-2e-7 / 0.3) * std::exp(-0.1 * 0.3)));
    v.push_back(plain("NegativeTemperatureNonIntegerC10IsNaN", hs, 0.3, 10, -20, nan));
    v.push_back(plain("NegativeTemperatureIntegerC10", makeLaw(1, with(hsBase, 10, 2)), 0.3, 10, -20,
                      hanselSpittelAt(with(hsBase, 10, 2), 0.3, 10, -20)));
    // Any kind but 0 is the eleven-coefficient law.
    v.push_back(plain("KindTwoIsHanselSpittel", makeLaw(2, hsBase), 0.3, 10, 1000, hanselSpittelAt(hsBase, 0.3, 10, 1000)));

    // Four-coefficient law: T + 273.15 K, floors at 0.
    v.push_back(plain("ArrheniusByHand", ap, 0.4, 12, 1050, 0));
    v.back().expected = 1e6 * 80 * std::pow(0.4, 0.25) * std::pow(12, 0.15) * std::exp(1000 * 30 / (8.31451 * (1050 + 273.15)));
    v.push_back(plain("ArrheniusStrainZeroPositiveExponent", ap, 0, 12, 1050, 0));
    v.push_back(plain("ArrheniusNegativeStrainPositiveExponent", ap, -0.3, 12, 1050, 0));
    v.push_back(plain("ArrheniusStrainZeroNegativeExponent", makeLaw(0, with(apBase, 2, -0.25)), 0, 12, 1050, inf));
    v.push_back(plain("ArrheniusNegativeStrainNegativeExponent", makeLaw(0, with(apBase, 2, -0.25)), -0.3, 12, 1050, inf));
    v.push_back(plain("ArrheniusStrainZeroZeroExponent", makeLaw(0, with(apBase, 2, 0)), 0, 12, 1050,
                      arrheniusAt(with(apBase, 2, 0), 1, 12, 1050)));
    v.push_back(plain("ArrheniusRateZeroPositiveExponent", ap, 0.4, 0, 1050, 0));
    v.push_back(plain("ArrheniusNegativeRatePositiveExponent", ap, 0.4, -2, 1050, 0));
    v.push_back(plain("ArrheniusRateZeroNegativeExponent", makeLaw(0, with(apBase, 3, -0.15)), 0.4, 0, 1050, inf));
    v.push_back(plain("ArrheniusNegativeRateZeroExponent", makeLaw(0, with(apBase, 3, 0)), 0.4, -2, 1050,
                      arrheniusAt(with(apBase, 3, 0), 0.4, 1, 1050)));
    // The 1e-6 floor and the c11 cap belong to the other law only.
    v.push_back(plain("ArrheniusTinyStrainNotFloored", ap, 1e-7, 12, 1050, arrheniusAt(apBase, 1e-7, 12, 1050)));
    Coeffs apWithTail = apBase;
    for (int i = 4; i < 11; ++i)
        apWithTail[i] = 0.1 * i;  // c11 = 1.0 would cap a strain of 3
    v.push_back(plain("ArrheniusIgnoresC5ToC11", makeLaw(0, apWithTail), 3.0, 12, 1050, arrheniusAt(apBase, 3.0, 12, 1050)));
    return v;
}

void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlowStress : public testing::TestWithParam<FlowCase> {};

TEST_P(FlowStress, Value)
{
    const FlowCase& c = GetParam();
    const double actual = flowStress(c.law, c.strain, c.rate, c.T);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else if (std::isinf(c.expected) || c.expected == 0) {
        EXPECT_EQ(actual, c.expected);
    } else {
        // Same nine factors as the definition; only the rounding of the
        // library's exp and pow and of the product may differ.
        EXPECT_NEAR(actual, c.expected, 1e-13 * std::fabs(c.expected));
    }
    if (c.hasReference) {
        const double reference = flowStress(c.law, c.refStrain, c.refRate, c.T);
        EXPECT_EQ(actual, reference) << "not exactly the value at strain " << c.refStrain << ", rate " << c.refRate;
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, FlowStress, testing::ValuesIn(flowCases()),
                         [](const testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

TEST(FlowStressC7, ChangesNothing)
{
    const double points[][3] = {{0.3, 10, 1000}, {0, 0, 900}, {3.5, 0.5, 1100}, {1e-7, 50, 850}};
    for (double c7 : {-5.0, 1e3, 1e300}) {
        const RheologyLaw a = makeLaw(1, with(hsBase, 7, 0));
        const RheologyLaw b = makeLaw(1, with(hsBase, 7, c7));
        for (const auto& p : points)
            EXPECT_EQ(flowStress(a, p[0], p[1], p[2]), flowStress(b, p[0], p[1], p[2]))
                << "c7 = " << c7 << " at strain " << p[0];
    }
}

TEST(FlowStressSanity, FallsAsTheTemperatureRises)
{
    // Hot working: both laws soften with temperature for these coefficients.
    const RheologyLaw hs = makeLaw(1, hsBase);
    const RheologyLaw ap = makeLaw(0, apBase);
    EXPECT_GT(flowStress(hs, 0.3, 10, 900), flowStress(hs, 0.3, 10, 1100));
    EXPECT_GT(flowStress(ap, 0.3, 10, 900), flowStress(ap, 0.3, 10, 1100));
}

// ---------------------------------------------------------------- reader

const char* const hsNumbers[11] = {"1800", "-0.0029", "0.13", "0.13", "-0.05", "0.0004", "7", "-0.2", "1e-4", "0.25", "5"};
const Coeffs hsValues = {1800, -0.0029, 0.13, 0.13, -0.05, 0.0004, 7, -0.2, 1e-4, 0.25, 5};

// What an earlier read left in the record.
const Coeffs earlierValues = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11};

RheologyLaw earlierLaw()
{
    return makeLaw(1, earlierValues);
}

std::string pairs(int count, const std::string& separator, const std::string& namePrefix = "m")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += namePrefix + std::to_string(i + 1) + " " + hsNumbers[i] + separator;
    return text;
}

Coeffs firstFourThenEarlier()
{
    Coeffs c = earlierValues;
    for (int i = 0; i < 4; ++i)
        c[i] = hsValues[i];
    return c;
}

struct ReaderCase {
    const char* name;
    std::string content;
    bool startFromEarlierLaw;
    int kind;
    int count;
    Coeffs coefficients;
};

std::vector<ReaderCase> readerCases()
{
    std::vector<ReaderCase> v;
    v.push_back({"HanselSpittelElevenPairs", "HanselSpittel\n" + pairs(11, "\n"), false, 1, 11, hsValues});
    v.push_back({"HanselSpittelOverEarlierLaw", "HanselSpittel\n" + pairs(11, "\n"), true, 1, 11, hsValues});
    std::string sameName = "HanselSpittel\n";
    for (const char* number : hsNumbers)
        sameName += std::string("A ") + number + "\n";
    v.push_back({"SameNameElevenTimes", sameName, false, 1, 11, hsValues});
    // Bare numbers: odd ones stand for the names, even ones are c1, c2, ...
    std::string bare = "HanselSpittel";
    for (int i = 0; i < 11; ++i)
        bare += " " + std::to_string(i + 1) + " " + hsNumbers[i];
    v.push_back({"BareNumbersReadInPairs", bare, false, 1, 11, hsValues});
    v.push_back({"AllBareNumbersIsTheFourCoefficientLaw", "42 1 1800 2 -0.0029 3 0.13 4 0.13\n", true, 0, 4,
                 firstFourThenEarlier()});
    // Any word but exactly "HanselSpittel": four pairs read out of eleven given.
    for (const char* word : {"hanselspittel", "HANSELSPITTEL", "Hansel-Spittel", "HanselSpittel:", "HanselSpitte",
                             "Norton"})
        v.push_back({word, std::string(word) + "\n" + pairs(11, "\n"), true, 0, 4, firstFourThenEarlier()});
    v.push_back({"ExtraPairsAndTrailingTextIgnored",
                 "HanselSpittel\n" + pairs(11, "\n") + "extra 99\nextra2 98\nnot a number at all\n", false, 1, 11,
                 hsValues});
    v.push_back({"FourCoefficientFileThenGarbage", "Arrhenius\n" + pairs(4, "\n") + "x abc\n", true, 0, 4,
                 firstFourThenEarlier()});
    v.push_back({"LineBreaksPlayNoPart", "HanselSpittel\r\n" + pairs(11, "\t \r\n"), false, 1, 11, hsValues});
    v.push_back({"SeveralPairsOnOneLine", "HanselSpittel " + pairs(11, " "), false, 1, 11, hsValues});
    v.push_back({"NamesLongerThan79Characters", "HanselSpittel\n" + pairs(11, "\n", std::string(150, 'n')), false, 1,
                 11, hsValues});
    v.push_back({"LawWordLongerThan79Characters", "HanselSpittel" + std::string(120, 'x') + "\n" + pairs(11, "\n"),
                 true, 0, 4, firstFourThenEarlier()});
    return v;
}

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RheologyReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(RheologyReader, FillsTheRecord)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("rheo.txt"), c.content);
    RheologyLaw law = c.startFromEarlierLaw ? earlierLaw() : RheologyLaw{};
    law.loaded = 0;
    readRheologyFile(law, dir.file("rheo.txt").c_str());
    EXPECT_EQ(law.loaded, 1);
    EXPECT_EQ(law.kind, c.kind);
    EXPECT_EQ(law.count, c.count);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(law.coefficients[i], c.coefficients[i]) << "c" << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Rheology, RheologyReader, testing::ValuesIn(readerCases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

struct IncompleteCase {
    const char* name;
    std::string content;
};

std::vector<IncompleteCase> incompleteCases()
{
    return {
        {"EmptyFile", ""},
        {"WhiteSpaceOnly", " \n\t\r\n"},
        {"LawWordOnly", "HanselSpittel\n"},
        {"TenPairsOfEleven", "HanselSpittel\n" + pairs(10, "\n")},
        {"ThreePairsOfFour", "Arrhenius\n" + pairs(3, "\n")},
        {"LastNameWithoutNumber", "HanselSpittel\n" + pairs(10, "\n") + "epsmax\n"},
        {"NumberThatDoesNotParse", "HanselSpittel\nA abc\n" + pairs(10, "\n")},
        {"NumberThatDoesNotParseInFourCoefficientLaw", "Arrhenius\nA 1800\nB 0.2\nC x0.1\nD 30\n"},
    };
}

void PrintTo(const IncompleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IncompleteRheologyFile : public testing::TestWithParam<IncompleteCase> {};

TEST_P(IncompleteRheologyFile, IsNotLoaded)
{
    TempDir dir;
    writeFile(dir.file("rheo.txt"), GetParam().content);
    RheologyLaw law = earlierLaw();
    readRheologyFile(law, dir.file("rheo.txt").c_str());
    EXPECT_EQ(law.loaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Rheology, IncompleteRheologyFile, testing::ValuesIn(incompleteCases()),
                         [](const testing::TestParamInfo<IncompleteCase>& info) { return info.param.name; });

TEST(RheologyRecord, InitialState)
{
    const RheologyLaw law;
    EXPECT_EQ(law.kind, 1);
    EXPECT_EQ(law.loaded, 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(law.coefficients[i], 0.0) << "c" << i + 1;
}

void expectLaw(const RheologyLaw& law, int kind, int count, const Coeffs& c)
{
    EXPECT_EQ(law.kind, kind);
    EXPECT_EQ(law.count, count);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(law.coefficients[i], c[i]) << "c" << i + 1;
}

TEST(RheologyFileThatCannotBeOpened, KeepsThePreviousLawNotLoaded)
{
    TempDir dir;
    writeFile(dir.file("rheo.txt"), "HanselSpittel\n" + pairs(11, "\n"));
    RheologyLaw law;
    readRheologyFile(law, dir.file("rheo.txt").c_str());
    ASSERT_EQ(law.loaded, 1);
    readRheologyFile(law, dir.file("absent.txt").c_str());
    EXPECT_EQ(law.loaded, 0);
    expectLaw(law, 1, 11, hsValues);
}

TEST(RheologyFileThatCannotBeOpened, KeepsAFourCoefficientLaw)
{
    TempDir dir;
    writeFile(dir.file("rheo.txt"), "Arrhenius\n" + pairs(4, "\n"));
    RheologyLaw law = earlierLaw();
    readRheologyFile(law, dir.file("rheo.txt").c_str());
    ASSERT_EQ(law.loaded, 1);
    readRheologyFile(law, dir.file("absent.txt").c_str());
    EXPECT_EQ(law.loaded, 0);
    expectLaw(law, 0, 4, firstFourThenEarlier());
}

TEST(RheologyFileThatCannotBeOpened, DirectoryPath)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    RheologyLaw law = earlierLaw();
    readRheologyFile(law, dir.file("sub").c_str());
    EXPECT_EQ(law.loaded, 0);
    expectLaw(law, 1, 11, earlierValues);
}

TEST(RheologyFileThatCannotBeOpened, FreshRecordStaysInitial)
{
    TempDir dir;
    RheologyLaw law;
    readRheologyFile(law, dir.file("absent.txt").c_str());
    EXPECT_EQ(law.loaded, 0);
    EXPECT_EQ(law.kind, 1);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(law.coefficients[i], 0.0) << "c" << i + 1;
    EXPECT_TRUE(std::isnan(flowStress(law, 0.3, 10, 1000)));
}

TEST(RheologyReaderOutput, PrintsNothing)
{
    TempDir dir;
    writeFile(dir.file("rheo.txt"), "HanselSpittel\n" + pairs(11, "\n"));
    RheologyLaw law;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    readRheologyFile(law, dir.file("rheo.txt").c_str());
    readRheologyFile(law, dir.file("absent.txt").c_str());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
