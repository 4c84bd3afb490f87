// The rolling pass scheme: quantities derived from the parameter file, the
// time steps and their log lines, the balance of each row after a step, the
// tool contact, the keys the pass ignores, uniform adiabatic heating, and a
// singular step.

#include "kinematics.h"
#include "parameters.h"
#include "pass_scheme.h"
#include "profile.h"
#include "rheology.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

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
// params), kinematics from the radii as read, the section's storage (x as the
// section holds it).
SchemeRun runScheme(ThermalParameters params, const PassGeometry& g, const RheologyLaw& law, Section section)
{
    SchemeRun run;
    run.constants = derivePassQuantities(params);
    run.kinematics = preparePassKinematics(g, section.profile);
    run.out = captureStdout([&] {
        RollingPassScheme(params, run.constants, g, law, run.kinematics, section.profile, section.storage);
    });
    run.profile = section.profile;

    const std::string header = passSchemeHeader();
    EXPECT_EQ(run.out.substr(0, header.size()), header);
    std::istringstream lines(run.out.size() > header.size() ? run.out.substr(header.size()) : "");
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

struct QuantityCase {
    double lambda, rho, C, dtMs, effusiv;
    double alpha, dtSeconds, kContact;
};

TEST(PassSchemeQuantities, ValuesWhoseResultsAreKnownAndOnlyTheStepChangesInTheRecord)
{
    const QuantityCase cases[] = {
        // Defaults: alpha = 35.5 / 6107300; e_bar = sqrt(35.5 * 7850 * 778)
        // = 14724.44056662256, so k = 13000 / 27724.44056662256, a little
        // under one half (worked to 40 digits outside the code).
        {35.5, 7850, 778, 0.1, 13000, 5.812715930116418e-06, 1e-4, 0.4689003541391813},
        // Below, e_bar = sqrt(lambda rho C) is a whole number.
        {1, 1, 1, 1, 1, 1.0, 1e-3, 0.5},             // e_bar = 1 = effusiv
        {4, 1, 1, 2.5, 2, 4.0, 2.5e-3, 0.5},         // e_bar = 2
        {2, 3, 6, 1000, 3, 2.0 / 18, 1.0, 1.0 / 3},  // e_bar = 6
        {25, 1e4, 400, 10, 3e4, 6.25e-6, 0.01, 0.75},   // e_bar = 1e4
        {2, 3, 6, 0.1, 0, 2.0 / 18, 1e-4, 0.0},         // no tool effusivity: no contact
        {2, 3, 6, -3, 30, 2.0 / 18, -3e-3, 30.0 / 36},  // divided whatever its sign
    };
    for (const QuantityCase& q : cases) {
        ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
        params.lambda = q.lambda;
        params.rho = q.rho;
        params.C = q.C;
        params.dt = q.dtMs;
        params.effusiv = q.effusiv;
        const ThermalParameters before = params;
        const PassConstants c = derivePassQuantities(params);
        EXPECT_DOUBLE_EQ(c.alpha, q.alpha) << q.lambda << " " << q.rho << " " << q.C;
        EXPECT_DOUBLE_EQ(params.dt, q.dtSeconds) << q.dtMs;
        EXPECT_DOUBLE_EQ(c.k_contact, q.kContact) << q.effusiv;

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
}

// ---------------------------------------------------------------------------
// Time steps and their log lines.

// Five unevenly spaced points from the axis to 0.02 m.
const std::vector<double> unevenGrid = {0.0, 0.002, 0.006, 0.012, 0.02};

struct StepCase {
    const char* name;
    double dtMs;
    double d;
    std::vector<double> times;  // end of each step, before a floored extra step
    int extraSteps;             // 1 when the steps sum to just under d
};

std::vector<double> evenTimes(double step, int count)
{
    std::vector<double> t;
    for (int k = 1; k <= count; ++k)
        t.push_back(k * step);
    return t;
}

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassSchemeSteps : public testing::TestWithParam<StepCase> {};

TEST_P(PassSchemeSteps, OneLinePerStepEndingAtTheDuration)
{
    const StepCase& c = GetParam();
    // At T_tool with no flow stress every temperature stays T_tool, so each
    // line is known in full.
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.dt = c.dtMs;
    const double Ttool = params.T_tool;
    const PassGeometry g = passGeometry(500, 400, 25, 20, 1, c.d);
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeSection(unevenGrid, {Ttool}));

    // When the sum of the steps falls short of d, one floored step of 1e-12 s
    // follows with a line of its own, showing the same time.
    const size_t expected = c.times.size();
    ASSERT_EQ(run.stepLines.size(), expected + c.extraSteps);
    for (size_t k = 0; k < expected; ++k)
        EXPECT_EQ(run.stepLines[k], stepLine(c.times[k], Ttool, Ttool)) << "step " << k + 1;
    char dText[20];
    std::snprintf(dText, sizeof dText, "%10.2e", c.d);
    EXPECT_EQ(timeField(run.stepLines.back()), dText);
    if (c.extraSteps == 1) {
        EXPECT_EQ(run.stepLines.back(), run.stepLines[expected - 1]);
    }

    // The axis gains stepDt * ln(S0/S1)/d per step: its strain is the sum of
    // the steps times the rate. The sum ends at d, or 1e-12 s beyond it after
    // a floored step; 1e-14 s covers the rounding of the strain's running sum.
    const double axisRate = std::log(500.0 / 400.0) / c.d;
    const double sumOfSteps = run.profile.epsilon[0] / axisRate;
    EXPECT_NEAR(sumOfSteps, c.d + c.extraSteps * 1e-12, 1e-14);
}

// A step that would pass d is cut to d - t, and t + (d - t) is exactly d
// (d - t is exact for t within a factor two of d): such a pass has no extra
// step. An extra step comes only when the uncut steps sum to just under d.
INSTANTIATE_TEST_SUITE_P(
    Durations, PassSchemeSteps,
    testing::Values(
        // The running sum of 1e-4 overshoots: step 500 is cut and ends on d.
        StepCase{"DefaultStepFiftyMilliseconds", 0.1, 0.05, evenTimes(1e-4, 500), 0},
        StepCase{"DurationShorterThanTheStep", 0.1, 5e-5, {5e-5}, 0},
        StepCase{"LastStepCut", 1.0, 2.5e-3, {1e-3, 2e-3, 2.5e-3}, 0},
        // Five steps of 0.02 s sum to 0.1 exactly.
        StepCase{"StepOfSeveralMilliseconds", 20.0, 0.1, evenTimes(0.02, 5), 0},
        // Ten steps of 0.1 s add up to 0.9999999999999999 s.
        StepCase{"SumShortOfTheDurationAddsAFlooredStep", 100.0, 1.0, evenTimes(0.1, 10), 1},
        // A remainder of 0.5 ns is above the floor: stepped as it is.
        StepCase{"RemainderAboveTheFloorKept", 1.0, 1.0000005e-3, {1e-3, 1.0000005e-3}, 0},
        // Below the floor every step is 1e-12 s long; three reach 3e-12 exactly.
        StepCase{"StepBelowTheFloor", 5e-10, 3e-12, evenTimes(1e-12, 3), 0}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(PassSchemeDuration, ShorterThanTheStepIsOneStepOfLengthD)
{
    // The whole pass is one step of d: the strains reach exactly d * epsdot.
    const double d = 3e-5;
    const PassGeometry g = passGeometry(500, 400, 25, 16, 1, d);
    const Section initial = makeSection(unevenGrid, {1000}, {0.1, 0.2, 0.3, 0.4, 0.5});
    const SchemeRun run = runScheme(defaultParameters(ParameterKeys::RollingPass), g, constantStressLaw(100), initial);
    ASSERT_EQ(run.stepLines.size(), 1u);
    EXPECT_EQ(timeField(run.stepLines[0]), "  3.00e-05");
    for (int i = 0; i <= initial.profile.n; ++i) {
        const double gained = run.profile.epsilon[i] - initial.profile.epsilon[i];
        const double expected = d * run.kinematics.epsdot[i];
        EXPECT_NEAR(gained, expected, 1e-15) << i;
    }
    // One step that reaches d puts the surface at the final radius.
    EXPECT_NEAR(run.profile.r[initial.profile.n], run.kinematics.R1, 1e-15);
}

TEST(PassSchemeDuration, NoStepWithoutPositiveDuration)
{
    const Section initial = makeSection(unevenGrid, {1100, 1090, 1050, 980, 900}, {0.1, 0.2, 0.3, 0.4, 0.5});
    const RadialProfile& p = initial.profile;
    for (double d : {0.0, -0.05, -inf, nan}) {
        const PassGeometry g = passGeometry(500, 400, 25, 20, 1, d);
        const SchemeRun run =
            runScheme(defaultParameters(ParameterKeys::RollingPass), g, temperatureDependentLaw(), initial);
        EXPECT_EQ(run.out, passSchemeHeader()) << "d = " << d;
        for (int i = 0; i <= p.n; ++i) {
            EXPECT_EQ(run.profile.T[i], p.T[i]) << "d = " << d << ", point " << i;
            EXPECT_EQ(run.profile.epsilon[i], p.epsilon[i]) << "d = " << d << ", point " << i;
            EXPECT_EQ(run.profile.r[i], p.r[i]) << "d = " << d << ", point " << i;
        }
    }
}

TEST(PassSchemeDuration, LineShowsTimeInExponentNotationAndTwoDecimalTemperatures)
{
    // Cold tool, no source: the surface cools and the line shows the new
    // extremes of the step, three fields of ten characters.
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.dt = 2.0;  // ms
    const PassGeometry g = passGeometry(500, 400, 25, 20, 1, 0.004);
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeSection(unevenGrid, {1000}));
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
// Balance of every row after one step.
//
// Backward Euler of rho C dT/dt = lambda (T'' + (m/r) T') + sigma epsdot, with
// D = alpha stepDt, x the end-of-step and T the start-of-step temperatures:
//   axis (mirror point x[-1] = x[1], (m/r) T' -> m T''):
//     (x0 - T0)/D = 2 (1 + m) (x1 - x0)/dr1^2 + sigma0 epsdot0/lambda
//   interior, non-uniform centred differences on the spacings as read:
//     (xi - Ti)/D = 2/(dri + dri+1) ((xi+1 - xi)/dri+1 - (xi - xi-1)/dri)
//                   + (m/ri) (xi+1 - xi-1)/(dri + dri+1) + sigmai epsdoti/lambda
//   surface, no storage and no source:
//     lambda (xn - xn-1)/drn = -h_tool k_contact (xn - T_tool)
// sigma is taken at the strain and temperature of the step start.

// Closed forms of the laws below, in Pa, at a strain and a temperature (degC).
double constant150(double, double)
{
    return 150e6;
}
double hardening200(double strain, double)
{
    return 200e6 * strain;
}
double softeningRootT(double, double T)
{
    return 120e6 * std::exp(-0.002 * T) * std::sqrt(T);
}

RheologyLaw hardeningLaw()  // 1e6 c1 e^c2, c2 = 1
{
    RheologyLaw law = constantStressLaw(200);
    law.coefficients[1] = 1;
    return law;
}

RheologyLaw softeningRootTLaw()  // 1e6 c1 exp(c2 T) T^c10: NaN below 0 degC
{
    RheologyLaw law;
    law.kind = 1;
    law.loaded = 1;
    law.count = 11;
    law.coefficients = {120, -0.002, 0, 0, 0, 0, 0, 0, 0, 0.5, 5};
    return law;
}

struct BalanceCase {
    const char* name;
    std::vector<double> radii, temperatures, strains;
    double m;
    RheologyLaw law;
    double (*stress)(double strain, double T);
    double effusiv;   // with e_bar = 1e4
    double kContact;  // effusiv / (1e4 + effusiv), exact
};

const BalanceCase balanceCases[] = {
    // n = 1: the axis row and the surface row only. The surface at -50 degC
    // would make the law NaN if it were evaluated there.
    {"PairAxisAndSurface", {0.0, 0.01}, {1000, -50}, {0.2, 0.3}, 0.5, softeningRootTLaw(), softeningRootT, 1e4, 0.5},
    {"UnevenCylinderStrainHardening", unevenGrid, {1100, 1096, 1064, 1000, 900}, {0.1, 0.2, 0.3, 0.4, 0.5}, 1,
     hardeningLaw(), hardening200, 3e4, 0.75},
    {"OffAxisSphereLikeTemperatureLaw", {0.002, 0.005, 0.006, 0.01, 0.02}, {1150, 1120, 1110, 1000, -50},
     {0.3, 0.3, 0.2, 0.2, 0.1}, 2, softeningRootTLaw(), softeningRootT, 1e4, 0.5},
    {"PlaneSlabConstantStress", {0.0, 0.001, 0.004, 0.009, 0.016, 0.02}, {900, 905, 930, 950, 940, 700},
     std::vector<double>(6, 0.0), 0, constantStressLaw(150), constant150, 1e4, 0.5},
};

void PrintTo(const BalanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassSchemeRowBalance : public testing::TestWithParam<BalanceCase> {};

TEST_P(PassSchemeRowBalance, OneStepSatisfiesTheHeatBalanceOfEveryPoint)
{
    const BalanceCase& c = GetParam();
    // lambda rho C = 1e8, so e_bar = 1e4; alpha = 6.25e-6 m2/s; one step of
    // 10 ms: D = 6.25e-8 m2.
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.lambda = 25;
    params.rho = 1e4;
    params.C = 400;
    params.effusiv = c.effusiv;
    params.h_tool = 4000;
    params.T_tool = 100;
    params.dt = 10.0;  // ms
    const double lambda = 25, D = 6.25e-6 * 0.01, hk = 4000 * c.kContact, Ttool = 100;

    const Section initial = makeSection(c.radii, c.temperatures, c.strains);
    const RadialProfile& p = initial.profile;
    const SchemeRun run = runScheme(params, passGeometry(400, 300, 20, 16, c.m, 0.01), c.law, initial);
    ASSERT_EQ(run.stepLines.size(), 1u);
    const Eigen::VectorXd& x = run.profile.T;
    const Eigen::VectorXd& epsdot = run.kinematics.epsdot;
    const Eigen::VectorXd& T = p.T;
    const std::vector<double>& r = c.radii;
    const int n = p.n;
    auto dr = [&](int i) { return r[i] - r[i - 1]; };
    auto source = [&](int i) { return c.stress(c.strains[i], c.temperatures[i]) * epsdot[i] / lambda; };

    // x carries the rounding of a solve whose largest terms are T/D (about
    // 2e10 K/m2 here); 1e-13 of it is some 500 ulps, while the terms that
    // balance are 1e7 K/m2 and more.
    const double Tmax = T.cwiseAbs().maxCoeff();
    const double tolerance = 1e-13 * Tmax / D;
    ASSERT_TRUE(x.allFinite()) << x.transpose();

    const double axisLeft = (x[0] - T[0]) / D;
    const double axisRight = 2 * (1 + c.m) * (x[1] - x[0]) / (dr(1) * dr(1)) + source(0);
    EXPECT_NEAR(axisLeft, axisRight, tolerance) << "axis";
    for (int i = 1; i < n; ++i) {
        const double span = dr(i) + dr(i + 1);
        const double left = (x[i] - T[i]) / D;
        const double right = 2 / span * ((x[i + 1] - x[i]) / dr(i + 1) - (x[i] - x[i - 1]) / dr(i))
                             + c.m / r[i] * (x[i + 1] - x[i - 1]) / span + source(i);
        EXPECT_NEAR(left, right, tolerance) << "point " << i;
    }
    // The surface row's scale is lambda/dr[n] times a temperature.
    const double surfaceLeft = lambda * (x[n] - x[n - 1]) / dr(n);
    const double surfaceRight = -hk * (x[n] - Ttool);
    EXPECT_NEAR(surfaceLeft, surfaceRight, 1e-12 * (lambda / dr(n) + hk) * Tmax) << "surface";
    // The tool contact is really at work: a flux of some 1e6 W/m2.
    EXPECT_GT(std::fabs(surfaceRight), 1e5);
}

INSTANTIATE_TEST_SUITE_P(Grids, PassSchemeRowBalance, testing::ValuesIn(balanceCases),
                         [](const testing::TestParamInfo<BalanceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Tool contact.

struct ToolTemperatureCase {
    const char* name;
    std::vector<double> radii;
    double m;
    double dtMs;
    double d;
};

void PrintTo(const ToolTemperatureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassSchemeAtToolTemperature : public testing::TestWithParam<ToolTemperatureCase> {};

TEST_P(PassSchemeAtToolTemperature, StaysAtToolTemperatureInEveryStep)
{
    // A uniform field at T_tool solves every row exactly when there is no
    // source: the conduction coefficients of a row add up to zero, and the
    // surface exchange vanishes. Only rounding remains.
    const ToolTemperatureCase& c = GetParam();
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.T_tool = 123.456;
    params.dt = c.dtMs;
    const PassGeometry g = passGeometry(1256.637, 1005.31, 40, 34, c.m, c.d);  // the radii shrink
    const SchemeRun run = runScheme(params, g, constantStressLaw(0), makeSection(c.radii, {123.456}));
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

void PrintTo(const InsulationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassSchemeInsulatedSurface : public testing::TestWithParam<InsulationCase> {};

TEST_P(PassSchemeInsulatedSurface, SurfaceFollowsItsNeighbourAfterEveryStep)
{
    // Without contact the surface row reads T[n] = T[n-1]. Checked at the end
    // of passes of one, two and seven steps; relative rounding of the solve.
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.h_tool = GetParam().h_tool;
    params.effusiv = GetParam().effusiv;
    params.T_tool = 20;
    params.dt = 1.0;
    const Section initial = makeSection(unevenGrid, {1100, 1096, 1064, 1000, 900});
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

// ---------------------------------------------------------------------------
// Keys the pass reads and does not use.

TEST(PassSchemeIgnoredParameters, BetaEmissivityConvectionAmbientAndTemperatureStepChangeNothing)
{
    // The pass has neither convection nor radiation: these five keys change no
    // temperature and no line.
    // beta is not applied to the heat of plastic work: all of it enters the source, on purpose.
    const RheologyLaw law = temperatureDependentLaw();
    const Section initial =
        makeSection({0.0, 0.004, 0.009, 0.015, 0.02}, {1120, 1115, 1100, 1060, 980}, {0.1, 0.1, 0.12, 0.15, 0.2});
    const PassGeometry g = passGeometry(1256.637, 1005.31, 40, 34, 1, 0.002);

    auto withKeys = [](double beta, double epsilon, double h, double T_ext, double dK) {
        ThermalParameters p = defaultParameters(ParameterKeys::RollingPass);
        p.beta = beta;
        p.epsilon = epsilon;
        p.h = h;
        p.T_ext = T_ext;
        p.dK = dK;
        return p;
    };
    const SchemeRun a = runScheme(withKeys(0.95, 0.8, 15, 25, 1), g, law, initial);
    const SchemeRun b = runScheme(withKeys(0.1, 0.05, 900, 1200, 7.5), g, law, initial);
    ASSERT_EQ(a.stepLines.size(), 20u);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.profile.T, b.profile.T);
    EXPECT_EQ(a.profile.epsilon, b.profile.epsilon);
    EXPECT_EQ(a.profile.r, b.profile.r);

    // A tool key does change the result: the comparison is not blind.
    ThermalParameters hotTool = withKeys(0.95, 0.8, 15, 25, 1);
    hotTool.T_tool = 600;
    const SchemeRun c = runScheme(hotTool, g, law, initial);
    EXPECT_NE(a.profile.T, c.profile.T);
    EXPECT_NE(a.out, c.out);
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

// None of these passes ends with a floored step: their steps sum to d.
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

void PrintTo(const AdiabaticCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassSchemeAdiabaticHeating : public testing::TestWithParam<AdiabaticCase> {};

TEST_P(PassSchemeAdiabaticHeating, EveryPointRisesBySigmaTimesStrainOverRhoC)
{
    const AdiabaticCase& c = GetParam();
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.h_tool = 0;
    params.dt = c.dtMs;
    const std::vector<double> strains(c.radii.size(), c.strain0);
    const Section initial = makeSection(c.radii, {c.T0}, strains);
    const SchemeRun run = runScheme(params, passGeometry(c.S0, c.S1, c.h0, c.h1, c.m, c.d),
                                    constantStressLaw(c.c1), initial);
    const double rise = adiabaticRise(c, params);
    const double strain = std::log(c.S0 / c.S1);
    ASSERT_GT(rise, 1.0);
    // Rounding of up to 500 solves (1e-9 K) and of the running strain sum.
    for (int i = 0; i <= initial.profile.n; ++i) {
        EXPECT_NEAR(run.profile.T[i], c.T0 + rise, 1e-9) << "point " << i;
        EXPECT_NEAR(run.profile.epsilon[i], c.strain0 + strain, 1e-13) << "point " << i;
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
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.h_tool = 0;
    params.dt = 1.0;  // ms
    const int N = 10;
    const double d = N * 1e-3;
    const double e0 = 0.3;
    const Section initial = makeSection(unevenGrid, {950}, std::vector<double>(5, e0));
    const SchemeRun run = runScheme(params, passGeometry(1200, 800, 30, 20, 1, d), hardeningLaw(), initial);
    ASSERT_EQ(run.stepLines.size(), static_cast<size_t>(N));
    const double L = std::log(1.5);
    const double rise = 1e6 * 200 * (e0 * L + L * L * (1 - 1.0 / N) / 2) / (params.rho * params.C);
    // Rounding of ten solves and of the strain sum: 1e-9 K.
    for (int i = 0; i <= initial.profile.n; ++i)
        EXPECT_NEAR(run.profile.T[i], 950 + rise, 1e-9) << "point " << i;
}

// ---------------------------------------------------------------------------
// Singular systems.

TEST(PassSchemeSingularSystem, PassTakesTheSolutionThePreviousStepLeft)
{
    // m = -1 with a zero first spacing makes the axis row exactly zero. The
    // step keeps x as it stood and T takes it; the kinematics still advance.
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.dt = 1.0;
    Section initial = makeSection({0.005, 0.005, 0.01, 0.02}, {1000});
    const Eigen::VectorXd previous = Eigen::Vector4d(990, 980, 970, 960);
    initial.storage.x = previous;
    const PassGeometry g = passGeometry(500, 400, 25, 20, -1, 2e-3);
    const SchemeRun run = runScheme(params, g, constantStressLaw(100), initial);
    ASSERT_EQ(run.stepLines.size(), 2u);
    EXPECT_EQ(run.profile.T, previous);
    EXPECT_EQ(run.stepLines[1], stepLine(2e-3, 960, 990));
    EXPECT_NEAR(run.profile.r[3], run.kinematics.R1, 1e-15);
    EXPECT_GT(run.profile.epsilon[0], 0.0);
}

}  // namespace
