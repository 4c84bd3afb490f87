// Convective cooling of a body at uniform temperature, compared with the
// classical series solutions (slab, cylinder, sphere). The reference answer
// comes from the eigenfunction expansion, not from the scheme.

#include "cooling_scheme.h"
#include "parameters.h"
#include "profile.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

enum class Body { Slab = 0, Cylinder = 1, Sphere = 2 };  // value = m of the (m/r) term

const char* bodyName(Body body)
{
    switch (body) {
    case Body::Slab: return "slab";
    case Body::Cylinder: return "cylinder";
    case Body::Sphere: return "sphere";
    }
    return "?";
}

// Eigenvalue condition written without poles, so that its roots are its sign
// changes: slab z tan z = Bi, cylinder z J1(z) / J0(z) = Bi, sphere
// 1 - z cot z = Bi.
double characteristic(Body body, double Bi, double z)
{
    switch (body) {
    case Body::Slab: return z * std::sin(z) - Bi * std::cos(z);
    case Body::Cylinder: return z * std::cyl_bessel_j(1.0, z) - Bi * std::cyl_bessel_j(0.0, z);
    case Body::Sphere: return (1.0 - Bi) * std::sin(z) - z * std::cos(z);
    }
    return 0.0;
}

// First `count` positive roots: a scan far finer than the root spacing (about
// pi) finds one sign change per branch, bisection refines it to rounding.
std::vector<double> eigenvalues(Body body, double Bi, int count)
{
    std::vector<double> roots;
    const double step = 0.01;
    double a = 1e-6;  // the sphere's condition also vanishes at z = 0
    double fa = characteristic(body, Bi, a);
    while (static_cast<int>(roots.size()) < count) {
        const double b = a + step;
        const double fb = characteristic(body, Bi, b);
        if ((fa < 0) != (fb < 0)) {
            double lo = a, hi = b, flo = fa;
            for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
                const double mid = 0.5 * (lo + hi);
                const double fmid = characteristic(body, Bi, mid);
                if ((fmid < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fmid;
                } else {
                    hi = mid;
                }
            }
            roots.push_back(0.5 * (lo + hi));
        }
        a = b;
        fa = fb;
    }
    return roots;
}

double coefficient(Body body, double z)
{
    switch (body) {
    case Body::Slab: return 4.0 * std::sin(z) / (2.0 * z + std::sin(2.0 * z));
    case Body::Cylinder: {
        const double j0 = std::cyl_bessel_j(0.0, z), j1 = std::cyl_bessel_j(1.0, z);
        return 2.0 * j1 / (z * (j0 * j0 + j1 * j1));
    }
    case Body::Sphere: return 4.0 * (std::sin(z) - z * std::cos(z)) / (2.0 * z - std::sin(2.0 * z));
    }
    return 0.0;
}

// Eigenfunction at the reduced radius rho = r / R.
double shape(Body body, double z, double rho)
{
    const double x = z * rho;
    switch (body) {
    case Body::Slab: return std::cos(x);
    case Body::Cylinder: return std::cyl_bessel_j(0.0, x);
    case Body::Sphere: return x == 0.0 ? 1.0 : std::sin(x) / x;
    }
    return 0.0;
}

// theta = (T - T_ext) / (T0 - T_ext) at reduced radius rho and Fourier number Fo.
double seriesTheta(Body body, const std::vector<double>& roots, double Fo, double rho)
{
    double theta = 0.0;
    for (double z : roots)
        theta += coefficient(body, z) * std::exp(-z * z * Fo) * shape(body, z, rho);
    return theta;
}

// Terms needed so that the first one left out is below 1e-16 at this Fo:
// z_k is about k pi.
int termsFor(double Fo)
{
    return static_cast<int>(std::sqrt(37.0 / Fo) / pi) + 5;
}

struct ErrorNorms {
    double centre;   // |theta_h - theta| on the axis
    double surface;  // at the surface point
    double max;      // over all points
};

constexpr double sectionRadius = 0.02;  // m
constexpr double T0 = 1030.0;           // degC, uniform start
constexpr double ambient = 30.0;        // degC

// Runs the scheme without radiation on the grid R * mapping(i / n) and
// returns the errors in theta at time Fo R^2 / alpha, with `steps` equal
// steps.
ErrorNorms coolAndCompare(Body body, double Bi, double Fo, int n, int steps,
                          const std::function<double(double)>& mapping)
{
    ThermalParameters params = defaultParameters(ParameterKeys::Interpass);
    params.epsilon = 0.0;  // convection only: the series solution is linear
    params.h = Bi * params.lambda / sectionRadius;
    params.T_ext = ambient;
    const CoolingConstants constants = deriveCoolingConstants(params);
    const double endTime = Fo * sectionRadius * sectionRadius / constants.alpha;
    params.dt = endTime / steps;

    std::vector<double> radii(n + 1);
    for (int i = 0; i <= n; ++i)
        radii[i] = sectionRadius * mapping(static_cast<double>(i) / n);
    Section section = makeSection(radii, {T0});
    const RadialProfile& profile = section.profile;
    coolSection(section, params, endTime, static_cast<double>(body));

    const std::vector<double> roots = eigenvalues(body, Bi, termsFor(Fo));
    ErrorNorms e{0.0, 0.0, 0.0};
    for (int i = 0; i <= n; ++i) {
        const double thetaH = (profile.T[i] - ambient) / (T0 - ambient);
        const double err = std::fabs(thetaH - seriesTheta(body, roots, Fo, profile.r[i] / sectionRadius));
        e.max = std::max(e.max, err);
        if (i == 0)
            e.centre = err;
        if (i == n)
            e.surface = err;
    }
    return e;
}

double uniform(double xi) { return xi; }

// Fine at the surface, coarse at the axis: spacings change smoothly.
double gradedToSurface(double xi) { return std::sin(0.5 * pi * xi); }

// Largest reduced spacing of a grid mapping on n intervals.
double largestSpacing(const std::function<double(double)>& mapping, int n)
{
    double h = 0.0;
    for (int i = 1; i <= n; ++i)
        h = std::max(h, mapping(static_cast<double>(i) / n) - mapping(static_cast<double>(i - 1) / n));
    return h;
}

// Error bound of a first-order method: an order-one constant times the
// reduced steps. The constants are the reduced derivatives of theta
// (surface slope Bi theta, rate z1^2 theta), at most about max(1, Bi) here.
double firstOrderBound(double Bi, double spacing, double reducedStep)
{
    return std::max(1.0, Bi) * (spacing + reducedStep);
}

// Reduced time step dFo = stepPerSpacing * drho: step and grid refined together.
constexpr double stepPerSpacing = 0.1;

int stepsFor(double Fo, int n)
{
    return static_cast<int>(std::lround(Fo * n / stepPerSpacing));
}

// The reference itself: first roots against tabulated values, and the
// uniform start recovered at small Fo.
TEST(CoolingSeriesReference, FirstEigenvaluesMatchTabulatedValuesAtBiotOne)
{
    EXPECT_NEAR(eigenvalues(Body::Slab, 1.0, 1)[0], 0.8603, 5e-5);
    EXPECT_NEAR(eigenvalues(Body::Cylinder, 1.0, 1)[0], 1.2558, 5e-5);
    // 1 - z cot z = 1 means cot z = 0.
    const std::vector<double> sphere = eigenvalues(Body::Sphere, 1.0, 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(sphere[k], (k + 0.5) * pi, 1e-12) << "root " << k;
}

TEST(CoolingSeriesReference, RootsSolveTheirConditionOnePerBranch)
{
    const double Bi = 0.7;
    const std::vector<double> slab = eigenvalues(Body::Slab, Bi, 8);
    const std::vector<double> cylinder = eigenvalues(Body::Cylinder, Bi, 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(slab[k] * std::tan(slab[k]), Bi, 1e-9);
        EXPECT_GT(slab[k], k * pi);
        EXPECT_LT(slab[k], k * pi + 0.5 * pi);
        const double z = cylinder[k];
        EXPECT_NEAR(z * std::cyl_bessel_j(1.0, z) / std::cyl_bessel_j(0.0, z), Bi, 1e-9);
    }
}

TEST(CoolingSeriesReference, SeriesGivesUniformStartAtCentreForSmallFo)
{
    // The cooling front has not reached the axis at Fo = 0.01.
    for (Body body : {Body::Slab, Body::Cylinder, Body::Sphere}) {
        const std::vector<double> roots = eigenvalues(body, 1.0, termsFor(0.01));
        EXPECT_NEAR(seriesTheta(body, roots, 0.01, 0.0), 1.0, 1e-6) << bodyName(body);
    }
}

struct CoolingCase {
    Body body;
    double Bi;
    double Fo;
};

std::string caseName(const testing::TestParamInfo<CoolingCase>& info)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_Bi%03d_Fo%03d", bodyName(info.param.body),
                  static_cast<int>(std::lround(info.param.Bi * 100)),
                  static_cast<int>(std::lround(info.param.Fo * 100)));
    return name;
}

class ConvectiveCooling : public testing::TestWithParam<CoolingCase> {};

// Uniform grid and step refined together: the surface row is a one-sided
// first-order difference and backward Euler is first order in time, so each
// halving must about halve the error.
TEST_P(ConvectiveCooling, ApproachesSeriesSolutionAtFirstOrder)
{
    const CoolingCase c = GetParam();
    const int grids[] = {10, 20, 40, 80};
    ErrorNorms e[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = coolAndCompare(c.body, c.Bi, c.Fo, grids[k], stepsFor(c.Fo, grids[k]), uniform);
        SCOPED_TRACE("n = " + std::to_string(grids[k]));
        const double bound = firstOrderBound(c.Bi, 1.0 / grids[k], stepPerSpacing / grids[k]);
        EXPECT_LT(e[k].max, bound);
        EXPECT_LT(e[k].centre, bound);
        EXPECT_LT(e[k].surface, bound);
    }
    for (int k = 0; k + 1 < 4; ++k) {
        SCOPED_TRACE("n = " + std::to_string(grids[k]) + " to " + std::to_string(grids[k + 1]));
        EXPECT_GT(e[k].max / e[k + 1].max, 1.6);
        EXPECT_GT(e[k].centre / e[k + 1].centre, 1.6);
        EXPECT_GT(e[k].surface / e[k + 1].surface, 1.6);
    }
}

// A smoothly graded grid exercises the non-uniform differences of the
// interior rows; the error stays within the first-order bound of its
// largest spacing.
TEST_P(ConvectiveCooling, GradedGridStaysWithinFirstOrderBound)
{
    const CoolingCase c = GetParam();
    const int n = 40;
    const ErrorNorms e = coolAndCompare(c.body, c.Bi, c.Fo, n, stepsFor(c.Fo, n), gradedToSurface);
    const double bound = firstOrderBound(c.Bi, largestSpacing(gradedToSurface, n), stepPerSpacing / n);
    EXPECT_LT(e.max, bound);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ConvectiveCooling,
                         testing::Values(CoolingCase{Body::Slab, 1.0, 0.2}, CoolingCase{Body::Cylinder, 1.0, 0.2},
                                         CoolingCase{Body::Sphere, 1.0, 0.2}, CoolingCase{Body::Slab, 0.5, 0.3},
                                         CoolingCase{Body::Cylinder, 2.0, 0.1},
                                         CoolingCase{Body::Sphere, 1.5, 0.15}),
                         caseName);

}  // namespace
