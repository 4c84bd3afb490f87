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

// A profile as the reader leaves it: R the largest of 0 and the radii,
// dr[0] = -1 and dr[i] = r[i] - r[i-1].
RadialProfile makeProfile(const std::vector<double>& radii, const std::vector<double>& strains = {})
{
    std::vector<ProfileRow> rows;
    for (size_t i = 0; i < radii.size(); ++i)
        rows.push_back({radii[i], 1000.0, strains.empty() ? 0.0 : strains[i]});
    return profileFromRows(rows);
}

// Five points from the axis to R = 0.02 m.
const std::vector<double> fivePoints = {0.0, 0.005, 0.01, 0.015, 0.02};

PassGeometry geometry(double S0, double S1, double h0, double h1, double d)
{
    return PassGeometry{S0, S1, h0, h1, 1.0, d};
}

// Relative rounding of a few operations on doubles.
constexpr double roundoff = 1e-13;

TEST(KinematicsFinalRadius, CircleOfAreaS1InMetres)
{
    const RadialProfile p = makeProfile(fivePoints);
    EXPECT_NEAR(preparePassKinematics(geometry(400, 100 * pi, 20, 16, 0.05), p).R1, 0.01, 0.01 * roundoff);
    EXPECT_NEAR(preparePassKinematics(geometry(400, 400 * pi, 20, 16, 0.05), p).R1, 0.02, 0.02 * roundoff);
}

TEST(KinematicsFinalRadius, DependsOnS1Alone)
{
    // Neither S0, the heights, the duration nor the profile's radius enter R1.
    const double expected = std::sqrt(1005.31 / 3.141592653589793) / 1000;
    const double cases[][5] = {{1256.637, 1005.31, 40, 34, 0.05}, {5000, 1005.31, 10, 2, 3}, {1, 1005.31, 1, 1, -1}};
    for (const auto& c : cases) {
        for (double radius : {0.02, 0.5}) {
            const RadialProfile p = makeProfile({0.0, radius / 2, radius});
            EXPECT_NEAR(preparePassKinematics(geometry(c[0], c[1], c[2], c[3], c[4]), p).R1, expected,
                        expected * roundoff);
        }
    }
}

TEST(KinematicsStrainRate, LinearFromSectionReductionOnAxisToHeightReductionAtR)
{
    const RadialProfile p = makeProfile(fivePoints);
    const PassKinematics k = preparePassKinematics(geometry(400, 300, 20, 16, 0.05), p);
    ASSERT_EQ(k.epsdot.size(), 5);
    ASSERT_EQ(k.rn.size(), 5);
    const double axis = std::log(4.0 / 3.0) / 0.05;
    const double surface = std::log(1.25) / 0.05;
    EXPECT_NEAR(k.epsdot[0], axis, axis * roundoff);
    EXPECT_NEAR(k.epsdot[4], surface, surface * roundoff);
    EXPECT_NEAR(k.epsdot[2], (axis + surface) / 2, axis * roundoff);
    EXPECT_NEAR(k.epsdot[1], axis + 0.25 * (surface - axis), axis * roundoff);
    EXPECT_NEAR(k.epsdot[3], axis + 0.75 * (surface - axis), axis * roundoff);
    // The height is reduced less than the section: the rate falls outwards.
    EXPECT_GT(k.epsdot[0], k.epsdot[4]);
    const double rn[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(k.rn[i], rn[i], roundoff) << i;
}

TEST(KinematicsStrainRate, OnlyTheRatiosOfSectionsAndHeightsEnter)
{
    const RadialProfile p = makeProfile(fivePoints);
    const PassKinematics a = preparePassKinematics(geometry(400, 300, 20, 16, 0.05), p);
    const PassKinematics b = preparePassKinematics(geometry(4, 3, 2000, 1600, 0.05), p);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(a.epsdot[i], b.epsdot[i], std::fabs(a.epsdot[i]) * roundoff) << i;
}

TEST(KinematicsStrainRate, UsesTheRadiiAsReadEvenOffTheAxis)
{
    // First point off the axis, uneven spacing: still linear in r / R.
    const RadialProfile p = makeProfile({0.004, 0.01, 0.016, 0.02});
    const PassKinematics k = preparePassKinematics(geometry(400, 300, 20, 16, 0.1), p);
    const double LS = std::log(400.0 / 300.0), Lh = std::log(20.0 / 16.0);
    for (int i = 0; i <= p.n; ++i) {
        const double expected = (LS + (Lh - LS) * p.r[i] / 0.02) / 0.1;
        EXPECT_NEAR(k.epsdot[i], expected, std::fabs(expected) * roundoff) << i;
        EXPECT_NEAR(k.rn[i], p.r[i] / 0.02, roundoff) << i;
    }
}

// Runs a whole pass in equal steps, as the time loop does.
void runPass(const PassGeometry& g, const PassKinematics& k, RadialProfile& p, int steps)
{
    const double stepDt = g.d / steps;
    for (int s = 1; s <= steps; ++s)
        advancePassKinematics(s * stepDt, stepDt, g, k, p);
}

TEST(KinematicsAdvance, NoReductionLeavesStrainsWhileRadiiMoveToR1)
{
    const std::vector<double> strains = {0.1, 0.2, 0.3, 0.4, 0.5};
    RadialProfile p = makeProfile(fivePoints, strains);
    const PassGeometry g = geometry(300, 300, 16, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    for (int i = 0; i <= p.n; ++i)
        EXPECT_EQ(k.epsdot[i], 0.0) << i;
    runPass(g, k, p, 10);
    const double R1 = std::sqrt(300 / 3.141592653589793) / 1000;
    for (int i = 0; i <= p.n; ++i) {
        EXPECT_EQ(p.epsilon[i], strains[i]) << i;
        EXPECT_NEAR(p.r[i], R1 * fivePoints[i] / 0.02, R1 * roundoff) << i;
    }
}

TEST(KinematicsAdvance, HalfwayAtHalfTheDuration)
{
    RadialProfile p = makeProfile(fivePoints);
    const PassGeometry g = geometry(400, 100 * pi, 20, 16, 0.05);  // R1 = 0.01
    const PassKinematics k = preparePassKinematics(g, p);
    advancePassKinematics(0.025, 0.025, g, k, p);
    const double Rt = 0.015;  // halfway between 0.02 and 0.01
    EXPECT_NEAR(p.r[4], Rt, Rt * roundoff);
    EXPECT_NEAR(p.r[2], Rt / 2, Rt * roundoff);  // rn = 0.5
    EXPECT_EQ(p.r[0], 0.0);
}

TEST(KinematicsAdvance, AxisStaysAtZeroAndOutermostReachesR1AtTheEnd)
{
    RadialProfile p = makeProfile(fivePoints);
    const PassGeometry g = geometry(1256.637, 1005.31, 40, 34, 0.001);
    const PassKinematics k = preparePassKinematics(g, p);
    const double stepDt = g.d / 10;
    for (int s = 1; s <= 10; ++s) {
        const double t = s * stepDt;
        advancePassKinematics(t, stepDt, g, k, p);
        EXPECT_EQ(p.r[0], 0.0) << "step " << s;
        const double Rt = 0.02 - (t / g.d) * (0.02 - k.R1);
        EXPECT_NEAR(p.r[4], Rt, Rt * roundoff) << "step " << s;
        EXPECT_NEAR(p.r[1], Rt * 0.25, Rt * roundoff) << "step " << s;
    }
    EXPECT_NEAR(p.r[4], k.R1, k.R1 * roundoff);
}

TEST(KinematicsAdvance, StrainGainedOverThePassIsTheLogarithmicReduction)
{
    const std::vector<double> strains = {0.05, 0.05, 0.1, 0.1, 0.2};
    RadialProfile p = makeProfile(fivePoints, strains);
    const PassGeometry g = geometry(400, 300, 20, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    runPass(g, k, p, 7);
    const double LS = std::log(4.0 / 3.0), Lh = std::log(1.25);
    const double rn[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i <= p.n; ++i) {
        // Seven increments summed: a few roundings of a number near 0.3.
        EXPECT_NEAR(p.epsilon[i], strains[i] + LS + (Lh - LS) * rn[i], roundoff) << i;
    }
}

TEST(KinematicsAdvance, IncrementIsStepLengthTimesRateWhileRadiusFollowsTime)
{
    // A step whose length is not t: the strain grows by stepDt * epsdot, the
    // radius is set from t.
    const std::vector<double> strains = {0.1, 0.2, 0.3, 0.4, 0.5};
    RadialProfile p = makeProfile(fivePoints, strains);
    const PassGeometry g = geometry(400, 100 * pi, 20, 16, 0.05);
    const PassKinematics k = preparePassKinematics(g, p);
    advancePassKinematics(0.04, 0.002, g, k, p);
    const double Rt = 0.02 - (0.04 / 0.05) * (0.02 - 0.01);
    for (int i = 0; i <= p.n; ++i) {
        EXPECT_EQ(p.epsilon[i], strains[i] + 0.002 * k.epsdot[i]) << i;
        EXPECT_NEAR(p.r[i], Rt * fivePoints[i] / 0.02, Rt * roundoff) << i;
    }
}

TEST(KinematicsAdvance, LeavesRSpacingsAndTemperaturesAsRead)
{
    RadialProfile p = makeProfile({0.0, 0.004, 0.01, 0.02});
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
    RadialProfile p = makeProfile(fivePoints);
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
        RadialProfile p = makeProfile(fivePoints);
        const PassKinematics k = preparePassKinematics(g, p);
        advancePassKinematics(c.t, 1e-4, g, k, p);
        EXPECT_NEAR(p.r[4], c.Rt, 0.02 * roundoff) << "t = " << c.t;
        EXPECT_NEAR(p.r[2], c.Rt / 2, 0.02 * roundoff) << "t = " << c.t;
    }
    // Just past d the radius lies just inside R1.
    RadialProfile p = makeProfile(fivePoints);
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
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    const int result = checkPassGeometry(g, p);
    std::fflush(stdout);
    return {result, testing::internal::GetCapturedStdout()};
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
    const RadialProfile p = makeProfile(c.radii);
    const CheckOutcome o = checkCaptured(geometry(c.S0, c.S1, c.h0, c.h1, 0.05), p);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.out, c.message);
}

TEST_P(PassGeometryRefusal, AcceptedWhenNoStepIsMade)
{
    const RefusalCase& c = GetParam();
    const RadialProfile p = makeProfile(c.radii);
    for (double d : {0.0, -0.05}) {
        const CheckOutcome o = checkCaptured(geometry(c.S0, c.S1, c.h0, c.h1, d), p);
        EXPECT_EQ(o.result, 0) << "d = " << d;
        EXPECT_EQ(o.out, "") << "d = " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinematics, PassGeometryRefusal, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(KinematicsGeometryCheck, AcceptsAnOrdinaryPassSilently)
{
    const RadialProfile p = makeProfile(fivePoints);
    // Enlarging passes (S1 > S0, h1 > h0) are no error either.
    for (const PassGeometry& g : {geometry(400, 300, 20, 16, 0.05), geometry(300, 400, 16, 20, 0.05),
                                  geometry(1e-3, 1e-3, 1e-3, 1e-3, 1e-9)}) {
        const CheckOutcome o = checkCaptured(g, p);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.out, "");
    }
}

}  // namespace
