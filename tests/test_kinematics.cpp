// Prescribed kinematics of a rolling pass: strain rates from the reductions,
// strain accumulation and homothetic shrinking of the radial grid.

#include "kinematics.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Five points from the axis to R = 0.02 m.
const std::vector<double> fivePoints = {0.0, 0.005, 0.01, 0.015, 0.02};

PassGeometry geometry(double S0, double S1, double h0, double h1, double d)
{
    return PassGeometry{S0, S1, h0, h1, 1.0, d};
}

// Relative rounding of a few operations on doubles.
constexpr double roundoff = 1e-13;

TEST(KinematicsFinalRadius, CircleOfAreaS1InMetresWhateverTheRest)
{
    // pi (1000 R1)^2 = S1: S1 = 100 pi mm2 is the circle of radius 10 mm.
    const struct {
        double S1, R1;
    } circles[] = {{100 * pi, 0.01}, {400 * pi, 0.02}, {1e4 * pi, 0.1}, {0.25 * pi, 5e-4}};
    // Neither S0, the heights, the duration nor the profile's radius enter R1.
    const struct {
        double S0, h0, h1, d, radius;
    } others[] = {{400, 20, 16, 0.05, 0.02}, {5000, 10, 2, 3, 0.5}, {1, 1, 1, -1, 0.02}};
    for (const auto& c : circles) {
        for (const auto& o : others) {
            const RadialProfile p = makeSection({0.0, o.radius / 2, o.radius}, {1000}).profile;
            const double R1 = preparePassKinematics(geometry(o.S0, c.S1, o.h0, o.h1, o.d), p).R1;
            EXPECT_NEAR(R1, c.R1, c.R1 * roundoff) << "S1 = " << c.S1 << ", S0 = " << o.S0;
        }
    }
}

// ln(4/3) = 0.28768207245178093 and ln(1.25) = 0.22314355131420976 (worked
// to 40 digits outside the code); the rate at r/R is
// (ln(4/3) + (ln(1.25) - ln(4/3)) r/R) / d.
struct StrainRateCase {
    const char* name;
    std::vector<double> radii;
    double S0, S1, h0, h1, d;
    std::vector<double> rn, epsdot;
};

const StrainRateCase strainRateCases[] = {
    // ln(4/3)/0.05 on the axis, ln(1.25)/0.05 at R, their mean at R/2: the
    // height is reduced less than the section, so the rate falls outwards.
    {"AxisToSurface",
     fivePoints,
     400, 300, 20, 16, 0.05,
     {0, 0.25, 0.5, 0.75, 1},
     {5.753641449035618, 5.430948843347763, 5.108256237659907, 4.785563631972051, 4.462871026284195}},
    // Only the ratios enter: other units, the same rates.
    {"OnlyTheRatiosEnter",
     fivePoints,
     4, 3, 2000, 1600, 0.05,
     {0, 0.25, 0.5, 0.75, 1},
     {5.753641449035618, 5.430948843347763, 5.108256237659907, 4.785563631972051, 4.462871026284195}},
    // An enlarging pass: the same rates with the opposite sign.
    {"EnlargingPass",
     fivePoints,
     300, 400, 16, 20, 0.05,
     {0, 0.25, 0.5, 0.75, 1},
     {-5.753641449035618, -5.430948843347763, -5.108256237659907, -4.785563631972051, -4.462871026284195}},
    // First point off the axis, uneven spacing: still linear in r/R, from the
    // radii as read, r/R = 0.2, 0.5, 0.8, 1; over 0.1 s.
    {"FirstPointOffTheAxis",
     {0.004, 0.01, 0.016, 0.02},
     400, 300, 20, 16, 0.1,
     {0.2, 0.5, 0.8, 1},
     {2.747743682242667, 2.554128118829953, 2.360512555417240, 2.231435513142098}},
};

void PrintTo(const StrainRateCase& c, std::ostream* os)
{
    *os << c.name;
}

class KinematicsStrainRate : public testing::TestWithParam<StrainRateCase> {};

TEST_P(KinematicsStrainRate, LinearFromSectionReductionOnAxisToHeightReductionAtR)
{
    const StrainRateCase& c = GetParam();
    const RadialProfile p = makeSection(c.radii, {1000}).profile;
    const PassKinematics k = preparePassKinematics(geometry(c.S0, c.S1, c.h0, c.h1, c.d), p);
    ASSERT_EQ(k.epsdot.size(), static_cast<Eigen::Index>(c.radii.size()));
    ASSERT_EQ(k.rn.size(), static_cast<Eigen::Index>(c.radii.size()));
    for (size_t i = 0; i < c.radii.size(); ++i) {
        EXPECT_NEAR(k.epsdot[i], c.epsdot[i], std::fabs(c.epsdot[i]) * roundoff) << i;
        EXPECT_NEAR(k.rn[i], c.rn[i], roundoff) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, KinematicsStrainRate, testing::ValuesIn(strainRateCases),
                         [](const testing::TestParamInfo<StrainRateCase>& info) {
                             return std::string(info.param.name);
                         });

// Runs a whole pass in equal steps, as the time loop does.
void runPass(const PassGeometry& g, const PassKinematics& k, RadialProfile& p, int steps)
{
    const double stepDt = g.d / steps;
    for (int s = 1; s <= steps; ++s)
        advancePassKinematics(s * stepDt, stepDt, g, k, p);
}

TEST(KinematicsAdvance, NoReductionLeavesStrainsWhileRadiiMoveToR1)
{
    // S0 = S1 = 100 pi mm2: no strain, and the radii still move from R = 0.02
    // to R1 = 0.01 m, so every point ends at half its radius.
    const std::vector<double> strains = {0.1, 0.2, 0.3, 0.4, 0.5};
    RadialProfile p = makeSection(fivePoints, {1000}, strains).profile;
    const PassGeometry g = geometry(100 * pi, 100 * pi, 16, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    for (int i = 0; i <= p.n; ++i)
        EXPECT_EQ(k.epsdot[i], 0.0) << i;
    runPass(g, k, p, 10);
    for (int i = 0; i <= p.n; ++i) {
        EXPECT_EQ(p.epsilon[i], strains[i]) << i;
        EXPECT_NEAR(p.r[i], fivePoints[i] / 2, 0.01 * roundoff) << i;
    }
}

TEST(KinematicsAdvance, OuterRadiusMovesLinearlyFromRToR1WhileTheAxisStaysAtZero)
{
    // R = 0.02 to R1 = 0.01 m in ten equal steps: 1 mm less per step, half
    // way (0.015 m) when step 5 ends at d/2, and R1 at d. Every point follows
    // at its own fraction r/R of the outer radius.
    RadialProfile p = makeSection(fivePoints, {1000}).profile;
    const PassGeometry g = geometry(400, 100 * pi, 20, 16, 0.001);
    const PassKinematics k = preparePassKinematics(g, p);
    const double stepDt = g.d / 10;
    for (int s = 1; s <= 10; ++s) {
        advancePassKinematics(s * stepDt, stepDt, g, k, p);
        const double Rt = 0.02 - 0.001 * s;
        EXPECT_EQ(p.r[0], 0.0) << "step " << s;
        EXPECT_NEAR(p.r[1], Rt / 4, 0.02 * roundoff) << "step " << s;
        EXPECT_NEAR(p.r[2], Rt / 2, 0.02 * roundoff) << "step " << s;
        EXPECT_NEAR(p.r[3], Rt * 3 / 4, 0.02 * roundoff) << "step " << s;
        EXPECT_NEAR(p.r[4], Rt, 0.02 * roundoff) << "step " << s;
    }
    EXPECT_NEAR(p.r[4], 0.01, 0.01 * roundoff);
}

TEST(KinematicsAdvance, StrainGainedOverThePassIsTheLogarithmicReduction)
{
    // Over the whole pass the axis gains ln(S0/S1) = ln(4/3), the surface
    // ln(h0/h1) = ln(1.25), the points between in proportion to r/R (the
    // rates of the strain-rate table times d).
    const std::vector<double> strains = {0.05, 0.05, 0.1, 0.1, 0.2};
    const double gains[] = {0.2876820724517809, 0.2715474421673881, 0.2554128118829953, 0.2392781815986025,
                            0.2231435513142098};
    RadialProfile p = makeSection(fivePoints, {1000}, strains).profile;
    const PassGeometry g = geometry(400, 300, 20, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    runPass(g, k, p, 7);
    for (int i = 0; i <= p.n; ++i) {
        // Seven increments summed: a few roundings of a number near 0.3.
        EXPECT_NEAR(p.epsilon[i], strains[i] + gains[i], roundoff) << i;
    }
}

TEST(KinematicsAdvance, IncrementIsStepLengthTimesRateWhileRadiusFollowsTime)
{
    // A step whose length is not t: the strain grows by stepDt times the
    // rate, the radius is set from t. S0/S1 = 4/3 and h0/h1 = 1.25 give the
    // rates of the strain-rate table; times 0.002 s they are the increments.
    // R1 = 0.01 m, so at t = 0.04 = 0.8 d the outer radius is 0.012 m.
    const std::vector<double> strains = {0.1, 0.2, 0.3, 0.4, 0.5};
    const double increments[] = {0.011507282898071237, 0.010861897686695525, 0.010216512475319814,
                                 0.009571127263944102, 0.008925742052568390};
    RadialProfile p = makeSection(fivePoints, {1000}, strains).profile;
    const PassGeometry g = geometry(400 * pi / 3, 100 * pi, 20, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    advancePassKinematics(0.04, 0.002, g, k, p);
    for (int i = 0; i <= p.n; ++i) {
        EXPECT_NEAR(p.epsilon[i] - strains[i], increments[i], increments[i] * 1e-12) << i;
        EXPECT_NEAR(p.r[i], 0.012 * fivePoints[i] / 0.02, 0.012 * roundoff) << i;
    }
}

TEST(KinematicsAdvance, LeavesRSpacingsAndTemperaturesAsRead)
{
    RadialProfile p = makeSection({0.0, 0.004, 0.01, 0.02}, {1000}).profile;
    const Eigen::VectorXd drBefore = p.dr;
    const Eigen::VectorXd TBefore = p.T;
    const PassGeometry g = geometry(400, 300, 20, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    const PassKinematics kBefore = k;
    runPass(g, k, p, 5);
    EXPECT_EQ(p.R, 0.02);
    EXPECT_EQ(p.dr, drBefore);
    EXPECT_EQ(p.T, TBefore);
    EXPECT_EQ(k.rn, kBefore.rn);
    EXPECT_EQ(k.epsdot, kBefore.epsdot);
    // The radii did shrink: spacings and radii now disagree.
    EXPECT_LT(p.r[3], 0.02);
    EXPECT_NE(p.r[3] - p.r[2], p.dr[3]);
}

TEST(KinematicsAdvance, SectionEqualToTheProfilesCircleKeepsTheRadii)
{
    RadialProfile p = makeSection(fivePoints, {1000}).profile;
    const PassGeometry g = geometry(500, pi * 20 * 20, 20, 16, 0.05);  // pi (1000 R)^2
    const PassKinematics k = preparePassKinematics(g, p);
    runPass(g, k, p, 4);
    for (int i = 0; i <= p.n; ++i)
        EXPECT_NEAR(p.r[i], fivePoints[i], 0.02 * roundoff) << i;
}

TEST(KinematicsAdvance, NoClampingPastTheDuration)
{
    const PassGeometry g = geometry(400, 100 * pi, 20, 16, 0.05);  // R from 0.02 to 0.01
    struct {
        double t, Rt;
    } cases[] = {{0.075, 0.005}, {0.1, 0.0}, {0.05 + 1e-12, 0.01 - 1e-12 / 0.05 * 0.01}};
    for (const auto& c : cases) {
        RadialProfile p = makeSection(fivePoints, {1000}).profile;
        const PassKinematics k = preparePassKinematics(g, p);
        advancePassKinematics(c.t, 1e-4, g, k, p);
        EXPECT_NEAR(p.r[4], c.Rt, 0.02 * roundoff) << "t = " << c.t;
        EXPECT_NEAR(p.r[2], c.Rt / 2, 0.02 * roundoff) << "t = " << c.t;
    }
    // Just past d the radius lies just inside R1.
    RadialProfile p = makeSection(fivePoints, {1000}).profile;
    const PassKinematics k = preparePassKinematics(g, p);
    advancePassKinematics(0.05 + 1e-9, 1e-9, g, k, p);
    EXPECT_LT(p.r[4], k.R1);
}

// ------------------------------------------------------------ refusals

struct CheckOutcome {
    int result;
    std::string out;
};

CheckOutcome checkCaptured(const PassGeometry& g, const RadialProfile& p)
{
    CheckOutcome o{0, ""};
    o.out = captureStdout([&] { o.result = checkPassGeometry(g, p); });
    return o;
}

const char* const geometryMessage =
    "ERREUR FATAL ! Sections et hauteurs de la passe doivent etre strictement positives.\n";
const char* const radiusMessage = "ERREUR FATAL ! Le profil n'a aucun rayon positif (R = 0).\n";

struct RefusalCase {
    const char* name;
    double S0, S1, h0, h1;
    std::vector<double> radii;
    const char* message;
};

const RefusalCase refusalCases[] = {
    {"S0Zero", 0, 300, 20, 16, fivePoints, geometryMessage},
    {"S0Negative", -400, 300, 20, 16, fivePoints, geometryMessage},
    {"S0NaN", nan, 300, 20, 16, fivePoints, geometryMessage},
    {"S1Zero", 400, 0, 20, 16, fivePoints, geometryMessage},
    {"S1Negative", 400, -300, 20, 16, fivePoints, geometryMessage},
    {"S1NaN", 400, nan, 20, 16, fivePoints, geometryMessage},
    {"H0Zero", 400, 300, 0, 16, fivePoints, geometryMessage},
    {"H0Negative", 400, 300, -20, 16, fivePoints, geometryMessage},
    {"H0NaN", 400, 300, nan, 16, fivePoints, geometryMessage},
    {"H1Zero", 400, 300, 20, 0, fivePoints, geometryMessage},
    {"H1Negative", 400, 300, 20, -16, fivePoints, geometryMessage},
    {"H1NaN", 400, 300, 20, nan, fivePoints, geometryMessage},
    {"AllRadiiZero", 400, 300, 20, 16, {0.0, 0.0, 0.0}, radiusMessage},
    {"NoPositiveRadius", 400, 300, 20, 16, {-0.02, -0.01, 0.0}, radiusMessage},
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassGeometryRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PassGeometryRefusal, RefusedWhenAStepWillBeMade)
{
    const RefusalCase& c = GetParam();
    const RadialProfile p = makeSection(c.radii, {1000}).profile;
    const CheckOutcome o = checkCaptured(geometry(c.S0, c.S1, c.h0, c.h1, 0.05), p);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.out, c.message);
}

TEST_P(PassGeometryRefusal, AcceptedWhenNoStepIsMade)
{
    const RefusalCase& c = GetParam();
    const RadialProfile p = makeSection(c.radii, {1000}).profile;
    // A NaN duration is no positive duration either: the loop makes no step.
    for (double d : {0.0, -0.05, -inf, nan}) {
        const CheckOutcome o = checkCaptured(geometry(c.S0, c.S1, c.h0, c.h1, d), p);
        EXPECT_EQ(o.result, 0) << "d = " << d;
        EXPECT_EQ(o.out, "") << "d = " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinematics, PassGeometryRefusal, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(KinematicsGeometryCheck, AcceptsAnOrdinaryPassSilently)
{
    const RadialProfile p = makeSection(fivePoints, {1000}).profile;
    // Enlarging passes (S1 > S0, h1 > h0) are no error either.
    for (const PassGeometry& g : {geometry(400, 300, 20, 16, 0.05), geometry(300, 400, 16, 20, 0.05),
                                  geometry(1e-3, 1e-3, 1e-3, 1e-3, 1e-9)}) {
        const CheckOutcome o = checkCaptured(g, p);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.out, "");
    }
}

}  // namespace
