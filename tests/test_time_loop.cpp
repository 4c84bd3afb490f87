// Time-loop pieces shared by both schemes: the step rule, the inputs a loop
// refuses, the axis and interior conduction rows, and the dense solve.

#include "profile.h"
#include "time_loop.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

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
        // 0.1 + 0.2 is the end exactly, while end - 0.1 rounds a little above 0.2.
        {"step ending at the end in rounding is not cut", 0.1, 0.2, 0.1 + 0.2, 0.2},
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
        const Section s = makeSection(c.radii, {1000.0});
        int result = 1;
        const std::string out = captureStdout([&] { result = checkTimeLoopInputs(s.profile, c.dt, c.endTime); });
        if (c.message == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(out, std::string(c.message) + "\n");
        }
    }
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
// the three entries of an interior row, two the two of the axis row; with the
// zero entries checked too, every entry is fixed for each m, the plane slab
// (m = 0) included.
TEST(ConductionRows, ReproduceDiscreteOperatorOnNonUniformGrid)
{
    const double D = 5e-6;  // m2: alpha * stepDt, comparable to dr^2
    for (double m : {0.0, 1.0, 2.0, 1.3, -0.4}) {
        SCOPED_TRACE(m);
        const Section s = makeSection({0.0, 0.003, 0.0045, 0.0085, 0.01}, {0.0});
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

// The axis row applies the symmetry whatever r[0] is, and r[n] enters only
// through dr[n].
TEST(ConductionRows, AxisAndSurfaceRadiiAreNotRead)
{
    Section s = makeSection({0.001, 0.003, 0.0045, 0.0085, 0.01}, {0.0});
    Eigen::MatrixXd clean = Eigen::MatrixXd::Zero(5, 5);
    fillConductionRows(clean, s.profile, 1.5, 5e-6);
    s.profile.r[0] = nan;
    s.profile.r[4] = nan;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(5, 5);
    fillConductionRows(A, s.profile, 1.5, 5e-6);
    EXPECT_TRUE(A.allFinite());
    EXPECT_EQ(A, clean);
}

// Two points: only the axis row, no interior row. With m = 1, dr1 = 0.01 m
// and D = 5e-6 m2: A(0, 0) = -2 - 2 - 1e-4 / 5e-6 = -24, A(0, 1) = 2 + 2 = 4.
TEST(ConductionRows, TwoPointsGiveAxisRowOnly)
{
    const Section s = makeSection({0.0, 0.01}, {0.0});
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(2, 2);
    A.row(1).setConstant(7.0);
    fillConductionRows(A, s.profile, 1.0, 5e-6);
    EXPECT_NEAR(A(0, 0), -24.0, 1e-12);
    EXPECT_NEAR(A(0, 1), 4.0, 1e-12);
    EXPECT_EQ(A(1, 0), 7.0);
    EXPECT_EQ(A(1, 1), 7.0);
}

// ------------------------------------------------------------- the solve

Eigen::MatrixXd matrix(int size, std::initializer_list<double> rowMajor)
{
    Eigen::MatrixXd A(size, size);
    auto value = rowMajor.begin();
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            A(i, j) = *value++;
    return A;
}

Eigen::VectorXd vector(std::initializer_list<double> values)
{
    Eigen::VectorXd v(static_cast<Eigen::Index>(values.size()));
    Eigen::Index i = 0;
    for (double value : values)
        v[i++] = value;
    return v;
}

struct SolveCase {
    const char* what;
    Eigen::MatrixXd A;
    Eigen::VectorXd b;
    Eigen::VectorXd start;     // x before the solve
    Eigen::VectorXd expected;  // x after it
    double tolerance;          // relative to the largest |expected|; 0: bit for bit
};

TEST(SolveDense, Table)
{
    const Eigen::VectorXd seven9 = vector({7.0, 8.0, 9.0});
    const Eigen::VectorXd ones3 = vector({1.0, 1.0, 1.0});
    const SolveCase cases[] = {
        // b = A (1, -2, 0.5, 3), worked by hand: 4 + 2 + 6, 1 - 10 - 1, -6 - 3 + 3, 2 + 0.5 + 9.
        {"regular system", matrix(4, {4, -1, 0, 2, 1, 5, -2, 0, 0, 3, -6, 1, 2, 0, 1, 3}),
         vector({12, -10, -6, 11.5}), vector({0, 0, 0, 0}), vector({1, -2, 0.5, 3}), 1e-14},

        // Singular: x stays as it was.
        {"two dependent rows", matrix(2, {1, 2, 2, 4}), vector({1, 1}), vector({7, 9}), vector({7, 9}), 0},
        {"zero matrix", Eigen::MatrixXd::Zero(3, 3), ones3, seven9, seven9, 0},
        {"zero row", matrix(3, {1, 2, 0, 0, 0, 0, 3, 1, 4}), ones3, seven9, seven9, 0},
        {"zero column", matrix(3, {2, 0, 1, 1, 0, 5, 3, 0, 4}), vector({1, 2, 3}), vector({7, -3, 0.5}),
         vector({7, -3, 0.5}), 0},
        // Powers of two: the elimination is exact and leaves exactly zero pivots.
        {"rank one", matrix(3, {1, 2, 4, 2, 4, 8, 4, 8, 16}), vector({1, 2, 3}), vector({7, -3, 0.5}),
         vector({7, -3, 0.5}), 0},

        // Only an exact zero counts: pivots of 1e-300 and 1e-200 beside 1 are solved.
        {"tiny pivots", matrix(3, {1, 0, 0, 0, 1e-300, 0, 0, 0, 1e-200}), vector({2, 3e-300, -4e-200}), seven9,
         vector({2, 3, -4}), 1e-15},

        // The final 1e-12 s step on the coarse grid 0, 0.1, 0.2 m at 1200 degC, m = 1:
        // D = alpha 1e-12 s = 5.8e-18 m2, so the time terms dr^2 / D are 1.72e15
        // (axis) and 3.44e15 (interior) beside a surface row -1, 1 + h dr / lambda
        // = 1.028. A pivot threshold relative to the largest pivot (size * eps *
        // 3.44e15 = 2.3) takes the surface pivot for zero. So short a step leaves
        // x0 = x1 = 1200 (to 1e-12), and the surface row gives x2 = (900 + 1200) / 1.028.
        {"time terms of 1e15 beside a surface row of 1",
         matrix(3, {-4 - 1.72e15, 4, 0, 1, -4 - 3.44e15, 3, 0, -1, 1.028}),
         vector({-1.72e15 * 1200, -3.44e15 * 1200, 900}), vector({0, 0, 0}),
         vector({1200, 1200, 2100 / 1.028}), 1e-12},
    };
    for (const SolveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Eigen::VectorXd x = c.start;
        solveDense(c.A, c.b, x);
        if (c.tolerance == 0) {
            EXPECT_EQ(x, c.expected);
            continue;
        }
        ASSERT_EQ(x.size(), c.expected.size());
        const double scale = c.expected.cwiseAbs().maxCoeff();
        for (Eigen::Index i = 0; i < x.size(); ++i)
            EXPECT_NEAR(x[i], c.expected[i], c.tolerance * scale) << "x[" << i << "]";
    }
}

}  // namespace
