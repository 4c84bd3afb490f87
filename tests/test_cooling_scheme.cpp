// Radial cooling scheme of OstrelFroid: its derived constants, its time loop
// and step lines, the solves of a step, and the equations a step satisfies.

#include "cooling_scheme.h"
#include "parameters.h"
#include "profile.h"
#include "time_loop.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const std::string notConverged = "Le schema numerique implicite n'a pas converge";

struct StepLine {
    std::string time;  // time column as printed
    int iter;
    double Tmin, Tmax;
    bool afterMessage;  // the non-convergence message stood right before it
};

// Splits the scheme's output into its step lines. The header's lines are
// skipped unread: its text belongs to the tests that compare whole outputs.
// Every later line must be a step line or the non-convergence message.
std::vector<StepLine> parseSteps(const std::string& output)
{
    std::vector<StepLine> steps;
    const std::string header = coolingSchemeHeader();
    size_t pos = 0;
    for (long k = std::count(header.begin(), header.end(), '\n'); k > 0; --k) {
        pos = output.find('\n', pos);
        if (pos == std::string::npos) {
            ADD_FAILURE() << "output shorter than the scheme header:\n" << output;
            return steps;
        }
        ++pos;
    }
    bool pending = false;
    while (pos < output.size()) {
        const size_t end = output.find('\n', pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line has no line end: " << output.substr(pos);
            break;
        }
        const std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        if (line == notConverged) {
            EXPECT_FALSE(pending) << "message twice without a step line";
            pending = true;
            continue;
        }
        double t = 0, tmin = 0, tmax = 0;
        int iter = 0;
        if (line.size() < 10 || std::sscanf(line.c_str(), "%lf %d %lf %lf", &t, &iter, &tmin, &tmax) != 4) {
            ADD_FAILURE() << "unexpected line: \"" << line << "\"";
            continue;
        }
        std::string time = line.substr(0, 10);
        time.erase(0, time.find_first_not_of(' '));
        steps.push_back({time, iter, tmin, tmax, pending});
        pending = false;
    }
    EXPECT_FALSE(pending) << "message not followed by a step line";
    return steps;
}

std::vector<std::string> timeColumn(const std::vector<StepLine>& steps)
{
    std::vector<std::string> times;
    for (const StepLine& s : steps)
        times.push_back(s.time);
    return times;
}

std::vector<int> iterColumn(const std::vector<StepLine>& steps)
{
    std::vector<int> iters;
    for (const StepLine& s : steps)
        iters.push_back(s.iter);
    return iters;
}

// ------------------------------------------------------------ derived values

struct ConstantsCase {
    double lambda, rho, C, epsilon;
    double alpha;                 // m2/s
    double radiationCoefficient;  // 1/(m.K3)
};

// Values chosen so that both constants are worked by hand. h, T_ext, dt, beta
// and dK are NaN: any of them entering a constant would make it NaN.
TEST(CoolingConstants, Table)
{
    const ConstantsCase cases[] = {
        // 40 / (8000 * 500) = 1e-5;  5.67e-8 * 0.5 / 40 = 2.835e-8 / 40 = 7.0875e-10
        {40.0, 8000.0, 500.0, 0.5, 1e-5, 7.0875e-10},
        // 28.35 / (7000 * 405) = 28.35 / 2.835e6 = 1e-5;  2.835e-8 / 28.35 = 1e-9
        {28.35, 7000.0, 405.0, 0.5, 1e-5, 1e-9},
        // 20 / (1000 * 2000) = 1e-5: rho and C enter as their product only
        {20.0, 1000.0, 2000.0, 0.5, 1e-5, 1.4175e-9},
        // 45 / (7500 * 600) = 1e-5;  5.67e-8 * 0.8 / 45 = 4.536e-8 / 45 = 1.008e-9
        {45.0, 7500.0, 600.0, 0.8, 1e-5, 1.008e-9},
        // no emissivity, no radiation; 30 / (6000 * 1000) = 5e-6
        {30.0, 6000.0, 1000.0, 0.0, 5e-6, 0.0},
    };
    for (const ConstantsCase& c : cases) {
        SCOPED_TRACE("lambda = " + std::to_string(c.lambda));
        ThermalParameters p = defaultParameters(ParameterKeys::Interpass);
        p.lambda = c.lambda;
        p.rho = c.rho;
        p.C = c.C;
        p.epsilon = c.epsilon;
        p.h = nan;
        p.T_ext = nan;
        p.dt = nan;
        p.beta = nan;
        p.dK = nan;
        const CoolingConstants k = deriveCoolingConstants(p);
        EXPECT_NEAR(k.alpha, c.alpha, 1e-14 * c.alpha);
        EXPECT_NEAR(k.radiationCoefficient, c.radiationCoefficient, 1e-14 * c.radiationCoefficient);
    }
}

// ------------------------------------------------------- time loop, console

struct StepTimesCase {
    const char* what;
    double interpassTime, dt;
    std::vector<std::string> times;
};

TEST(CoolingTimeLoop, StepTimesTable)
{
    const StepTimesCase cases[] = {
        {"single cut step", 0.05, 0.1, {"0.05"}},
        {"last step cut", 0.25, 0.1, {"0.10", "0.20", "0.25"}},
        // Ten sums of 0.1 fall just short of 1: one more step of 1e-12 s.
        {"sum short of the end", 1.0, 0.1,
         {"0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90", "1.00", "1.00"}},
        // Quarters add exactly: no extra step.
        {"exact sums", 1.0, 0.25, {"0.25", "0.50", "0.75", "1.00"}},
        {"step longer than the time", 0.3, 5.0, {"0.30"}},
    };
    for (const StepTimesCase& c : cases) {
        SCOPED_TRACE(c.what);
        Section s = makeSection({0.0, 0.01, 0.02}, {1000.0});
        ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
        params.dt = c.dt;
        EXPECT_EQ(timeColumn(parseSteps(coolSection(s, params, c.interpassTime, 1.0))), c.times);
    }
}

TEST(CoolingTimeLoop, NoStepUnlessTimeIsPositive)
{
    for (double time : {0.0, -0.0, -3.5, -inf, nan}) {
        SCOPED_TRACE(time);
        Section s = makeSection({0.0, 0.004, 0.011, 0.02}, {1180.0, 1150.5, 1100.25, 990.0});
        const Eigen::VectorXd before = s.profile.T;
        EXPECT_EQ(coolSection(s, defaultParameters(ParameterKeys::Interpass), time, 1.0), coolingSchemeHeader());
        EXPECT_EQ(s.profile.T, before);
    }
}

// 5e-12 s in steps floored to 1e-12 s: the running sums 1e-12, 2e-12, ...
// land on 5e-12 exactly in double precision, so five steps, each logged at
// 0.00 s, and the same temperatures as steps of exactly 1e-12 s.
TEST(CoolingTimeLoop, StepBelowFloorIsSteppedAsFloor)
{
    const double end = 5e-12;
    Section reference = makeSection({0.0, 0.01, 0.02}, {1200.0, 1100.0, 900.0});
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.dt = minTimeStep;
    EXPECT_EQ(parseSteps(coolSection(reference, params, end, 1.0)).size(), 5u);

    for (double dt : {1e-15, 5e-13}) {
        SCOPED_TRACE(dt);
        Section s = makeSection({0.0, 0.01, 0.02}, {1200.0, 1100.0, 900.0});
        params.dt = dt;
        EXPECT_EQ(timeColumn(parseSteps(coolSection(s, params, end, 1.0))),
                  (std::vector<std::string>{"0.00", "0.00", "0.00", "0.00", "0.00"}));
        EXPECT_EQ(s.profile.T, reference.profile.T);
    }
}

// Without exchange at the surface a uniform profile converges in one solve,
// so every line is known in advance.
TEST(CoolingTimeLoop, StepLinesHaveFixedWidthColumns)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.h = 0.0;
    params.epsilon = 0.0;

    Section hot = makeSection({0.0, 0.01, 0.02}, {1000.0});
    EXPECT_EQ(coolSection(hot, params, 0.25, 1.0), coolingSchemeHeader()
                                                + "      0.10          1    1000.00    1000.00\n"
                                                  "      0.20          1    1000.00    1000.00\n"
                                                  "      0.25          1    1000.00    1000.00\n");

    Section cold = makeSection({0.0, 0.01, 0.02}, {-12.5});
    params.dt = 5000.0;
    EXPECT_EQ(coolSection(cold, params, 12345.5, 1.0), coolingSchemeHeader()
                                                    + "   5000.00          1     -12.50     -12.50\n"
                                                      "  10000.00          1     -12.50     -12.50\n"
                                                      "  12345.50          1     -12.50     -12.50\n");
}

// Tmin and Tmax are those of the new temperatures of the step.
TEST(CoolingTimeLoop, StepLineShowsExtremesOfNewTemperatures)
{
    Section s = makeSection({0.0, 0.003, 0.007, 0.012, 0.02}, {1150.0, 1160.0, 1120.0, 1050.0, 980.0});
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.dt = 0.5;
    const std::vector<StepLine> steps = parseSteps(coolSection(s, params, 0.5, 2.0));
    ASSERT_EQ(steps.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2lf %.2lf", s.profile.T.minCoeff(), s.profile.T.maxCoeff());
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.2lf %.2lf", steps[0].Tmin, steps[0].Tmax);
    EXPECT_STREQ(printed, expected);
    EXPECT_NE(s.profile.T[4], 980.0);
}

// At 0 degC everywhere with T_ext = 0 every solve gives 0 again, and 0 / 0 is
// never converged: each step makes its 51 solves, after the message.
TEST(CoolingTimeLoop, AllZeroProfileNeverConverges)
{
    Section s = makeSection({0.0, 0.01, 0.02}, {0.0});
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.T_ext = 0.0;
    const std::vector<StepLine> steps = parseSteps(coolSection(s, params, 0.25, 1.0));
    EXPECT_EQ(iterColumn(steps), (std::vector<int>{51, 51, 51}));
    for (const StepLine& line : steps) {
        EXPECT_TRUE(line.afterMessage);
        EXPECT_EQ(line.Tmin, 0.0);
        EXPECT_EQ(line.Tmax, 0.0);
    }
    for (int i = 0; i <= s.profile.n; ++i)
        EXPECT_EQ(s.profile.T[i], 0.0);
}

struct SolveCountCase {
    const char* what;
    std::vector<double> radii;
    double T, h, dt, interpassTime;
    std::vector<int> iters;
};

// Without radiation the surface value does not enter the system: the second
// solve repeats the first exactly and passes the test, so a step takes one
// solve when its first solve moves the surface by less than 1e-6 relative,
// two otherwise.
TEST(CoolingTimeLoop, WithoutRadiationOneOrTwoSolvesPerStep)
{
    std::vector<int> longCool(27, 2);
    longCool.insert(longCool.end(), 3, 1);
    const SolveCountCase cases[] = {
        // The first solve of every step moves the surface by 2.4e-3 to 0.12 relative.
        {"strong convection from 1000 degC", {0.0, 0.005, 0.01, 0.015, 0.02}, 1000.0, 1000.0, 0.1, 2.0,
         std::vector<int>(20, 2)},
        // Uniform at the ambient temperature is the exact solution of every step.
        {"at the ambient temperature", {0.0, 0.01, 0.02}, 30.0, 1000.0, 0.1, 0.3, {1, 1, 1}},
        // 50 s steps: the surface's change per step shrinks by about half each
        // step, to 1.4e-6 relative in step 27 and 7.6e-7 in step 28.
        {"long cool towards the ambient", {0.0, 0.01, 0.02}, 1000.0, 1000.0, 50.0, 1500.0, longCool},
    };
    for (const SolveCountCase& c : cases) {
        SCOPED_TRACE(c.what);
        Section s = makeSection(c.radii, {c.T});
        ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
        params.epsilon = 0.0;
        params.h = c.h;
        params.dt = c.dt;
        const std::vector<StepLine> steps = parseSteps(coolSection(s, params, c.interpassTime, 1.0));
        EXPECT_EQ(iterColumn(steps), c.iters);
        for (const StepLine& line : steps)
            EXPECT_FALSE(line.afterMessage);
    }
}

// With radiation each solve takes the radiation term at the previous surface
// value; the surface's change shrinks by a factor q = 4 (stefanBoltzmann
// epsilon / lambda) dr (s + 273)^3 / (1 + h dr / lambda), about 0.16 here, per
// solve. In the first step (uniform 1200 degC, surface settling at 1140.4
// degC) the quotients of the test are 5.8e-2, 1.0e-2, 1.6e-3, 2.6e-4, 4.2e-5,
// 6.6e-6, 1.06e-6, 1.7e-7: eight solves. In the next steps they start at
// 4.5e-4 and pass 1e-6 at the fifth (1.8e-6, then 2.9e-7). A tolerance of
// 1e-5 would stop after 6, 4, 4 solves, one of 1e-7 after 9, 6, 6.
TEST(CoolingTimeLoop, RadiationSolveCountsPerStep)
{
    Section s = makeSection({0.0, 0.01, 0.02}, {1200.0});
    const std::vector<StepLine> steps = parseSteps(coolSection(s, defaultParameters(ParameterKeys::Interpass), 0.3, 1.0));
    EXPECT_EQ(iterColumn(steps), (std::vector<int>{8, 5, 5}));
    for (const StepLine& line : steps)
        EXPECT_FALSE(line.afterMessage);
}

// Insulated surface, no radiation: a uniform profile is an exact solution of
// the discrete system, on any grid and for any m. Only the rounding of each
// dense solve (a few ulps of a well-conditioned, diagonally dominant system)
// can move it; 1e-10 relative after 20 steps is far above that and far below
// the change of one real cooling step (about 1e-3 relative here).
TEST(CoolingTimeLoop, InsulatedUniformProfileStaysUniform)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.h = 0.0;
    params.epsilon = 0.0;
    for (double m : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(m);
        Section s = makeSection({0.0, 0.002, 0.005, 0.0065, 0.01, 0.0142, 0.02}, {1234.5});
        const std::vector<StepLine> steps = parseSteps(coolSection(s, params, 2.0, m));
        EXPECT_EQ(iterColumn(steps), std::vector<int>(20, 1));
        for (int i = 0; i <= s.profile.n; ++i)
            EXPECT_NEAR(s.profile.T[i], 1234.5, 1e-10 * 1234.5) << "point " << i;
    }
}

// Insulated surface: the surface row reads x[n] = x[n-1], to rounding.
TEST(CoolingTimeLoop, InsulatedSurfaceFollowsLastInteriorPoint)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.h = 0.0;
    params.epsilon = 0.0;
    Section s = makeSection({0.0, 0.004, 0.009, 0.015, 0.02}, {1200.0, 1150.0, 1000.0, 800.0, 600.0});
    coolSection(s, params, 0.1, 1.0);
    EXPECT_NEAR(s.profile.T[4], s.profile.T[3], 1e-12 * 1200.0);
    EXPECT_GT(s.profile.T[4], 600.0);  // heat flows in from the core
}

// Odd but kept on purpose: the relative test divides by s with its sign, so a
// step whose surface starts below 0 degC ends after one solve, however far
// that solve moved it.
TEST(CoolingTimeLoop, SurfaceBelowZeroEndsStepAfterFirstSolve)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.h = 500.0;
    params.T_ext = 30.0;

    Section frozen = makeSection({0.0, 0.005, 0.01, 0.015, 0.02}, {-50.0});
    const std::vector<StepLine> cold = parseSteps(coolSection(frozen, params, 0.5, 1.0));
    EXPECT_EQ(iterColumn(cold), (std::vector<int>{1, 1, 1, 1, 1}));
    for (const StepLine& line : cold)
        EXPECT_LT(line.Tmax, 0.0);  // so every step started below 0 degC too
    EXPECT_GT(frozen.profile.T[4], -49.0);  // warmed well beyond the tolerance

    // The same warming from above 0 degC takes three solves (quotients 0.11,
    // 9.2e-5, 8.8e-8).
    Section warm = makeSection({0.0, 0.005, 0.01, 0.015, 0.02}, {50.0});
    params.T_ext = 130.0;
    EXPECT_EQ(iterColumn(parseSteps(coolSection(warm, params, 0.1, 1.0))), (std::vector<int>{3}));
}

TEST(CoolingTimeLoop, BetaAndTemperatureStepChangeNothing)
{
    const std::vector<double> radii{0.0, 0.003, 0.008, 0.014, 0.02};
    const std::vector<double> temperatures{1150.0, 1140.0, 1110.0, 1060.0, 990.0};
    Section reference = makeSection(radii, temperatures);
    const std::string referenceOutput = coolSection(reference, defaultParameters(ParameterKeys::Interpass), 0.5, 1.0);

    const double betas[] = {0.0, 0.95, -3.0, 1e30, nan};
    const double dKs[] = {0.5, 10.0, 0.0, -1.0, nan};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
        params.beta = betas[k];
        params.dK = dKs[k];
        Section s = makeSection(radii, temperatures);
        EXPECT_EQ(coolSection(s, params, 0.5, 1.0), referenceOutput);
        EXPECT_EQ(s.profile.T, reference.profile.T);
    }
}

// Only T changes; A and b keep their storage from one solve to the next.
TEST(CoolingTimeLoop, ChangesOnlyTemperaturesAndKeepsStorage)
{
    Section s = makeSection({0.0, 0.005, 0.01, 0.015, 0.02}, {1100.0, 1090.0, 1070.0, 1040.0, 1000.0},
                            {0.1, 0.2, 0.3, 0.4, 0.5});
    const RadialProfile before = s.profile;
    const double* aData = s.storage.A.data();
    const double* bData = s.storage.b.data();
    coolSection(s, defaultParameters(ParameterKeys::Interpass), 1.0, 1.0);
    EXPECT_EQ(s.storage.A.data(), aData);
    EXPECT_EQ(s.storage.b.data(), bData);
    EXPECT_EQ(s.storage.A.rows(), 5);
    EXPECT_EQ(s.storage.A.cols(), 5);
    EXPECT_EQ(s.profile.n, before.n);
    EXPECT_EQ(s.profile.r, before.r);
    EXPECT_EQ(s.profile.dr, before.dr);
    EXPECT_EQ(s.profile.epsilon, before.epsilon);
    EXPECT_EQ(s.profile.R, before.R);
    EXPECT_NE(s.profile.T, before.T);
    EXPECT_EQ(s.storage.x, s.profile.T);
}

// ------------------------------------------------- the equations of a step

// Two points, no radiation: the step solves the 2 x 2 system written from the
// equations,
//   axis:    (x0 - T0) / D = (1 + m) 2 (x1 - x0) / dr^2
//   surface: lambda (x1 - x0) / dr = -h (x1 - T_ext)
TEST(CoolingTimeLoop, TwoPointSectionSolvesAxisAndSurfaceBalance)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.epsilon = 0.0;
    params.h = 200.0;
    params.dt = 0.5;
    const double m = 1.0, dr = 0.01, T0 = 1100.0, T1 = 1000.0;
    Section s = makeSection({0.0, dr}, {T0, T1});
    const std::vector<StepLine> steps = parseSteps(coolSection(s, params, 0.5, m));
    ASSERT_EQ(steps.size(), 1u);

    const double D = params.lambda / (params.rho * params.C) * 0.5;
    const double k = 2 * (1 + m) * D / (dr * dr);
    const double Bi = params.h * dr / params.lambda;
    // (1 + k) x0 - k x1 = T0;  -x0 + (1 + Bi) x1 = Bi T_ext
    const double a11 = 1 + k, a12 = -k, a21 = -1, a22 = 1 + Bi;
    const double b1 = T0, b2 = Bi * params.T_ext;
    const double det = a11 * a22 - a12 * a21;
    EXPECT_NEAR(s.profile.T[0], (b1 * a22 - a12 * b2) / det, 1e-10 * T0);
    EXPECT_NEAR(s.profile.T[1], (a11 * b2 - a21 * b1) / det, 1e-10 * T0);
}

// One step with radiation: the accepted temperatures satisfy the equations of
// the step, written here from the physics. The axis and interior rows hold to
// rounding; the surface balance holds up to the convergence tolerance, since
// the radiation term was taken at the previous iterate s, with
// |s - x[n]| < 1e-6 s.
TEST(CoolingTimeLoop, OneStepSatisfiesItsEquations)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.h = 50.0;
    params.dt = 0.2;
    const double m = 1.3, sigma = 5.67e-8;
    const std::vector<double> T{1200.0, 1190.0, 1170.0, 1150.0, 1100.0};
    Section s = makeSection({0.0, 0.003, 0.0045, 0.0085, 0.01}, T);
    // Quotients of the test 3.5e-2, 1.0e-3, 3.1e-5, 9.4e-7: four solves.
    EXPECT_EQ(iterColumn(parseSteps(coolSection(s, params, 0.2, m))), (std::vector<int>{4}));

    const RadialProfile& p = s.profile;
    const Eigen::VectorXd& x = p.T;
    const double D = params.lambda / (params.rho * params.C) * 0.2;
    const int n = p.n;

    // Axis, times dr1^2: (x0 - T0) dr1^2 / D = 2 (1 + m) (x1 - x0)
    {
        const double dr1 = p.dr[1];
        const double lhs = (x[0] - T[0]) * dr1 * dr1 / D, rhs = 2 * (1 + m) * (x[1] - x[0]);
        EXPECT_NEAR(lhs, rhs, 1e-10 * std::fabs(x[0]) * dr1 * dr1 / D);
    }
    for (int i = 1; i < n; ++i) {
        const double a = p.dr[i], b = p.dr[i + 1];
        const double d2 = 2 * (a * x[i + 1] - (a + b) * x[i] + b * x[i - 1]) / (a * b * (a + b));
        const double d1 = (x[i + 1] - x[i - 1]) / (a + b);
        const double lhs = (x[i] - T[i]) / D, rhs = d2 + m / p.r[i] * d1;
        EXPECT_NEAR(lhs, rhs, 1e-10 * std::fabs(x[i]) / D) << "row " << i;
    }

    // Surface, times dr / lambda: the balance in degC.
    const double drn = p.dr[n];
    auto surfaceResidual = [&](double kelvin) {
        const double flux = params.lambda * (x[n] - x[n - 1]) / drn + params.h * (x[n] - params.T_ext)
                            + sigma * params.epsilon
                                  * (std::pow(x[n] + kelvin, 4) - std::pow(params.T_ext + kelvin, 4));
        return flux * drn / params.lambda;
    };
    // Change of the radiation term over |s - x[n]| < 1e-6 x[n].
    const double tolerance = sigma * params.epsilon / params.lambda * drn * 4 * std::pow(x[n] + 273, 3)
                             * 1e-6 * std::fabs(x[n]);
    EXPECT_LT(std::fabs(surfaceResidual(273.0)), tolerance);
    // The test tells the kelvin offset 273 from 273.15.
    EXPECT_GT(std::fabs(surfaceResidual(273.15)), 10 * tolerance);
    EXPECT_LT(x[n], x[n - 1]);  // heat leaves through the surface
}

}  // namespace
