// The rolling pass scheme: quantities derived from the parameter file, the
// time steps and their log lines, the rows of the pass system, the tool
// contact, uniform adiabatic heating, and the inputs a pass refuses.

#include "kinematics.h"
#include "parameters.h"
#include "pass_scheme.h"
#include "profile.h"
#include "rheology.h"
#include "test_support.h"
#include "time_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const std::string schemeHeader =
    sectionHeader("Resolution du schema thermique") + "     temps       Tmin       Tmax\n";

ThermalParameters passDefaults()
{
    ThermalParameters p;
    setDefaultParameters(p, ParameterKeys::RollingPass);
    return p;
}

// A profile as the reader leaves it: R the largest of 0 and the radii,
// dr[0] = -1 and dr[i] = r[i] - r[i-1].
RadialProfile makeProfile(const std::vector<double>& radii, const std::vector<double>& temperatures,
                          const std::vector<double>& strains = {})
{
    std::vector<ProfileRow> rows;
    for (size_t i = 0; i < radii.size(); ++i)
        rows.push_back({radii[i], temperatures.size() == 1 ? temperatures[0] : temperatures[i],
                        strains.empty() ? 0.0 : strains[i]});
    return profileFromRows(rows);
}

// Four-coefficient law with zero exponents and zero activation energy: the
// flow stress is 1e6 c1 Pa whatever the strain, the rate and the temperature.
RheologyLaw constantStressLaw(double c1)
{
    RheologyLaw law;
    law.kind = 0;
    law.loaded = 1;
    law.count = 4;
    law.coefficients = {c1, 0, 0, 0};
    return law;
}

// Eleven-coefficient law that depends on strain, rate and temperature; with
// c10 = 0.5 the factor T^c10 is NaN below 0 degC.
RheologyLaw temperatureDependentLaw()
{
    RheologyLaw law;
    law.kind = 1;
    law.loaded = 1;
    law.count = 11;
    law.coefficients = {1800, -0.0029, 0.13, 0.13, -0.05, 0, 0, 0, 0, 0.5, 5};
    return law;
}

PassGeometry passGeometry(double S0, double S1, double h0, double h1, double m, double d)
{
    return PassGeometry{S0, S1, h0, h1, m, d};
}

struct SchemeRun {
    std::string out;
    std::vector<std::string> stepLines;  // each with its line end
    RadialProfile profile;
    PassKinematics kinematics;
    PassConstants constants;
};

// Runs the whole pass as the driver does: derived quantities (dt in ms in
// params), kinematics from the radii as read, zero-filled storage.
SchemeRun runScheme(ThermalParameters params, const PassGeometry& g, const RheologyLaw& law,
                    const RadialProfile& initial, const Eigen::VectorXd* previousX = nullptr)
{
    SchemeRun run;
    run.profile = initial;
    run.constants = derivePassQuantities(params);
    run.kinematics = preparePassKinematics(g, run.profile);
    const Eigen::Index size = initial.n + 1;
    SchemeStorage storage;
    storage.A = Eigen::MatrixXd::Zero(size, size);
    storage.b = Eigen::VectorXd::Zero(size);
    storage.x = previousX != nullptr ? *previousX : Eigen::VectorXd::Zero(size);

    std::fflush(stdout);
    testing::internal::CaptureStdout();
    RollingPassScheme(params, run.constants, g, law, run.kinematics, run.profile, storage);
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(run.out.substr(0, schemeHeader.size()), schemeHeader);
    std::istringstream lines(run.out.size() > schemeHeader.size() ? run.out.substr(schemeHeader.size()) : "");
    std::string line;
    while (std::getline(lines, line))
        run.stepLines.push_back(line + "\n");
    return run;
}

std::string stepLine(double t, double Tmin, double Tmax)
{
    char text[100];
    std::snprintf(text, sizeof text, "%10.2e %10.2lf %10.2lf\n", t, Tmin, Tmax);
    return text;
}

std::string timeField(const std::string& line)
{
    return line.substr(0, 10);
}

// ---------------------------------------------------------------------------
// Quantities derived once from the parameter file.

TEST(PassSchemeQuantities, DefaultsGiveStepInSecondsAndContactUnderOneHalf)
{
    ThermalParameters params = passDefaults();
    const ThermalParameters before = params;
    const PassConstants c = derivePassQuantities(params);

    EXPECT_DOUBLE_EQ(c.alpha, 35.5 / (7850.0 * 778.0));
    EXPECT_DOUBLE_EQ(params.dt, 1e-4);  // 0.1 ms
    const double eBar = std::sqrt(35.5 * 7850.0 * 778.0);
    EXPECT_DOUBLE_EQ(c.k_contact, 13000.0 / (eBar + 13000.0));
    EXPECT_GT(c.k_contact, 0.45);
    EXPECT_LT(c.k_contact, 0.5);

    // Only dt is changed in the record.
    EXPECT_EQ(params.lambda, before.lambda);
    EXPECT_EQ(params.rho, before.rho);
    EXPECT_EQ(params.C, before.C);
    EXPECT_EQ(params.beta, before.beta);
    EXPECT_EQ(params.epsilon, before.epsilon);
    EXPECT_EQ(params.h, before.h);
    EXPECT_EQ(params.T_ext, before.T_ext);
    EXPECT_EQ(params.dK, before.dK);
    EXPECT_EQ(params.effusiv, before.effusiv);
    EXPECT_EQ(params.h_tool, before.h_tool);
    EXPECT_EQ(params.T_tool, before.T_tool);
}

struct QuantityCase {
    double lambda, rho, C, dtMs, effusiv;
    double alpha, dtSeconds, kContact;
};

TEST(PassSchemeQuantities, ValuesWhoseResultsAreKnown)
{
    // e_bar = sqrt(lambda rho C) is a whole number in each case.
    const QuantityCase cases[] = {
        {1, 1, 1, 1, 1, 1.0, 1e-3, 0.5},             // e_bar = 1 = effusiv
        {4, 1, 1, 2.5, 2, 4.0, 2.5e-3, 0.5},         // e_bar = 2
        {2, 3, 6, 1000, 3, 2.0 / 18, 1.0, 1.0 / 3},  // e_bar = 6
        {2, 3, 6, 0.1, 0, 2.0 / 18, 1e-4, 0.0},      // no tool effusivity: no contact
        {2, 3, 6, -3, 30, 2.0 / 18, -3e-3, 30.0 / 36},  // divided whatever its sign
    };
    for (const QuantityCase& q : cases) {
        ThermalParameters params = passDefaults();
        params.lambda = q.lambda;
        params.rho = q.rho;
        params.C = q.C;
        params.dt = q.dtMs;
        params.effusiv = q.effusiv;
        const PassConstants c = derivePassQuantities(params);
        EXPECT_DOUBLE_EQ(c.alpha, q.alpha) << q.lambda << " " << q.rho << " " << q.C;
        EXPECT_DOUBLE_EQ(params.dt, q.dtSeconds) << q.dtMs;
        EXPECT_DOUBLE_EQ(c.k_contact, q.kContact) << q.effusiv;
    }
}

// ---------------------------------------------------------------------------
// Time steps and their log lines.

// Five unevenly spaced points from the axis to 0.02 m.
const std::vector<double> unevenGrid = {0.0, 0.002, 0.006, 0.012, 0.02};

struct StepCase {
    const char* name;
    double dtMs;
    double d;
    std::vector<double> times;  // end of each step, before any floored extra step
    int extraSteps;             // 0 or 1 in exact double arithmetic, -1 for either
};

std::vector<double> evenTimes(double step, int count)
{
    std::vector<double> t;
    for (int k = 1; k <= count; ++k)
        t.push_back(k * step);
    return t;
}

class PassSchemeSteps : public testing::TestWithParam<StepCase> {};

TEST_P(PassSchemeSteps, OneLinePerStepEndingAtTheDuration)
{
    const StepCase& c = GetParam();
    // At T_tool with no flow stress every temperature stays T_tool, so each
    // line is known in full.
    ThermalParameters params = passDefaults();
    params.dt = c.dtMs;
    const double Ttool = params.T_tool;
    const PassGeometry g = passGeometry(500, 400, 25, 20, 1, c.d);
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeProfile(unevenGrid, {Ttool}));

    // When the sum of the steps falls short of d, one floored step of 1e-12 s
    // follows with a line of its own, showing the same time.
    const size_t expected = c.times.size();
    ASSERT_TRUE(run.stepLines.size() == expected || run.stepLines.size() == expected + 1)
        << run.stepLines.size() << " lines";
    if (c.extraSteps >= 0) {
        EXPECT_EQ(run.stepLines.size(), expected + c.extraSteps);
    }
    for (size_t k = 0; k < expected; ++k)
        EXPECT_EQ(run.stepLines[k], stepLine(c.times[k], Ttool, Ttool)) << "step " << k + 1;
    char dText[20];
    std::snprintf(dText, sizeof dText, "%10.2e", c.d);
    EXPECT_EQ(timeField(run.stepLines.back()), dText);
    if (run.stepLines.size() == expected + 1) {
        EXPECT_EQ(run.stepLines.back(), run.stepLines[expected - 1]);
    }

    // The axis gains stepDt * ln(S0/S1)/d per step: its strain is the sum of
    // the steps times the rate. The sum ends at d or up to 1e-12 s beyond;
    // 1e-14 s covers the rounding of the strain's running sum.
    const double axisRate = std::log(500.0 / 400.0) / c.d;
    const double sumOfSteps = run.profile.epsilon[0] / axisRate;
    EXPECT_GE(sumOfSteps, c.d - 1e-14);
    EXPECT_LE(sumOfSteps, c.d + 1e-12 + 1e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, PassSchemeSteps,
    testing::Values(StepCase{"DefaultStepFiftyMilliseconds", 0.1, 0.05, evenTimes(1e-4, 500), -1},
                    StepCase{"DurationShorterThanTheStep", 0.1, 5e-5, {5e-5}, 0},
                    StepCase{"LastStepCut", 1.0, 2.5e-3, {1e-3, 2e-3, 2.5e-3}, -1},
                    StepCase{"StepOfSeveralMilliseconds", 20.0, 0.1, evenTimes(0.02, 5), -1},
                    // Ten steps of 0.1 s add up to just under 1 s.
                    StepCase{"SumShortOfTheDurationAddsAFlooredStep", 100.0, 1.0, evenTimes(0.1, 10), 1},
                    // A remainder of 0.5 ns is above the floor: stepped as it is.
                    StepCase{"RemainderAboveTheFloorKept", 1.0, 1.0000005e-3, {1e-3, 1.0000005e-3}, 0},
                    // Below the floor every step is 1e-12 s long.
                    StepCase{"StepBelowTheFloor", 5e-10, 3e-12, evenTimes(1e-12, 3), 0}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(PassSchemeDuration, ShorterThanTheStepIsOneStepOfLengthD)
{
    // The whole pass is one step of d: the strains reach exactly d * epsdot.
    const double d = 3e-5;
    const PassGeometry g = passGeometry(500, 400, 25, 16, 1, d);
    const RadialProfile initial = makeProfile(unevenGrid, {1000}, {0.1, 0.2, 0.3, 0.4, 0.5});
    const SchemeRun run = runScheme(passDefaults(), g, constantStressLaw(100), initial);
    ASSERT_EQ(run.stepLines.size(), 1u);
    EXPECT_EQ(timeField(run.stepLines[0]), "  3.00e-05");
    for (int i = 0; i <= initial.n; ++i) {
        const double gained = run.profile.epsilon[i] - initial.epsilon[i];
        const double expected = d * run.kinematics.epsdot[i];
        EXPECT_NEAR(gained, expected, 1e-15) << i;
    }
    // One step that reaches d puts the surface at the final radius.
    EXPECT_NEAR(run.profile.r[initial.n], run.kinematics.R1, 1e-15);
}

TEST(PassSchemeDuration, NoStepWithoutPositiveDuration)
{
    const RadialProfile initial = makeProfile(unevenGrid, {1100, 1090, 1050, 980, 900}, {0.1, 0.2, 0.3, 0.4, 0.5});
    for (double d : {0.0, -0.05, -inf, nan}) {
        const PassGeometry g = passGeometry(500, 400, 25, 20, 1, d);
        const SchemeRun run = runScheme(passDefaults(), g, temperatureDependentLaw(), initial);
        EXPECT_EQ(run.out, schemeHeader) << "d = " << d;
        for (int i = 0; i <= initial.n; ++i) {
            EXPECT_EQ(run.profile.T[i], initial.T[i]) << "d = " << d << ", point " << i;
            EXPECT_EQ(run.profile.epsilon[i], initial.epsilon[i]) << "d = " << d << ", point " << i;
            EXPECT_EQ(run.profile.r[i], initial.r[i]) << "d = " << d << ", point " << i;
        }
    }
}

TEST(PassSchemeDuration, LineShowsTimeInExponentNotationAndTwoDecimalTemperatures)
{
    // Cold tool, no source: the surface cools and the line shows the new
    // extremes of the step, three fields of ten characters.
    ThermalParameters params = passDefaults();
    params.dt = 2.0;  // ms
    const PassGeometry g = passGeometry(500, 400, 25, 20, 1, 0.004);
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeProfile(unevenGrid, {1000}));
    ASSERT_EQ(run.stepLines.size(), 2u);
    EXPECT_EQ(run.stepLines[1], stepLine(4e-3, run.profile.T.minCoeff(), run.profile.T.maxCoeff()));
    EXPECT_EQ(timeField(run.stepLines[0]), "  2.00e-03");
    EXPECT_EQ(timeField(run.stepLines[1]), "  4.00e-03");
    for (const std::string& line : run.stepLines) {
        ASSERT_EQ(line.size(), 33u) << line;
        EXPECT_EQ(line[10], ' ') << line;
        EXPECT_EQ(line[21], ' ') << line;
    }
    // The axis is still at 1000 degC, the surface well below it.
    EXPECT_EQ(run.stepLines[1].substr(22), "   1000.00\n");
    EXPECT_LT(run.profile.T[4], 990.0);
}

// ---------------------------------------------------------------------------
// Rows of the pass system.

TEST(PassSchemeRows, SinglePointPairIsTheAxisRowAndTheSurfaceRow)
{
    // n = 1: the 2x2 system solved by hand. The source is taken at the strain,
    // rate and temperature of the step start; the surface point has none.
    ThermalParameters params = passDefaults();
    const double m = 0.5;
    params.dt = 1.0;  // ms
    const PassGeometry g1 = passGeometry(500, 400, 25, 20, m, 1e-3);
    const RheologyLaw law = temperatureDependentLaw();
    // The surface at -50 degC would make the law NaN if it were evaluated there.
    const RadialProfile initial = makeProfile({0.0, 0.01}, {1000, -50}, {0.2, 0.3});
    const SchemeRun run = runScheme(params, g1, law, initial);
    ASSERT_EQ(run.stepLines.size(), 1u);

    // Default constants, by hand.
    const double lambda = 35.5, rhoC = 7850.0 * 778.0, Ttool = 150.0;
    const double alpha = lambda / rhoC;
    const double kContact = 13000.0 / (std::sqrt(lambda * rhoC) + 13000.0);
    const double D = alpha * 1e-3;
    const double dr = 0.01;
    const double epsdot0 = std::log(500.0 / 400.0) / 1e-3;
    const double sigma0 = flowStress(law, 0.2, epsdot0, 1000);
    const double H = 10000.0 * kContact;
    const double a00 = -2 * m - 2 - dr * dr / D, a01 = 2 * m + 2;
    const double b0 = -dr * dr * 1000 / D - dr * dr * sigma0 * epsdot0 / lambda;
    const double a10 = -1, a11 = 1 + H * dr / lambda;
    const double b1 = H * dr * Ttool / lambda;
    const double det = a00 * a11 - a01 * a10;
    const double x0 = (b0 * a11 - a01 * b1) / det;
    const double x1 = (a00 * b1 - a10 * b0) / det;
    // Rounding of a 2x2 solve whose rows differ in scale by dr^2/D ~ 1e5.
    EXPECT_NEAR(run.profile.T[0], x0, 1e-10 * std::fabs(x0));
    EXPECT_NEAR(run.profile.T[1], x1, 1e-10 * std::fabs(x1));
    // The plastic work heats the axis, the tool chills the surface.
    EXPECT_GT(run.profile.T[0], 1000.0);
    EXPECT_LT(run.profile.T[1], run.profile.T[0]);

    // A longer pass on the same pair stays finite in every step.
    const SchemeRun longer = runScheme(params, passGeometry(500, 400, 25, 20, m, 2e-3), law, initial);
    EXPECT_EQ(longer.stepLines.size(), 2u);
    EXPECT_TRUE(std::isfinite(longer.profile.T[0]));
    EXPECT_TRUE(std::isfinite(longer.profile.T[1]));
}

TEST(PassSchemeRows, StartingSurfaceTemperatureEntersNoRow)
{
    // The surface row has no time term and no source: the surface temperature
    // at the start of the pass enters nothing, not even the law (a value at
    // which the law is NaN leaves the result as an ordinary one does).
    ThermalParameters params = passDefaults();
    params.dt = 1.0;
    const PassGeometry g = passGeometry(500, 400, 25, 20, 1, 5e-3);
    const RheologyLaw law = temperatureDependentLaw();
    ASSERT_TRUE(std::isnan(flowStress(law, 0.0, 10.0, -50.0)));
    const std::vector<double> strains = {0.1, 0.1, 0.1, 0.1, 0.1};
    const SchemeRun nanSurface =
        runScheme(params, g, law, makeProfile(unevenGrid, {1100, 1080, 1040, 990, -50}, strains));
    const SchemeRun plain = runScheme(params, g, law, makeProfile(unevenGrid, {1100, 1080, 1040, 990, 950}, strains));
    ASSERT_EQ(nanSurface.stepLines.size(), 5u);
    EXPECT_EQ(nanSurface.out, plain.out);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_TRUE(std::isfinite(nanSurface.profile.T[i])) << i;
        EXPECT_EQ(nanSurface.profile.T[i], plain.profile.T[i]) << i;
        EXPECT_EQ(nanSurface.profile.epsilon[i], plain.profile.epsilon[i]) << i;
    }
}

// ---------------------------------------------------------------------------
// Tool contact.

struct ToolTemperatureCase {
    const char* name;
    std::vector<double> radii;
    double m;
    double dtMs;
    double d;
};

class PassSchemeAtToolTemperature : public testing::TestWithParam<ToolTemperatureCase> {};

TEST_P(PassSchemeAtToolTemperature, StaysAtToolTemperatureInEveryStep)
{
    // A uniform field at T_tool solves every row exactly when there is no
    // source: the conduction coefficients of a row add up to zero, and the
    // surface exchange vanishes. Only rounding remains.
    const ToolTemperatureCase& c = GetParam();
    ThermalParameters params = passDefaults();
    params.T_tool = 123.456;
    params.dt = c.dtMs;
    const PassGeometry g = passGeometry(1256.637, 1005.31, 40, 34, c.m, c.d);  // the radii shrink
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeProfile(c.radii, {123.456}));
    ASSERT_FALSE(run.stepLines.empty());
    for (size_t k = 0; k < run.stepLines.size(); ++k)
        EXPECT_EQ(run.stepLines[k].substr(10), "     123.46     123.46\n") << "step " << k + 1;
    for (int i = 0; i < run.profile.T.size(); ++i)
        EXPECT_NEAR(run.profile.T[i], 123.456, 123.456 * 1e-9) << i;
    EXPECT_LT(run.profile.r[run.profile.n], c.radii.back());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, PassSchemeAtToolTemperature,
    testing::Values(
        ToolTemperatureCase{"UnevenGridDefaultStep", unevenGrid, 1, 0.1, 0.01},
        ToolTemperatureCase{"FirstPointOffAxisLongSteps", {0.002, 0.005, 0.006, 0.01, 0.02}, 2, 50, 0.2},
        ToolTemperatureCase{"PlaneSlabTinySteps", {0.0, 0.001, 0.004, 0.009, 0.016, 0.02}, 0, 1e-6, 5e-9},
        ToolTemperatureCase{"TwoPoints", {0.0, 0.02}, 1, 0.5, 0.004}),
    [](const testing::TestParamInfo<ToolTemperatureCase>& info) { return std::string(info.param.name); });

struct InsulationCase {
    const char* name;
    double h_tool;
    double effusiv;
};

class PassSchemeInsulatedSurface : public testing::TestWithParam<InsulationCase> {};

TEST_P(PassSchemeInsulatedSurface, SurfaceFollowsItsNeighbourAfterEveryStep)
{
    // Without contact the surface row reads T[n] = T[n-1]. Checked at the end
    // of passes of one, two and seven steps; relative rounding of the solve.
    ThermalParameters params = passDefaults();
    params.h_tool = GetParam().h_tool;
    params.effusiv = GetParam().effusiv;
    params.T_tool = 20;
    params.dt = 1.0;
    const RadialProfile initial = makeProfile(unevenGrid, {1100, 1096, 1064, 1000, 900});
    for (int steps : {1, 2, 7}) {
        const PassGeometry g = passGeometry(500, 400, 25, 20, 1, steps * 1e-3);
        const SchemeRun run = runScheme(params, g, constantStressLaw(100), initial);
        ASSERT_EQ(run.stepLines.size(), static_cast<size_t>(steps));
        EXPECT_NEAR(run.profile.T[4], run.profile.T[3], 1e-12 * run.profile.T[3]) << steps << " steps";
        // The surface is no longer chilled: it sits far above the 20 degC tool.
        EXPECT_GT(run.profile.T[4], 900.0) << steps << " steps";
    }
}

INSTANTIATE_TEST_SUITE_P(Contact, PassSchemeInsulatedSurface,
                         testing::Values(InsulationCase{"NoHeatTransferCoefficient", 0, 13000},
                                         InsulationCase{"NoToolEffusivity", 10000, 0}),
                         [](const testing::TestParamInfo<InsulationCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PassSchemeToolContact, ColdToolChillsTheSurfaceWithDefaults)
{
    // The same passes with the default contact: the surface falls below its
    // neighbour, so the insulated cases above are not met by accident.
    ThermalParameters params = passDefaults();
    params.T_tool = 20;
    params.dt = 1.0;
    const RadialProfile initial = makeProfile(unevenGrid, {1100, 1096, 1064, 1000, 900});
    const SchemeRun run = runScheme(params, passGeometry(500, 400, 25, 20, 1, 2e-3), constantStressLaw(100), initial);
    EXPECT_LT(run.profile.T[4], run.profile.T[3] - 10.0);
}

// ---------------------------------------------------------------------------
// Uniform adiabatic heating: constant flow stress, the same strain rate at
// every point (S0/S1 = h0/h1), insulated surface, uniform start. The
// conduction terms vanish for a uniform field and the explicit source is
// uniform, so every step adds stepDt * sigma * epsdot / (rho C) to every point;
// the steps add up to d, hence a rise of sigma ln(S0/S1) / (rho C).

struct AdiabaticCase {
    const char* name;
    std::vector<double> radii;
    double m;
    double dtMs;
    double d;
    double c1;  // MPa
    double S0, S1, h0, h1;
    double T0;
    double strain0;
};

const AdiabaticCase adiabaticCases[] = {
    {"UnevenCylinderDefaultStep", unevenGrid, 1, 0.1, 0.05, 150, 500, 400, 25, 20, 1000, 0.0},
    {"PlaneSlabMillisecondSteps", {0.0, 0.003, 0.004, 0.01, 0.011, 0.015}, 0, 1.0, 0.0375, 80, 1200, 800, 30, 20, 850,
     0.4},
    {"OffAxisSphereLikeOneStep", {0.001, 0.002, 0.008, 0.01}, 2, 10, 0.004, 300, 300, 200, 15, 10, 700, 1.2},
};

double adiabaticRise(const AdiabaticCase& c, const ThermalParameters& params)
{
    return 1e6 * c.c1 * std::log(c.S0 / c.S1) / (params.rho * params.C);
}

class PassSchemeAdiabaticHeating : public testing::TestWithParam<AdiabaticCase> {};

TEST_P(PassSchemeAdiabaticHeating, EveryPointRisesBySigmaTimesStrainOverRhoC)
{
    const AdiabaticCase& c = GetParam();
    ThermalParameters params = passDefaults();
    params.h_tool = 0;
    params.dt = c.dtMs;
    const std::vector<double> strains(c.radii.size(), c.strain0);
    const RadialProfile initial = makeProfile(c.radii, {c.T0}, strains);
    const SchemeRun run = runScheme(params, passGeometry(c.S0, c.S1, c.h0, c.h1, c.m, c.d),
                                    constantStressLaw(c.c1), initial);
    const double rise = adiabaticRise(c, params);
    const double strain = std::log(c.S0 / c.S1);
    ASSERT_GT(rise, 1.0);
    // Allowances: a possible extra step of 1e-12 s at the pass's rates, plus
    // the rounding of up to 500 solves (1e-9 K) and of the running strain sum.
    const double extraStep = 1e-12 / c.d;
    for (int i = 0; i <= initial.n; ++i) {
        EXPECT_NEAR(run.profile.T[i], c.T0 + rise, rise * extraStep + 1e-9) << "point " << i;
        EXPECT_NEAR(run.profile.epsilon[i], c.strain0 + strain, strain * extraStep + 1e-13) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Uniform, PassSchemeAdiabaticHeating, testing::ValuesIn(adiabaticCases),
                         [](const testing::TestParamInfo<AdiabaticCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PassSchemeAdiabaticRuns, StrainHardeningSourceTakenAtTheStrainOfTheStepStart)
{
    // Flow stress 1e6 c1 e (four-coefficient law, strain exponent 1) on the
    // same uniform, insulated pass. The explicit source of N equal steps sums
    // the stress at the strain of each step start, e0 + k L/N: the rise is
    // 1e6 c1 (e0 L + L^2 (1 - 1/N) / 2) / (rho C), one first-order term short
    // of the exact integral e0 L + L^2 / 2.
    ThermalParameters params = passDefaults();
    params.h_tool = 0;
    params.dt = 1.0;  // ms
    const int N = 10;
    const double d = N * 1e-3;
    RheologyLaw law = constantStressLaw(200);
    law.coefficients[1] = 1;
    const double e0 = 0.3;
    const RadialProfile initial = makeProfile(unevenGrid, {950}, std::vector<double>(5, e0));
    const SchemeRun run = runScheme(params, passGeometry(1200, 800, 30, 20, 1, d), law, initial);
    const double L = std::log(1.5);
    const double rise = 1e6 * 200 * (e0 * L + L * L * (1 - 1.0 / N) / 2) / (params.rho * params.C);
    // A possible extra step of 1e-12 s adds 1e-10 of the rise; rounding 1e-9 K.
    for (int i = 0; i <= initial.n; ++i)
        EXPECT_NEAR(run.profile.T[i], 950 + rise, 1e-9 + 1e-10 * rise) << "point " << i;
}

// ---------------------------------------------------------------------------
// End to end with the built program.

std::string parameterText(const std::string& extra = "")
{
    return "lambda= 28.0\nrho= 7800\nC= 690\nT_outil= 150\nlambda_outil= 20000\nEffus_outil= 13000\n" + extra;
}

// The files of one run, in a fresh directory, named relative to it.
class PassFiles {
public:
    void write(const std::string& name, const std::string& content) { writeFile(dir_.file(name), content); }
    RunResult runPasse(const std::vector<std::string>& numbers) const
    {
        std::vector<std::string> args = {"param.txt", "rheo.txt", "profil.txt", "out.txt"};
        args.insert(args.end(), numbers.begin(), numbers.end());
        return runProgram(OSTREL_PASSE_EXE, args, dir_.path());
    }
    // A step the checks let through by mistake would make some 1e10 steps:
    // these runs are bounded in time (exit 124) and in output (a log of a few
    // megabytes ends the program with SIGXFSZ) so the fault shows as a failure.
    RunResult runPasseBounded(const std::vector<std::string>& numbers) const
    {
        return runBounded(OSTREL_PASSE_EXE, {"param.txt", "rheo.txt", "profil.txt", "out.txt"}, numbers);
    }
    RunResult runFroidBounded(const std::vector<std::string>& numbers) const
    {
        return runBounded(OSTREL_FROID_EXE, {"param.txt", "profil.txt", "out.txt"}, numbers);
    }
    std::string results() const { return readFile(dir_.file("out.txt")); }
    bool hasResults() const { return fileExists(dir_.file("out.txt")); }
    bool hasLock() const { return fileExists(dir_.file("out.txt.locked")); }

private:
    RunResult runBounded(const std::string& exe, std::vector<std::string> args,
                         const std::vector<std::string>& numbers) const
    {
        args.insert(args.end(), numbers.begin(), numbers.end());
        std::string command = "ulimit -f 8192; exec timeout 60 '" + exe + "'";
        for (const std::string& a : args)
            command += " '" + a + "'";
        RunResult run = runShell(command + " > console.log", dir_.path());
        run.out = readFile(dir_.file("console.log"));
        return run;
    }

    TempDir dir_;
};

const std::string constantStressFile = "Arrhenius\nA 150\nm 0\nn 0\nQ 0\n";

TEST(PassSchemeAdiabaticRuns, EndToEndThroughTheBuiltProgram)
{
    // Insulated surface (no tool heat-transfer coefficient), uniform start,
    // S0 = 400 pi and S1 = 320 pi mm2 (R = 0.02 m, R1 = sqrt(320) mm) with
    // h0/h1 = 40/32: the same ratio 1.25, over 50 ms of 0.1 ms steps.
    PassFiles files;
    files.write("param.txt", parameterText("lambda_outil= 0\n"));
    files.write("rheo.txt", constantStressFile);
    const std::vector<double> radii = {0.0, 0.003, 0.007, 0.012, 0.016, 0.02};
    std::vector<ProfileRow> rows;
    for (double r : radii)
        rows.push_back({r, 1050.0, 0.25});
    files.write("profil.txt", formatProfile(rows));
    const RunResult run = files.runPasse({"1256.6370614359173", "1005.3096491487338", "40", "32", "1", "0.05"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<ProfileRow> out = parseProfile(files.results());
    ASSERT_EQ(out.size(), rows.size());
    const double strain = std::log(1.25);
    const double rise = 1e6 * 150 * strain / (7800.0 * 690.0);
    for (size_t i = 0; i < out.size(); ++i) {
        // Six decimals in the file (5e-7) and the rounding of the run.
        EXPECT_NEAR(out[i].T, 1050.0 + rise, 1e-6) << "point " << i;
        EXPECT_NEAR(out[i].epsilon, 0.25 + strain, 1e-6) << "point " << i;
        EXPECT_NEAR(out[i].r, std::sqrt(320.0) / 1000 * radii[i] / 0.02, 1e-6) << "point " << i;
    }
    EXPECT_NE(run.out.find(schemeHeader + "  1.00e-04 "), std::string::npos);
}

TEST(PassSchemeIgnoredParameters, BetaEmissivityConvectionAmbientAndTemperatureStepChangeNothing)
{
    // The pass has neither convection nor radiation, and all of the plastic
    // work becomes heat: these five keys are echoed and used by nothing.
    const std::string rheology =
        "HanselSpittel\nA 1800\nm1 -0.0029\nm2 0.13\nm3 0.13\nm4 -0.05\nm5 0\nm6 0\nm7 0\nm8 0\nm9 0\nepsmax 5\n";
    const std::vector<ProfileRow> rows = {
        {0.0, 1120, 0.1}, {0.004, 1115, 0.1}, {0.009, 1100, 0.12}, {0.015, 1060, 0.15}, {0.02, 980, 0.2}};
    const std::vector<std::string> numbers = {"1256.637", "1005.31", "40", "34", "1", "0.02"};

    auto runWith = [&](const std::string& parameters, std::string& stdoutFromScheme) {
        PassFiles files;
        files.write("param.txt", parameters);
        files.write("rheo.txt", rheology);
        files.write("profil.txt", formatProfile(rows));
        const RunResult run = files.runPasse(numbers);
        EXPECT_EQ(run.status, 0) << run.out;
        const size_t scheme = run.out.find(schemeHeader);
        EXPECT_NE(scheme, std::string::npos);
        stdoutFromScheme = scheme == std::string::npos ? "" : run.out.substr(scheme);
        return files.results();
    };

    std::string logA, logB, logC;
    const std::string a = runWith(parameterText("beta= 0.95\nepsilon= 0.8\nh= 15\nText= 25\ndT= 1\n"), logA);
    const std::string b = runWith(parameterText("beta= 0.1\nepsilon= 0.05\nh= 900\nText= 1200\ndT= 7.5\n"), logB);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(logA, logB);

    // A tool key does change the result: the comparison is not blind.
    const std::string c = runWith(parameterText("T_outil= 600\n"), logC);
    EXPECT_NE(a, c);
}

// ---------------------------------------------------------------------------
// Inputs refused before the time loop when a step is to be made.

const std::string validProfile = "n= 2\ni r[i] T[i] epsilon[i]\n0 0.0 1000 0\n1 0.005 1000 0\n2 0.01 1000 0\n";

struct RefusalCase {
    const char* name;
    std::string profile;
    std::string parameterExtra;  // appended to the parameter file
    std::string d;               // a positive or infinite duration
    std::string message;         // the line printed last
    std::vector<std::string> durationsWithoutStep;
    bool sharedWithCooling;  // the same message from OstrelFroid on the same files
};

const RefusalCase refusalCases[] = {
    {"SinglePoint", "n= 0\ni r[i] T[i] epsilon[i]\n0 0.01 1000 0\n", "", "0.05",
     "ERREUR FATAL ! Le profil doit avoir au moins deux points (n >= 1).", {"0", "-0.05"}, true},
    {"ZeroStep", validProfile, "dt= 0\n", "0.05",
     "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s).", {"0", "-0.05"}, false},
    {"NegativeStep", validProfile, "dt= -2\n", "0.05",
     "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = -2.000e-03 s).", {"0", "-0.05"}, false},
    {"StepNotANumber", validProfile, "dt= nan\n", "0.05",
     "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = nan s).", {"0", "-0.05"}, false},
    {"StepVanishingInTheDivision", validProfile, "dt= 1e-321\n", "0.05",
     "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s).", {"0", "-0.05"}, false},
    {"InfiniteDuration", validProfile, "", "inf", "ERREUR FATAL ! La duree du calcul est infinie.", {"-inf"},
     true},
    {"RepeatedRadius",
     "n= 3\ni r[i] T[i] epsilon[i]\n0 0.0 1000 0\n1 0.01 1000 0\n2 0.01 1000 0\n3 0.02 1000 0\n", "", "0.05",
     "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 2).", {"0", "-0.05"},
     true},
    {"SurfaceInsideItsNeighbour",
     "n= 3\ni r[i] T[i] epsilon[i]\n0 0.0 1000 0\n1 0.01 1000 0\n2 0.02 1000 0\n3 0.015 1000 0\n", "", "0.05",
     "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 3).", {"0", "-0.05"},
     true},
    {"AxisOutsideTheNextPoint", "n= 2\ni r[i] T[i] epsilon[i]\n0 0.005 1000 0\n1 0.0 1000 0\n2 0.01 1000 0\n", "",
     "0.05", "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 1).",
     {"0", "-0.05"}, true},
    {"InteriorRadiusZero", "n= 2\ni r[i] T[i] epsilon[i]\n0 -0.01 1000 0\n1 0.0 1000 0\n2 0.01 1000 0\n", "",
     "0.05", "ERREUR FATAL ! Rayon nul au point interieur 1.", {"0", "-0.05"}, true},
};

class PassSchemeRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(PassSchemeRefusals, RefusedBeforeTheLoopWithMessageAndNoFiles)
{
    const RefusalCase& c = GetParam();
    PassFiles files;
    files.write("param.txt", parameterText(c.parameterExtra));
    files.write("rheo.txt", constantStressFile);
    files.write("profil.txt", c.profile);
    const RunResult run = files.runPasseBounded({"500", "400", "25", "20", "1", c.d});
    EXPECT_EQ(run.status, 255);
    const std::string last = "\n" + c.message + "\n";
    ASSERT_GE(run.out.size(), last.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << run.out;
    EXPECT_EQ(run.out.find(sectionHeader("Ecriture des resultats")), std::string::npos);
    EXPECT_FALSE(files.hasResults());
    EXPECT_FALSE(files.hasLock());
}

TEST_P(PassSchemeRefusals, NoRefusalWithoutStep)
{
    // With d <= 0 no step is made: the inputs are not checked and the profile
    // is written back as read.
    const RefusalCase& c = GetParam();
    for (const std::string& d : c.durationsWithoutStep) {
        PassFiles files;
        files.write("param.txt", parameterText(c.parameterExtra));
        files.write("rheo.txt", constantStressFile);
        const std::vector<ProfileRow> rows = parseProfile(c.profile);
        files.write("profil.txt", formatProfile(rows));
        const RunResult run = files.runPasse({"500", "400", "25", "20", "1", d});
        EXPECT_EQ(run.status, 0) << "d = " << d << "\n" << run.out;
        EXPECT_EQ(run.out.find(c.message), std::string::npos) << "d = " << d;
        EXPECT_NE(run.out.find(schemeHeader + sectionHeader("Ecriture des resultats")), std::string::npos)
            << "d = " << d << "\n" << run.out;
        EXPECT_EQ(files.results(), formatProfile(rows)) << "d = " << d;
        EXPECT_FALSE(files.hasLock()) << "d = " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PassSchemeRefusals, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(PassSchemeSharedRefusals, CoolingProgramGivesTheSameMessage)
{
    // The checks are shared: the cooling program refuses the same profile (or
    // duration) with the same line. Its dt is in seconds, so the step cases
    // belong to its own tests.
    for (const RefusalCase& c : refusalCases) {
        if (!c.sharedWithCooling)
            continue;
        PassFiles files;
        files.write("param.txt", parameterText(c.parameterExtra));
        files.write("profil.txt", c.profile);
        const RunResult run = files.runFroidBounded({c.d, "1"});
        EXPECT_EQ(run.status, 255) << c.name;
        const std::string last = "\n" + c.message + "\n";
        ASSERT_GE(run.out.size(), last.size()) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << c.name << "\n" << run.out;
        EXPECT_FALSE(files.hasResults()) << c.name;
        EXPECT_FALSE(files.hasLock()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Singular systems.

TEST(PassSchemeSingularSystem, ExactlyZeroPivotLeavesTheSolutionAsItWas)
{
    Eigen::MatrixXd zeroRow(3, 3);
    zeroRow << 2, 1, 0, 0, 0, 0, 1, 3, 4;
    Eigen::MatrixXd zeroColumn(3, 3);
    zeroColumn << 2, 0, 1, 1, 0, 5, 3, 0, 4;
    Eigen::MatrixXd rankOne(3, 3);  // powers of two: the elimination is exact
    rankOne << 1, 2, 4, 2, 4, 8, 4, 8, 16;
    const Eigen::MatrixXd all = Eigen::MatrixXd::Zero(3, 3);
    const Eigen::VectorXd b = Eigen::Vector3d(1, 2, 3);
    const Eigen::VectorXd previous = Eigen::Vector3d(7, -3, 0.5);
    const Eigen::MatrixXd* matrices[] = {&zeroRow, &zeroColumn, &rankOne, &all};
    for (const Eigen::MatrixXd* A : matrices) {
        Eigen::VectorXd x = previous;
        solveDense(*A, b, x);
        EXPECT_EQ(x, previous) << *A;
    }
}

TEST(PassSchemeSingularSystem, TinyPivotIsNotZero)
{
    // Only an exact zero counts: pivots of 1e-300 beside 1 are solved.
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(3, 3);
    A(0, 0) = 1;
    A(1, 1) = 1e-300;
    A(2, 2) = 1e-200;
    const Eigen::VectorXd b = Eigen::Vector3d(2, 3e-300, -4e-200);
    Eigen::VectorXd x = Eigen::Vector3d(7, 7, 7);
    solveDense(A, b, x);
    EXPECT_DOUBLE_EQ(x[0], 2);
    EXPECT_DOUBLE_EQ(x[1], 3);
    EXPECT_DOUBLE_EQ(x[2], -4);
}

TEST(PassSchemeSingularSystem, PassTakesTheSolutionThePreviousStepLeft)
{
    // m = -1 with a zero first spacing makes the axis row exactly zero. The
    // step keeps x as it stood and T takes it; the kinematics still advance.
    ThermalParameters params = passDefaults();
    params.dt = 1.0;
    const RadialProfile initial = makeProfile({0.005, 0.005, 0.01, 0.02}, {1000});
    const PassGeometry g = passGeometry(500, 400, 25, 20, -1, 2e-3);
    const Eigen::VectorXd previous = Eigen::Vector4d(990, 980, 970, 960);
    const SchemeRun run = runScheme(params, g, constantStressLaw(100), initial, &previous);
    ASSERT_EQ(run.stepLines.size(), 2u);
    EXPECT_EQ(run.profile.T, previous);
    EXPECT_EQ(run.stepLines[1], stepLine(2e-3, 960, 990));
    EXPECT_NEAR(run.profile.r[3], run.kinematics.R1, 1e-15);
    EXPECT_GT(run.profile.epsilon[0], 0.0);
}

}  // namespace
