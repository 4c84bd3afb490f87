// Flow-stress laws and the rheology file reader.

#include "rheology.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Coeffs = std::array<double, 11>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const double ln2 = std::log(2.0);

RheologyLaw makeLaw(int kind, const Coeffs& c)
{
    RheologyLaw law;
    law.kind = static_cast<std::uint8_t>(kind);
    law.count = kind == 0 ? 4 : 11;
    law.loaded = 1;
    law.coefficients = c;
    return law;
}

Coeffs with(Coeffs c, int index, double value)
{
    c[index - 1] = value;
    return c;
}

// A realistic-looking steel law, every coefficient in play. c5 is small so
// that exp(c5/e) stays finite at the 1e-6 floor; c7 is set but unused.
const Coeffs hsBase = {150, -0.0025, 0.2, 0.12, -2e-7, 0.0003, 7.5, -0.1, 0.0002, 0.3, 2.0};
const Coeffs apBase = {80, 0.25, 0.15, 30, 0, 0, 0, 0, 0, 0, 0};

// The eleven-coefficient law cut down to sigma = 1e6 c1 T^c10 with c1 = 2 MPa,
// c10 = 1 and every other coefficient 0, whose factors are then 1; c11 = 10
// leaves the strain uncapped. At 100 degC, sigma = 2e6 * 100 = 2e8 Pa. The
// cases switch one more coefficient on at strain 0.5, strain rate 3 /s and
// 100 degC: three distinct inputs, so a factor fed the wrong one shows.
Coeffs hsRound(int index = 0, double value = 0)
{
    Coeffs c{};
    c[0] = 2;
    c[9] = 1;
    c[10] = 10;
    return index == 0 ? c : with(c, index, value);
}

// The four-coefficient law: sigma = 1e6 c1 e^c2 s^c3, c4 = 0 so exp(0) = 1.
Coeffs apRound(double c2, double c3)
{
    return {2, c2, c3, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Flow stresses known independently of the code: worked by hand from round
// coefficients, or computed outside it; NaN, an infinity or 0 where those are
// the answer.
struct FlowCase {
    const char* name;
    RheologyLaw law;
    double strain, rate, T;
    double expected;
};

void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<FlowCase> flowCases()
{
    const RheologyLaw hs = makeLaw(1, hsBase);
    const RheologyLaw ap = makeLaw(0, apBase);
    Coeffs zeroCap{};
    zeroCap[0] = 100;
    // 0 degC: exp(c2 T), (1+e)^(c6 T) and s^(c9 T) are 1 whatever their
    // coefficient, and T^0 = pow(0, 0) = 1; only 1e6 c1 e^c3 = 2e6 * 0.5 is left.
    const Coeffs zeroDegrees = {2, ln2 / 100, 1, 0, 0, 0.02, 0, 0, 0.02, 0, 10};
    return {
        // --- Eleven-coefficient law, T in degC.
        // 2e6 * 100: T taken as it is (373.15 K would give 7.463e8).
        {"HsScaleAndTemperature", makeLaw(1, hsRound()), 0.5, 3, 100, 2e8},
        {"HsC2", makeLaw(1, hsRound(2, ln2 / 100)), 0.5, 3, 100, 4e8},     // exp(ln2/100 * 100) = 2
        {"HsC3", makeLaw(1, hsRound(3, 1)), 0.5, 3, 100, 1e8},             // 0.5^1
        {"HsC4", makeLaw(1, hsRound(4, 1)), 0.5, 3, 100, 6e8},             // 3^1
        {"HsC5", makeLaw(1, hsRound(5, ln2 / 2)), 0.5, 3, 100, 4e8},       // exp((ln2/2) / 0.5) = 2
        {"HsC6", makeLaw(1, hsRound(6, 0.02)), 0.5, 3, 100, 4.5e8},        // 1.5^(0.02 * 100) = 2.25
        {"HsC8", makeLaw(1, hsRound(8, 2 * ln2)), 0.5, 3, 100, 4e8},       // exp(2 ln2 * 0.5) = 2
        {"HsC9", makeLaw(1, hsRound(9, 0.02)), 0.5, 3, 100, 1.8e9},        // 3^(0.02 * 100) = 9
        {"HsC10", makeLaw(1, hsRound(10, 2)), 0.5, 3, 100, 2e10},          // 100^2 = 1e4
        {"HsC11CapsStrain", makeLaw(1, with(hsRound(3, 1), 11, 0.25)), 0.5, 3, 100, 5e7},  // 0.25^1
        // Floors: e and s become 1e-6, so e^1 or s^1 leaves 2e8 * 1e-6 = 200 Pa.
        {"HsStrainZeroFloored", makeLaw(1, hsRound(3, 1)), 0, 3, 100, 200},
        {"HsRateZeroFloored", makeLaw(1, hsRound(4, 1)), 0.5, 0, 100, 200},
        // Below the floor but positive: no floor applies, 2e8 * 5e-7.
        {"HsTinyPositiveStrainNotFloored", makeLaw(1, hsRound(3, 1)), 5e-7, 3, 100, 100},
        {"HsTinyPositiveRateNotFloored", makeLaw(1, hsRound(4, 1)), 0.5, 5e-7, 100, 100},
        // The realistic law at e = 0.3, s = 10 /s, 1000 degC: the product of
        // the nine factors in 40-digit decimal arithmetic (python3, decimal
        // module, x^y as exp(y ln x)): 168629358.14068599138...
        {"HsRealisticLaw", hs, 0.3, 10, 1000, 168629358.14068599},
        // c11 = 0: e = 0 and c5/e divides by zero; the other strain factors are 1.
        {"ZeroCapPositiveC5IsInfinite", makeLaw(1, with(zeroCap, 5, 0.1)), 0.4, 2, 1000, inf},
        {"ZeroCapNegativeC5IsZero", makeLaw(1, with(zeroCap, 5, -0.1)), 0.4, 2, 1000, 0},
        {"ZeroCapZeroC5IsNaN", makeLaw(1, zeroCap), 0.4, 2, 1000, nan},
        // A record as created: HanselSpittel with every coefficient 0.
        {"InitialRecordIsNaN", RheologyLaw{}, 0.2, 5, 1000, nan},
        {"InitialRecordIsNaNAtZeroInputs", RheologyLaw{}, 0, 0, 0, nan},
        {"InitialRecordIsNaNAtNegativeInputs", RheologyLaw{}, -1, -1, -50, nan},
        // T^c10 at and below 0 degC.
        {"ZeroTemperaturePositiveC10IsZero", hs, 0.3, 10, 0, 0},
        {"ZeroTemperatureZeroC10", makeLaw(1, zeroDegrees), 0.5, 3, 0, 1e6},
        {"NegativeTemperatureNonIntegerC10IsNaN", hs, 0.3, 10, -20, nan},
        {"NegativeTemperatureOddC10", makeLaw(1, hsRound(10, 3)), 0.5, 3, -10, -2e9},  // 2e6 * (-10)^3
        // Any kind but 0 is the eleven-coefficient law (the other law would
        // give 2e6 * e^0 * s^0 * exp(0) = 2e6).
        {"KindTwoIsHanselSpittel", makeLaw(2, hsRound()), 0.5, 3, 100, 2e8},

        // --- Four-coefficient law, T + 273.15 K.
        // c4 = 8.31451 ln2 kJ/mol at 726.85 degC = 1000 K makes the Arrhenius
        // factor exp(1000 c4 / (8.31451 * 1000)) = 2: 2e6 * 0.5^1 * 3^2 * 2.
        // 8.3145 J/(mol K) or 273 K would move it by 8e-7 and 1e-4 relative.
        {"ApRound", makeLaw(0, {2, 1, 2, 8.31451 * ln2, 0, 0, 0, 0, 0, 0, 0}), 0.5, 3, 726.85, 1.8e7},
        // The realistic law at e = 0.4, s = 12 /s, 1050 degC, in 40-digit
        // decimal arithmetic (python3):
        // 80e6 * 0.4^0.25 * 12^0.15 * exp(30000 / (8.31451 * 1323.15)) = 1411812356.4515293...
        {"ApRealisticLaw", ap, 0.4, 12, 1050, 1411812356.4515294},
        // Floors at 0: pow(0, exponent) is 0 or infinite.
        {"ApStrainZeroPositiveExponent", ap, 0, 12, 1050, 0},
        {"ApNegativeStrainPositiveExponent", ap, -0.3, 12, 1050, 0},
        {"ApStrainZeroNegativeExponent", makeLaw(0, with(apBase, 2, -0.25)), 0, 12, 1050, inf},
        {"ApNegativeStrainNegativeExponent", makeLaw(0, with(apBase, 2, -0.25)), -0.3, 12, 1050, inf},
        {"ApRateZeroPositiveExponent", ap, 0.4, 0, 1050, 0},
        {"ApNegativeRatePositiveExponent", ap, 0.4, -2, 1050, 0},
        {"ApRateZeroNegativeExponent", makeLaw(0, with(apBase, 3, -0.15)), 0.4, 0, 1050, inf},
        // The 1e-6 floor belongs to the other law only: 2e6 * 1e-7.
        {"ApTinyStrainNotFloored", makeLaw(0, apRound(1, 0)), 1e-7, 3, 100, 0.2},
        // c5 .. c11 play no part: c11 = 1 would cap the strain of 3, c5 = 0.4
        // would add exp(0.4 / 3). 2e6 * 3^1.
        {"ApIgnoresC5ToC11", makeLaw(0, {2, 1, 0, 0, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}), 3.0, 3, 100, 6e6},
    };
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
        // Only the rounding of exp, pow and the product may differ.
        EXPECT_NEAR(actual, c.expected, 1e-12 * std::fabs(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, FlowStress, testing::ValuesIn(flowCases()),
                         [](const testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

// A law that must give bit for bit at (strain, rate) what it gives at
// (refStrain, refRate), at the same temperature: floors, caps and exponents
// of 0 that make an input irrelevant.
struct SameAsCase {
    const char* name;
    RheologyLaw law;
    double strain, rate, T;
    double refStrain, refRate;
};

void PrintTo(const SameAsCase& c, std::ostream* os)
{
    *os << c.name;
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

std::vector<SameAsCase> sameAsCases()
{
    const RheologyLaw hs = makeLaw(1, hsBase);
    const RheologyLaw lowCap = makeLaw(1, with(hsBase, 11, 1e-7));
    return {
        {"StrainZeroIsStrainFloor", hs, 0, 10, 1000, 1e-6, 10},
        {"NegativeStrainIsStrainFloor", hs, -0.4, 10, 1000, 1e-6, 10},
        {"RateZeroIsRateFloor", hs, 0.3, 0, 1000, 0.3, 1e-6},
        {"NegativeRateIsRateFloor", hs, 0.3, -5, 1000, 0.3, 1e-6},
        {"BothFloors", hs, 0, 0, 950, 1e-6, 1e-6},
        {"StrainAboveCap", hs, 3.5, 10, 1000, 2.0, 10},
        {"StrainFarAboveCap", hs, 100, 10, 1000, 2.0, 10},
        // The cap acts in each of the four strain factors.
        {"CapInStrainPower", makeLaw(1, capOnly(3, 0.3)), 0.8, 5, 900, 0.5, 5},
        {"CapInExpC5OverStrain", makeLaw(1, capOnly(5, 0.2)), 0.8, 5, 900, 0.5, 5},
        {"CapInOnePlusStrainPower", makeLaw(1, capOnly(6, 0.001)), 0.8, 5, 900, 0.5, 5},
        {"CapInExpC8Strain", makeLaw(1, capOnly(8, -0.5)), 0.8, 5, 900, 0.5, 5},
        // A cap below the floor wins over it: e = c11 for every strain.
        {"CapBelowFloorStrainZero", lowCap, 0, 10, 1000, 1e-7, 10},
        {"CapBelowFloorStrainAtFloor", lowCap, 1e-6, 10, 1000, 1e-7, 10},
        {"CapBelowFloorLargeStrain", lowCap, 0.5, 10, 1000, 1e-7, 10},
        // Four-coefficient law: an exponent of 0 makes pow(0, 0) = 1.
        {"ApStrainZeroZeroExponent", makeLaw(0, with(apBase, 2, 0)), 0, 12, 1050, 1, 12},
        {"ApNegativeStrainZeroExponent", makeLaw(0, with(apBase, 2, 0)), -0.3, 12, 1050, 1, 12},
        {"ApNegativeRateZeroExponent", makeLaw(0, with(apBase, 3, 0)), 0.4, -2, 1050, 0.4, 1},
    };
}

class FlowStressSameAs : public testing::TestWithParam<SameAsCase> {};

TEST_P(FlowStressSameAs, Exactly)
{
    const SameAsCase& c = GetParam();
    const double reference = flowStress(c.law, c.refStrain, c.refRate, c.T);
    // A reference of 0 or NaN would make the comparison say nothing.
    ASSERT_TRUE(std::isfinite(reference) && reference != 0) << reference;
    EXPECT_EQ(flowStress(c.law, c.strain, c.rate, c.T), reference)
        << "not exactly the value at strain " << c.refStrain << ", rate " << c.refRate;
}

INSTANTIATE_TEST_SUITE_P(Laws, FlowStressSameAs, testing::ValuesIn(sameAsCases()),
                         [](const testing::TestParamInfo<SameAsCase>& info) { return info.param.name; });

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
    EXPECT_EQ(captureStdout([&] {
                  readRheologyFile(law, dir.file("rheo.txt").c_str());
                  readRheologyFile(law, dir.file("absent.txt").c_str());
              }),
              "");
}

}  // namespace
