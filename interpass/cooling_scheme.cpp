/*
 * Advances the temperature profile by implicit time steps, each solved repeatedly because
 * radiation depends on the surface temperature being sought. An iterate starts from the old
 * profile; the system is assembled around its surface value and solved until that value settles,
 * and only then is profile.T replaced. Matrix, right-hand side and iterate live in the caller's
 * storage and are overwritten by each solve.
 */
#include "cooling_scheme.h"

#include "console.h"
#include "time_loop.h"

#include <cmath>
#include <cstdio>
#include <iostream>

CoolingConstants deriveCoolingConstants(const ThermalParameters& params)
{
    CoolingConstants c;
    c.alpha = params.lambda / (params.rho * params.C);
    c.radiationCoefficient = (stefanBoltzmann * params.epsilon) / params.lambda;
    return c;
}

namespace {

// Backward-Euler system of one solve; s is the surface value of the current
// iterate, at which the radiation term is taken.
void assembleCoolingSystem(const ThermalParameters& params, const CoolingConstants& c, double m,
                           double D, double s, const RadialProfile& p, SchemeStorage& st)
{
    const Eigen::VectorXd& T = p.T;
    const Eigen::VectorXd& dr = p.dr;
    const int n = p.n;

    st.A.setZero();
    st.b.setZero();
    fillConductionRows(st.A, p, m, D);
    // The time terms carry the same spacing factors as the rows of fillConductionRows, so a change
    // of scaling there must be repeated here.
    st.b[0] = -dr[1] * dr[1] * T[0] / D;
    for (int i = 1; i < n; ++i)
        st.b[i] = -dr[i] * (dr[i] + dr[i + 1]) * T[i] / D;

    // Surface: lambda dT/dr = -h (T - T_ext) - sigma eps ((T+273)^4 - (T_ext+273)^4),
    // one-sided difference, no heat storage, multiplied by dr[n] / lambda.
    st.A(n, n - 1) = -1;
    st.A(n, n) = 1 + params.h * dr[n] / params.lambda;
    // Radiation sits wholly on the right-hand side, so the matrix is the same for all iterations
    // of a step. It vanishes when s equals T_ext.
    st.b[n] = params.h * dr[n] * params.T_ext / params.lambda
              - c.radiationCoefficient * dr[n]
                    * (std::pow(s + kelvinOffset, 4) - std::pow(params.T_ext + kelvinOffset, 4));
}

}  // namespace

void RadialCoolingScheme(const ThermalParameters& params, const CoolingConstants& constants,
                         double interpassTime, double ratioLH, RadialProfile& profile,
                         SchemeStorage& storage)
{
    printSectionHeader("Resolution du schema thermique");
    std::puts("     temps       iter       Tmin       Tmax");
    // The negated test also returns on NaN, leaving the profile as read.
    if (!(interpassTime > 0))
        return;

    const int n = profile.n;
    Eigen::VectorXd& x = storage.x;
    double t = 0;
    do {
        x = profile.T;
        const double stepDt = clipTimeStep(t, params.dt, interpassTime);
        const double D = constants.alpha * stepDt;
        int iter = 0;
        for (;;) {
            // Copied before the solve overwrites x, since the convergence test needs both values.
            const double s = x[n];
            assembleCoolingSystem(params, constants, ratioLH, D, s, profile, storage);
            solveDense(storage.A, storage.b, x);
            // With s = 1000, a new surface value less than 0.001 away ends the iteration.
            ++iter;
            // Relative to s itself, sign included: 0/0 is not converged.
            if (std::fabs(s - x[n]) / s < convergenceTolerance)
                break;
            // The last iterate is kept and the run goes on to the next step.
            if (iter == maxSolvesPerStep) {
                std::cout << "Le schema numerique implicite n'a pas converge\n";
                break;
            }
        }
        profile.T = x;
        t = t + stepDt;
        std::printf("%10.2lf %10d %10.2lf %10.2lf\n", t, iter, profile.T.minCoeff(), profile.T.maxCoeff());
    } while (interpassTime > t);
}
