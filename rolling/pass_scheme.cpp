/*
 * Carries the profile through the pass with implicit conduction steps, a heat source from
 * deformation inside and tool contact at the surface. One solve per step is enough, because the
 * source uses values from the step start and the contact law is linear in temperature. Strains and
 * radii advance after the solve, so the next step sees them updated. derivePassQuantities must run
 * beforehand, as the loop expects dt in seconds.
 */
#include "pass_scheme.h"

#include "console.h"
#include "time_loop.h"

#include <cmath>
#include <cstdio>

PassConstants derivePassQuantities(ThermalParameters& params)
{
    PassConstants c;
    c.alpha = params.lambda / (params.rho * params.C);
    // Changes the caller's params in place, from ms to s: 0.1 becomes 0.0001. A second call would
    // divide again.
    params.dt = params.dt / 1000;
    const double e_bar = std::sqrt(params.lambda * params.rho * params.C);
    // Share of the tool in the sum of both effusivities: equal values give 0.5, and the default
    // parameters give 13000 / (14724 + 13000), about 0.47.
    c.k_contact = params.effusiv / (e_bar + params.effusiv);
    return c;
}

namespace {

// Backward-Euler system of one step; the source sigma * epsdot / lambda
// (K/m2) is taken at the strain, strain rate and temperature of the step start.
void assemblePassSystem(const ThermalParameters& params, const PassConstants& c, double m, double D,
                        const RheologyLaw& law, const PassKinematics& k, const RadialProfile& p,
                        SchemeStorage& st)
{
    const Eigen::VectorXd& T = p.T;
    const Eigen::VectorXd& dr = p.dr;
    const Eigen::VectorXd& epsdot = k.epsdot;
    const double lambda = params.lambda;
    const int n = p.n;

    st.A.setZero();
    st.b.setZero();
    fillConductionRows(st.A, p, m, D);
    for (int i = 1; i < n; ++i) {
        const double sigma = flowStress(law, p.epsilon[i], epsdot[i], T[i]);
        // The source shares the row's spacing factor and the minus sign of the old-temperature
        // term, so a positive source raises the new temperature.
        st.b[i] = -dr[i] * (dr[i] + dr[i + 1]) * (T[i] / D + sigma * epsdot[i] / lambda);
    }
    const double sigma0 = flowStress(law, p.epsilon[0], epsdot[0], T[0]);
    st.b[0] = -dr[1] * dr[1] * T[0] / D - dr[1] * dr[1] * sigma0 * epsdot[0] / lambda;

    // Surface: -lambda (T[n] - T[n-1]) / dr[n] = h_tool k_contact (T[n] - T_tool),
    // no source and no storage.
    const double contact = params.h_tool * c.k_contact;
    // With contact at 0 this row reduces to T[n] = T[n-1], an insulated surface.
    st.A(n, n - 1) = -1;
    st.A(n, n) = 1 + contact * dr[n] / lambda;
    st.b[n] = contact * dr[n] * params.T_tool / lambda;
}

}  // namespace

void RollingPassScheme(const ThermalParameters& params, const PassConstants& constants,
                       const PassGeometry& geometry, const RheologyLaw& law,
                       const PassKinematics& kinematics, RadialProfile& profile,
                       SchemeStorage& storage)
{
    printSectionHeader("Resolution du schema thermique");
    std::puts("     temps       Tmin       Tmax");

    const double d = geometry.d;
    double t = 0;
    // A zero, negative or NaN duration makes no step and leaves the profile unchanged.
    while (d > t) {
        const double stepDt = clipTimeStep(t, params.dt, d);
        const double D = constants.alpha * stepDt;
        assemblePassSystem(params, constants, geometry.ratioLH, D, law, kinematics, profile, storage);
        solveDense(storage.A, storage.b, storage.x);
        profile.T = storage.x;
        // Advanced before the kinematics, which place the radii at the end of the step; the old t
        // would leave them one step behind.
        t = t + stepDt;
        advancePassKinematics(t, stepDt, geometry, kinematics, profile);
        std::printf("%10.2e %10.2lf %10.2lf\n", t, profile.T.minCoeff(), profile.T.maxCoeff());
    }
}
