// Radial cooling scheme of OstrelFroid: step rule, system rows, dense solve,
// time loop and its console lines, and the inputs the time loop refuses.

#include "cooling_scheme.h"
#include "parameters.h"
#include "profile.h"
#include "time_loop.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const std::string schemeHeader =
    sectionHeader("Resolution du schema thermique") + "     temps       iter       Tmin       Tmax\n";
const std::string notConverged = "Le schema numerique implicite n'a pas converge";

ThermalParameters defaultParameters()
{
    ThermalParameters p;
    setDefaultParameters(p, ParameterKeys::Interpass);
    return p;
}

// A profile as readProfileFile leaves it, with zero-filled storage.
struct Section {
    RadialProfile profile;
    SchemeStorage storage;

    Section(const std::vector<double>& radii, const std::vector<double>& temperatures)
    {
        const int n = static_cast<int>(radii.size()) - 1;
        profile.n = n;
        profile.r = Eigen::Map<const Eigen::VectorXd>(radii.data(), n + 1);
        profile.T = Eigen::Map<const Eigen::VectorXd>(temperatures.data(), n + 1);
        profile.epsilon = Eigen::VectorXd::Zero(n + 1);
        profile.R = std::max(0.0, profile.r.maxCoeff());
        profile.dr = Eigen::VectorXd::Zero(n + 1);
        profile.dr[0] = -1.0;
        for (int i = 1; i <= n; ++i)
            profile.dr[i] = profile.r[i] - profile.r[i - 1];
        storage.A = Eigen::MatrixXd::Zero(n + 1, n + 1);
        storage.b = Eigen::VectorXd::Zero(n + 1);
        storage.x = Eigen::VectorXd::Zero(n + 1);
    }

    Section(const std::vector<double>& radii, double uniformTemperature)
        : Section(radii, std::vector<double>(radii.size(), uniformTemperature))
    {
    }

    // Runs the scheme and returns what it printed.
    std::string cool(const ThermalParameters& params, double interpassTime, double m)
    {
        testing::internal::CaptureStdout();
        RadialCoolingScheme(params, deriveCoolingConstants(params), interpassTime, m, profile, storage);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

struct StepLine {
    std::string time;  // time column as printed
    int iter;
    double Tmin, Tmax;
    bool afterMessage;  // the non-convergence message stood right before it
};

// Splits the scheme's output into its step lines. Every line after the
// header must be a step line or the non-convergence message, and each step
// line must be exactly "%10.2lf %10d %10.2lf %10.2lf".
std::vector<StepLine> parseSteps(const std::string& output)
{
    std::vector<StepLine> steps;
    if (output.compare(0, schemeHeader.size(), schemeHeader) != 0) {
        ADD_FAILURE() << "output does not begin with the scheme header:\n" << output;
        return steps;
    }
    std::string rest = output.substr(schemeHeader.size());
    bool pending = false;
    size_t pos = 0;
    while (pos < rest.size()) {
        const size_t end = rest.find('\n', pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line has no line end: " << rest.substr(pos);
            break;
        }
        const std::string line = rest.substr(pos, end - pos);
        pos = end + 1;
        if (line == notConverged) {
            EXPECT_FALSE(pending) << "message twice without a step line";
            pending = true;
            continue;
        }
        double t = 0, tmin = 0, tmax = 0;
        int iter = 0;
        if (std::sscanf(line.c_str(), "%lf %d %lf %lf", &t, &iter, &tmin, &tmax) != 4) {
            ADD_FAILURE() << "unexpected line: \"" << line << "\"";
            continue;
        }
        char again[128];
        std::snprintf(again, sizeof again, "%10.2lf %10d %10.2lf %10.2lf", t, iter, tmin, tmax);
        EXPECT_EQ(line, again) << "step line not in its fixed-width format";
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

// ---------------------------------------------------------------- step rule

struct ClipCase {
    const char* what;
    double t, dt, end;
    double expected;
};

TEST(ClipTimeStep, Table)
{
    double tenSteps = 0;  // ten steps of 0.1 s sum to just below 1
    for (int k = 0; k < 10; ++k)
        tenSteps += 0.1;
    ASSERT_LT(tenSteps, 1.0);

    const ClipCase cases[] = {
        {"plain step", 0.0, 0.1, 1.0, 0.1},
        {"step ending exactly at the end is not cut", 0.5, 0.5, 1.0, 0.5},
        {"cut to what remains", 0.2, 0.1, 0.25, 0.25 - 0.2},
        {"step longer than the whole time", 0.0, 5.0, 0.3, 0.3},
        {"nothing remains: floored", 0.3, 0.1, 0.3, minTimeStep},
        {"t already past the end: floored", 1.0 + 1e-12, 0.1, 1.0, minTimeStep},
        {"t just short of the end: floored", tenSteps, 0.1, 1.0, minTimeStep},
        {"remainder below the floor", 1.0 - 5e-13, 0.1, 1.0, minTimeStep},
        {"dt below the floor", 0.0, 1e-15, 1.0, minTimeStep},
        {"dt equal to the floor is kept", 0.0, minTimeStep, 1.0, minTimeStep},
        {"zero dt: floored", 0.0, 0.0, 1.0, minTimeStep},
        {"negative dt: floored", 0.0, -0.1, 1.0, minTimeStep},
    };
    EXPECT_EQ(minTimeStep, 1e-12);
    for (const ClipCase& c : cases)
        EXPECT_EQ(clipTimeStep(c.t, c.dt, c.end), c.expected) << c.what;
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
        Section s({0.0, 0.01, 0.02}, 1000.0);
        ThermalParameters params = defaultParameters();
        params.dt = c.dt;
        EXPECT_EQ(timeColumn(parseSteps(s.cool(params, c.interpassTime, 1.0))), c.times);
    }
}

TEST(CoolingTimeLoop, NoStepUnlessTimeIsPositive)
{
    for (double time : {0.0, -0.0, -3.5, -inf, nan}) {
        SCOPED_TRACE(time);
        Section s({0.0, 0.004, 0.011, 0.02}, {1180.0, 1150.5, 1100.25, 990.0});
        const Eigen::VectorXd before = s.profile.T;
        EXPECT_EQ(s.cool(defaultParameters(), time, 1.0), schemeHeader);
        EXPECT_EQ(s.profile.T, before);
    }
}

TEST(CoolingTimeLoop, StepBelowFloorIsSteppedAsFloor)
{
    const double end = 5e-12;
    int floorSteps = 0;  // steps of exactly minTimeStep needed to reach the end
    for (double t = 0; end > t; t += minTimeStep)
        ++floorSteps;

    Section reference({0.0, 0.01, 0.02}, {1200.0, 1100.0, 900.0});
    ThermalParameters params = defaultParameters();
    params.dt = minTimeStep;
    reference.cool(params, end, 1.0);

    for (double dt : {1e-15, 5e-13}) {
        SCOPED_TRACE(dt);
        Section s({0.0, 0.01, 0.02}, {1200.0, 1100.0, 900.0});
        params.dt = dt;
        const std::vector<StepLine> steps = parseSteps(s.cool(params, end, 1.0));
        EXPECT_EQ(static_cast<int>(steps.size()), floorSteps);
        for (const StepLine& line : steps)
            EXPECT_EQ(line.time, "0.00");
        EXPECT_EQ(s.profile.T, reference.profile.T);
    }
}

// Without exchange at the surface a uniform profile converges in one solve,
// so every line is known in advance.
TEST(CoolingTimeLoop, StepLinesHaveFixedWidthColumns)
{
    ThermalParameters params = defaultParameters();
    params.h = 0.0;
    params.epsilon = 0.0;

    Section hot({0.0, 0.01, 0.02}, 1000.0);
    EXPECT_EQ(hot.cool(params, 0.25, 1.0), schemeHeader + "      0.10          1    1000.00    1000.00\n"
                                                          "      0.20          1    1000.00    1000.00\n"
                                                          "      0.25          1    1000.00    1000.00\n");

    Section cold({0.0, 0.01, 0.02}, -12.5);
    params.dt = 5000.0;
    EXPECT_EQ(cold.cool(params, 12345.5, 1.0), schemeHeader + "   5000.00          1     -12.50     -12.50\n"
                                                              "  10000.00          1     -12.50     -12.50\n"
                                                              "  12345.50          1     -12.50     -12.50\n");
}

// Tmin and Tmax are those of the new temperatures of the step.
TEST(CoolingTimeLoop, StepLineShowsExtremesOfNewTemperatures)
{
    Section s({0.0, 0.003, 0.007, 0.012, 0.02}, {1150.0, 1160.0, 1120.0, 1050.0, 980.0});
    ThermalParameters params = defaultParameters();
    params.dt = 0.5;
    const std::vector<StepLine> steps = parseSteps(s.cool(params, 0.5, 2.0));
    ASSERT_EQ(steps.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2lf %.2lf", s.profile.T.minCoeff(), s.profile.T.maxCoeff());
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.2lf %.2lf", steps[0].Tmin, steps[0].Tmax);
    EXPECT_STREQ(printed, expected);
    EXPECT_NE(s.profile.T[4], 980.0);
}

// At 0 degC everywhere with T_ext = 0 every solve gives 0 again, and 0 / 0 is
// never converged.
TEST(CoolingTimeLoop, AllZeroProfileNeverConverges)
{
    Section s({0.0, 0.01, 0.02}, 0.0);
    ThermalParameters params = defaultParameters();
    params.T_ext = 0.0;
    const std::vector<StepLine> steps = parseSteps(s.cool(params, 0.25, 1.0));
    ASSERT_EQ(steps.size(), 3u);
    for (const StepLine& line : steps) {
        EXPECT_TRUE(line.afterMessage);
        EXPECT_EQ(line.iter, maxSolvesPerStep);
        EXPECT_EQ(line.Tmin, 0.0);
        EXPECT_EQ(line.Tmax, 0.0);
    }
    EXPECT_EQ(maxSolvesPerStep, 51);
    for (int i = 0; i <= s.profile.n; ++i)
        EXPECT_EQ(s.profile.T[i], 0.0);
}

// Without radiation the surface value does not enter the system: the second
// solve repeats the first and passes the test.
TEST(CoolingTimeLoop, WithoutRadiationOneOrTwoSolvesPerStep)
{
    Section s({0.0, 0.005, 0.01, 0.015, 0.02}, 1000.0);
    ThermalParameters params = defaultParameters();
    params.epsilon = 0.0;
    params.h = 1000.0;  // strong convection: the first solve moves the surface far
    const std::vector<StepLine> steps = parseSteps(s.cool(params, 2.0, 1.0));
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(steps[0].iter, 2);
    for (const StepLine& line : steps) {
        EXPECT_GE(line.iter, 1);
        EXPECT_LE(line.iter, 2);
        EXPECT_FALSE(line.afterMessage);
    }
}

// Insulated surface, no radiation: a uniform profile is an exact solution of
// the discrete system, on any grid and for any m. Only the rounding of each
// dense solve (a few ulps of a well-conditioned, diagonally dominant system)
// can move it; 1e-10 relative after 20 steps is far above that and far below
// the change of one real cooling step (about 1e-3 relative here).
TEST(CoolingTimeLoop, InsulatedUniformProfileStaysUniform)
{
    ThermalParameters params = defaultParameters();
    params.h = 0.0;
    params.epsilon = 0.0;
    for (double m : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(m);
        Section s({0.0, 0.002, 0.005, 0.0065, 0.01, 0.0142, 0.02}, 1234.5);
        const std::vector<StepLine> steps = parseSteps(s.cool(params, 2.0, m));
        ASSERT_EQ(steps.size(), 20u);
        for (const StepLine& line : steps)
            EXPECT_EQ(line.iter, 1);
        for (int i = 0; i <= s.profile.n; ++i)
            EXPECT_NEAR(s.profile.T[i], 1234.5, 1e-10 * 1234.5) << "point " << i;
    }
}

// Insulated surface: the surface row reads x[n] = x[n-1], to rounding.
TEST(CoolingTimeLoop, InsulatedSurfaceFollowsLastInteriorPoint)
{
    ThermalParameters params = defaultParameters();
    params.h = 0.0;
    params.epsilon = 0.0;
    Section s({0.0, 0.004, 0.009, 0.015, 0.02}, {1200.0, 1150.0, 1000.0, 800.0, 600.0});
    s.cool(params, 0.1, 1.0);
    EXPECT_NEAR(s.profile.T[4], s.profile.T[3], 1e-12 * 1200.0);
    EXPECT_GT(s.profile.T[4], 600.0);  // heat flows in from the core
}

// The quotient of the convergence test keeps the sign of s: a surface below
// 0 degC passes it after one solve however far that solve moved it.
TEST(CoolingTimeLoop, SurfaceBelowZeroEndsStepAfterFirstSolve)
{
    ThermalParameters params = defaultParameters();
    params.h = 500.0;
    params.T_ext = 30.0;

    Section frozen({0.0, 0.005, 0.01, 0.015, 0.02}, -50.0);
    const std::vector<StepLine> cold = parseSteps(frozen.cool(params, 0.5, 1.0));
    ASSERT_EQ(cold.size(), 5u);
    for (const StepLine& line : cold) {
        EXPECT_LT(line.Tmax, 0.0);  // so every step started below 0 degC too
        EXPECT_EQ(line.iter, 1);
    }
    EXPECT_GT(frozen.profile.T[4], -49.0);  // warmed well beyond the tolerance

    // The same warming from above 0 degC needs more than one solve.
    Section warm({0.0, 0.005, 0.01, 0.015, 0.02}, 50.0);
    params.T_ext = 130.0;
    const std::vector<StepLine> hot = parseSteps(warm.cool(params, 0.1, 1.0));
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_GE(hot[0].iter, 2);
}

TEST(CoolingTimeLoop, BetaAndTemperatureStepChangeNothing)
{
    const std::vector<double> radii{0.0, 0.003, 0.008, 0.014, 0.02};
    const std::vector<double> temperatures{1150.0, 1140.0, 1110.0, 1060.0, 990.0};
    Section reference(radii, temperatures);
    const std::string referenceOutput = reference.cool(defaultParameters(), 0.5, 1.0);

    const double betas[] = {0.0, 0.95, -3.0, 1e30, nan};
    const double dKs[] = {0.5, 10.0, 0.0, -1.0, nan};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ThermalParameters params = defaultParameters();
        params.beta = betas[k];
        params.dK = dKs[k];
        Section s(radii, temperatures);
        EXPECT_EQ(s.cool(params, 0.5, 1.0), referenceOutput);
        EXPECT_EQ(s.profile.T, reference.profile.T);
    }
}

// Only T changes; A and b keep their storage from one solve to the next.
TEST(CoolingTimeLoop, ChangesOnlyTemperaturesAndKeepsStorage)
{
    Section s({0.0, 0.005, 0.01, 0.015, 0.02}, {1100.0, 1090.0, 1070.0, 1040.0, 1000.0});
    s.profile.epsilon << 0.1, 0.2, 0.3, 0.4, 0.5;
    const RadialProfile before = s.profile;
    const double* aData = s.storage.A.data();
    const double* bData = s.storage.b.data();
    s.cool(defaultParameters(), 1.0, 1.0);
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

// ------------------------------------------------------------ derived values

TEST(CoolingConstants, DiffusivityAndRadiationCoefficient)
{
    const ThermalParameters defaults = defaultParameters();
    const CoolingConstants c = deriveCoolingConstants(defaults);
    EXPECT_DOUBLE_EQ(c.alpha, 35.5 / (7850.0 * 778.0));  // m2/s
    EXPECT_DOUBLE_EQ(c.radiationCoefficient, 5.67e-8 * 0.88 / 35.5);

    ThermalParameters p = defaults;
    p.lambda = 28.0;
    p.rho = 7800.0;
    p.C = 690.0;
    p.epsilon = 0.8;
    p.h = 1e6;  // h, T_ext, dt, beta and dK enter neither constant
    p.T_ext = -500.0;
    p.dt = 7.0;
    const CoolingConstants d = deriveCoolingConstants(p);
    EXPECT_DOUBLE_EQ(d.alpha, 28.0 / (7800.0 * 690.0));
    EXPECT_DOUBLE_EQ(d.radiationCoefficient, 5.67e-8 * 0.8 / 28.0);
}

// --------------------------------------------------------------- the rows

// Row i applied to the grid function f, whatever the row's layout.
double rowTimes(const Eigen::MatrixXd& A, int i, const Eigen::VectorXd& f)
{
    return A.row(i).dot(f);
}

double rowScale(const Eigen::MatrixXd& A, int i, const Eigen::VectorXd& f)
{
    return A.row(i).cwiseAbs().dot(f.cwiseAbs());
}

// The rows are the backward-Euler equations multiplied by their spacing
// factors. Applied to f they must give, with Lh the discrete operator:
//   axis (f even about the axis): dr1^2 ((1+m) 2 (f1 - f0) / dr1^2 - f0 / D)
//   interior: dr_i (dr_i + dr_i+1) (Lh f - f_i / D)
// where Lh 1 = 0, Lh r = m / r_i, and, since the three-point second
// difference is exact for quadratics and the centred first difference of r^2
// is r_i+1 + r_i-1, Lh r^2 = 2 + m (r_i+1 + r_i-1) / r_i. Three functions fix
// the three entries of an interior row.
TEST(ConductionRows, ReproduceDiscreteOperatorOnNonUniformGrid)
{
    const double D = 5e-6;  // m2: alpha * stepDt, comparable to dr^2
    for (double m : {0.0, 1.0, 2.0, 1.3, -0.4}) {
        SCOPED_TRACE(m);
        Section s({0.0, 0.003, 0.0045, 0.0085, 0.01}, 0.0);
        const RadialProfile& p = s.profile;
        const int n = p.n;
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n + 1, n + 1);
        A.row(n).setConstant(7.0);  // the surface row belongs to the scheme
        fillConductionRows(A, p, m, D);

        for (int j = 0; j <= n; ++j)
            EXPECT_EQ(A(n, j), 7.0) << "surface row written";
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= n; ++j)
                if (std::abs(i - j) > 1 || (i == 0 && j != 0 && j != 1)) {
                    EXPECT_EQ(A(i, j), 0.0) << "entry (" << i << ", " << j << ")";
                }

        const Eigen::VectorXd one = Eigen::VectorXd::Ones(n + 1);
        const Eigen::VectorXd r = p.r;
        const Eigen::VectorXd r2 = p.r.cwiseProduct(p.r);

        // Axis: f = 1, and f = r^2 (even about the axis at r0 = 0).
        const double dr1 = p.dr[1];
        EXPECT_NEAR(rowTimes(A, 0, one), -dr1 * dr1 / D, 1e-12 * rowScale(A, 0, one));
        EXPECT_NEAR(rowTimes(A, 0, r2), (1 + m) * 2 * dr1 * dr1, 1e-12 * rowScale(A, 0, r2));

        for (int i = 1; i < n; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const double factor = p.dr[i] * (p.dr[i] + p.dr[i + 1]);
            const double ri = p.r[i];
            EXPECT_NEAR(rowTimes(A, i, one), factor * (0.0 - 1.0 / D), 1e-12 * rowScale(A, i, one));
            EXPECT_NEAR(rowTimes(A, i, r), factor * (m / ri - ri / D), 1e-12 * rowScale(A, i, r));
            EXPECT_NEAR(rowTimes(A, i, r2), factor * (2 + m * (p.r[i + 1] + p.r[i - 1]) / ri - ri * ri / D),
                        1e-12 * rowScale(A, i, r2));
        }
    }
}

// Plane slab: no radial term, the rows are plain non-uniform differences.
TEST(ConductionRows, SlabEntries)
{
    const double D = 5e-6;
    Section s({0.0, 0.003, 0.0045, 0.0085, 0.01}, 0.0);
    const RadialProfile& p = s.profile;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(5, 5);
    fillConductionRows(A, p, 0.0, D);
    EXPECT_DOUBLE_EQ(A(0, 0), -2 - p.dr[1] * p.dr[1] / D);
    EXPECT_DOUBLE_EQ(A(0, 1), 2.0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(A(i, i - 1), 2.0) << i;
        EXPECT_DOUBLE_EQ(A(i, i + 1), 2 * p.dr[i] / p.dr[i + 1]) << i;
        EXPECT_DOUBLE_EQ(A(i, i), -2 * (p.dr[i] / p.dr[i + 1] + 1) - p.dr[i] * (p.dr[i] + p.dr[i + 1]) / D) << i;
    }
}

// The axis row applies the symmetry whatever r[0] is, and r[n] enters only
// through dr[n].
TEST(ConductionRows, AxisAndSurfaceRadiiAreNotRead)
{
    Section s({0.001, 0.003, 0.0045, 0.0085, 0.01}, 0.0);
    Eigen::MatrixXd clean = Eigen::MatrixXd::Zero(5, 5);
    fillConductionRows(clean, s.profile, 1.5, 5e-6);
    s.profile.r[0] = nan;
    s.profile.r[4] = nan;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(5, 5);
    fillConductionRows(A, s.profile, 1.5, 5e-6);
    EXPECT_TRUE(A.allFinite());
    EXPECT_EQ(A, clean);
}

// Two points: only the axis row, no interior row.
TEST(ConductionRows, TwoPointsGiveAxisRowOnly)
{
    const double D = 5e-6, m = 1.0;
    Section s({0.0, 0.01}, 0.0);
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(2, 2);
    A.row(1).setConstant(7.0);
    fillConductionRows(A, s.profile, m, D);
    EXPECT_DOUBLE_EQ(A(0, 0), -2 * m - 2 - 0.01 * 0.01 / D);
    EXPECT_DOUBLE_EQ(A(0, 1), 2 * m + 2);
    EXPECT_EQ(A(1, 0), 7.0);
    EXPECT_EQ(A(1, 1), 7.0);
}

// Two points, no radiation: the step solves the 2 x 2 system written from the
// equations,
//   axis:    (x0 - T0) / D = (1 + m) 2 (x1 - x0) / dr^2
//   surface: lambda (x1 - x0) / dr = -h (x1 - T_ext)
TEST(CoolingTimeLoop, TwoPointSectionSolvesAxisAndSurfaceBalance)
{
    ThermalParameters params = defaultParameters();
    params.epsilon = 0.0;
    params.h = 200.0;
    params.dt = 0.5;
    const double m = 1.0, dr = 0.01, T0 = 1100.0, T1 = 1000.0;
    Section s({0.0, dr}, {T0, T1});
    const std::vector<StepLine> steps = parseSteps(s.cool(params, 0.5, m));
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
    ThermalParameters params = defaultParameters();
    params.h = 50.0;
    params.dt = 0.2;
    const double m = 1.3, sigma = 5.67e-8;
    const std::vector<double> T{1200.0, 1190.0, 1170.0, 1150.0, 1100.0};
    Section s({0.0, 0.003, 0.0045, 0.0085, 0.01}, T);
    const std::vector<StepLine> steps = parseSteps(s.cool(params, 0.2, m));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_LT(steps[0].iter, maxSolvesPerStep);
    EXPECT_GE(steps[0].iter, 2);  // radiation: the first solve moves s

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

// ------------------------------------------------------------- the solve

TEST(SolveDense, MatchesSystemResidual)
{
    Eigen::MatrixXd A(4, 4);
    A << 4, -1, 0, 2, 1, 5, -2, 0, 0, 3, -6, 1, 2, 0, 1, 3;
    Eigen::VectorXd b(4);
    b << 1, -2, 3, 0.5;
    Eigen::VectorXd x = Eigen::VectorXd::Zero(4);
    solveDense(A, b, x);
    EXPECT_LT((A * x - b).norm(), 1e-13 * b.norm());
}

// An exactly singular system leaves the iterate as it was.
TEST(SolveDense, ExactlySingularSystemLeavesIterate)
{
    Eigen::MatrixXd dependent(2, 2);
    dependent << 1, 2, 2, 4;
    Eigen::MatrixXd zeroRow(3, 3);
    zeroRow << 1, 2, 0, 0, 0, 0, 3, 1, 4;
    for (const Eigen::MatrixXd& A : {dependent, Eigen::MatrixXd(Eigen::MatrixXd::Zero(3, 3)), zeroRow}) {
        const Eigen::VectorXd b = Eigen::VectorXd::Ones(A.rows());
        Eigen::VectorXd x = Eigen::VectorXd::LinSpaced(A.rows(), 7.0, 9.0);
        const Eigen::VectorXd before = x;
        solveDense(A, b, x);
        EXPECT_EQ(x, before);
    }
}

// The 1e-12 s system of a coarse grid: time terms of order 1e15 beside a
// surface row of order 1. A pivot threshold relative to the largest pivot
// would take the surface pivot for zero and drop the surface unknown.
TEST(SolveDense, CoarseSingularityThresholdMustNotZeroSurfaceUnknown)
{
    const ThermalParameters params = defaultParameters();
    const CoolingConstants c = deriveCoolingConstants(params);
    Section s({0.0, 0.1, 0.2}, 1200.0);
    const double D = c.alpha * minTimeStep;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(3, 3);
    fillConductionRows(A, s.profile, 1.0, D);
    A(2, 1) = -1;
    A(2, 2) = 1 + params.h * 0.1 / params.lambda;
    Eigen::VectorXd b(3);
    b << -0.01 * 1200 / D, -0.1 * 0.2 * 1200 / D, 900.0;
    Eigen::VectorXd x = Eigen::VectorXd::Zero(3);
    solveDense(A, b, x);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rowTimes(A, i, x), b[i], 1e-12 * (rowScale(A, i, x) + std::fabs(b[i]))) << "row " << i;
    EXPECT_NEAR(x[2], (1200.0 + 900.0) / A(2, 2), 1e-6);  // x1 stays at 1200 in so short a step
}

// Three points 0.1 m apart, 1 s with dt 0.1: ten steps, then one of 1e-12 s.
// That last step cannot change anything; with a too-coarse singularity
// threshold its surface came out as exactly 0 degC after 51 solves.
TEST(CoolingTimeLoop, CoarseSingularityThresholdMustNotZeroSurfaceInFinalTinyStep)
{
    Section s({0.0, 0.1, 0.2}, 1200.0);
    const std::vector<StepLine> steps = parseSteps(s.cool(defaultParameters(), 1.0, 1.0));
    ASSERT_EQ(steps.size(), 11u);
    const StepLine& last = steps[10];
    EXPECT_EQ(last.time, "1.00");
    EXPECT_EQ(last.iter, 1);
    EXPECT_FALSE(last.afterMessage);
    EXPECT_EQ(last.Tmin, steps[9].Tmin);
    EXPECT_EQ(last.Tmax, steps[9].Tmax);
    EXPECT_NEAR(s.profile.T[2], 905.32, 0.01);
}

// ------------------------------------------------- inputs of the time loop

struct InputCase {
    const char* what;
    std::vector<double> radii;
    double dt, endTime;
    const char* message;  // nullptr: accepted
};

TEST(TimeLoopInputs, Table)
{
    const InputCase cases[] = {
        {"good grid", {0.0, 0.01, 0.02}, 0.1, 1.0, nullptr},
        {"no step: nothing checked", {0.0}, -1.0, 0.0, nullptr},
        {"negative time: nothing checked", {0.0, 0.0, -1.0}, 0.0, -5.0, nullptr},
        {"NaN time: nothing checked", {0.0}, nan, nan, nullptr},
        {"axis off zero", {0.005, 0.01, 0.02}, 0.1, 1.0, nullptr},
        {"negative interior radius", {-0.03, -0.02, -0.01}, 0.1, 1.0, nullptr},
        {"surface at radius 0", {-0.02, -0.01, 0.0}, 0.1, 1.0, nullptr},
        {"single point", {0.0}, 0.1, 1.0, "ERREUR FATAL ! Le profil doit avoir au moins deux points (n >= 1)."},
        {"zero dt", {0.0, 0.01}, 0.0, 1.0,
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s)."},
        {"negative dt", {0.0, 0.01}, -0.1, 1.0,
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = -1.000e-01 s)."},
        {"NaN dt", {0.0, 0.01}, nan, 1.0, "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = nan s)."},
        {"infinite time", {0.0, 0.01}, 0.1, inf, "ERREUR FATAL ! La duree du calcul est infinie."},
        {"decreasing radii", {0.0, 0.02, 0.01}, 0.1, 1.0,
         "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 2)."},
        {"repeated radius", {0.0, 0.01, 0.01, 0.02}, 0.1, 1.0,
         "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 2)."},
        {"NaN axis radius", {nan, 0.01, 0.02}, 0.1, 1.0,
         "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 1)."},
        {"interior radius 0", {-0.01, 0.0, 0.01}, 0.1, 1.0, "ERREUR FATAL ! Rayon nul au point interieur 1."},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        Section s(c.radii, 1000.0);
        testing::internal::CaptureStdout();
        const int result = checkTimeLoopInputs(s.profile, c.dt, c.endTime);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(out, std::string(c.message) + "\n");
        }
    }
}

// ------------------------------------------------------------ end to end

const std::string goodProfile = formatProfile({{0.0, 1000.0, 0.0}, {0.01, 1000.0, 0.0}, {0.02, 1000.0, 0.0}});
const std::string onePointProfile = formatProfile({{0.0, 1000.0, 0.0}});

RunResult runFroid(const TempDir& dir, const std::string& parameters, const std::string& profile,
                   const std::string& time, const std::string& m = "1")
{
    writeFile(dir.file("parametres.txt"), parameters);
    writeFile(dir.file("profil.txt"), profile);
    return runProgram(OSTREL_FROID_EXE, {"parametres.txt", "profil.txt", "sortie.txt", time, m}, dir.path());
}

// The scheme's part of a run's output, from its header to the results header.
std::string schemeOutput(const std::string& out)
{
    const size_t begin = out.find(schemeHeader);
    const size_t end = out.find(sectionHeader("Ecriture des resultats"));
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        ADD_FAILURE() << "scheme or results header missing:\n" << out;
        return "";
    }
    return out.substr(begin, end - begin);
}

struct RefusalCase {
    const char* what;
    std::string parameters, profile, time;
    std::string message;
};

TEST(OstrelFroidRefusals, EachPrintsItsMessageAndWritesNothing)
{
    const RefusalCase cases[] = {
        {"single point", "", onePointProfile, "1",
         "ERREUR FATAL ! Le profil doit avoir au moins deux points (n >= 1)."},
        {"zero dt", "dt= 0\n", goodProfile, "1",
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s)."},
        {"negative dt", "dt= -0.1\n", goodProfile, "1",
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = -1.000e-01 s)."},
        {"NaN dt", "dt= nan\n", goodProfile, "1",
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = nan s)."},
        {"infinite time", "", goodProfile, "inf", "ERREUR FATAL ! La duree du calcul est infinie."},
        {"time overflowing to infinity", "", goodProfile, "1e400", "ERREUR FATAL ! La duree du calcul est infinie."},
        {"decreasing radii", "",
         formatProfile({{0.0, 1000.0, 0.0}, {0.02, 1000.0, 0.0}, {0.01, 1000.0, 0.0}}), "1",
         "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 2)."},
        {"repeated radius", "",
         formatProfile({{0.0, 1000.0, 0.0}, {0.01, 1000.0, 0.0}, {0.01, 1000.0, 0.0}}), "1",
         "ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point 2)."},
        {"interior radius 0", "",
         formatProfile({{-0.01, 1000.0, 0.0}, {0.0, 1000.0, 0.0}, {0.01, 1000.0, 0.0}}), "1",
         "ERREUR FATAL ! Rayon nul au point interieur 1."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = runFroid(dir, c.parameters, c.profile, c.time);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "");
        const std::string tail = "\n" + c.message + "\n";
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_EQ(r.out.find(c.message), r.out.size() - tail.size() + 1) << "message printed twice";
        EXPECT_EQ(r.out.find("Le schema numerique"), std::string::npos);
        EXPECT_FALSE(fileExists(dir.file("sortie.txt")));
        EXPECT_FALSE(fileExists(dir.file("sortie.txt.locked")));
    }
}

struct NoStepCase {
    const char* what;
    std::string parameters, profile, time;
};

// With no step to make, nothing is refused and the profile is written back.
TEST(OstrelFroidRefusals, NotAppliedWhenNoStepIsMade)
{
    const std::string decreasing = formatProfile({{0.0, 1000.0, 0.5}, {0.02, 900.0, 0.25}, {0.01, 800.0, 0.0}});
    const NoStepCase cases[] = {
        {"single point, time 0", "", onePointProfile, "0"},
        {"single point, negative time", "", onePointProfile, "-2.5"},
        {"single point, NaN time", "", onePointProfile, "nan"},
        {"NaN time", "", goodProfile, "nan"},
        {"zero dt, time 0", "dt= 0\n", goodProfile, "0"},
        {"NaN dt, negative time", "dt= nan\n", goodProfile, "-1"},
        {"decreasing radii, time 0", "", decreasing, "0"},
        {"minus infinity", "", goodProfile, "-inf"},
    };
    for (const NoStepCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = runFroid(dir, c.parameters, c.profile, c.time);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(schemeOutput(r.out), schemeHeader);
        EXPECT_EQ(readFile(dir.file("sortie.txt")), c.profile);
        EXPECT_FALSE(fileExists(dir.file("sortie.txt.locked")));
    }
}

// The non-convergence message goes through the output stream, the step lines
// through printf: on a pipe they must still come in order, one line each.
TEST(OstrelFroidRun, NonConvergenceMessageBeforeEachStepLine)
{
    TempDir dir;
    const RunResult r = runFroid(dir, "Text= 0\n",
                                 formatProfile({{0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}, {0.02, 0.0, 0.0}}), "0.25");
    EXPECT_EQ(r.status, 0);
    const std::vector<StepLine> steps = parseSteps(schemeOutput(r.out));
    ASSERT_EQ(steps.size(), 3u);
    for (const StepLine& line : steps) {
        EXPECT_TRUE(line.afterMessage);
        EXPECT_EQ(line.iter, 51);
    }
    for (const ProfileRow& row : parseProfile(readFile(dir.file("sortie.txt"))))
        EXPECT_EQ(row.T, 0.0);
    EXPECT_FALSE(fileExists(dir.file("sortie.txt.locked")));
}

TEST(OstrelFroidRun, CoarseSingularityThresholdMustNotZeroSurfaceInResults)
{
    TempDir dir;
    const RunResult r = runFroid(
        dir, "", formatProfile({{0.0, 1200.0, 0.0}, {0.1, 1200.0, 0.0}, {0.2, 1200.0, 0.0}}), "1", "1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(timeColumn(parseSteps(schemeOutput(r.out))).size(), 11u);
    const std::vector<ProfileRow> rows = parseProfile(readFile(dir.file("sortie.txt")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[2].T, 905.32, 0.01);
}

// The step-time table on the built program: 1 s in steps of 0.1 s logs eleven
// lines, the last two at 1.00.
TEST(OstrelFroidRun, StepLinesOfOneSecond)
{
    TempDir dir;
    const RunResult r = runFroid(dir, "dt= 0.1\n", goodProfile, "1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(timeColumn(parseSteps(schemeOutput(r.out))),
              (std::vector<std::string>{"0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90",
                                        "1.00", "1.00"}));
    const std::vector<ProfileRow> rows = parseProfile(readFile(dir.file("sortie.txt")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[2].T, 1000.0);
    EXPECT_LT(rows[2].T, rows[0].T);  // cooled from the surface
}

}  // namespace
