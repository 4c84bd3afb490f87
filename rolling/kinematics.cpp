/*
 * Derives the strain rates and normalised radii of the pass once, then moves strains and radii
 * forward after each time step. Radii are rebuilt from rn and the initial R, not from their last
 * values, so p.R must stay unchanged during the pass.
 */
#include "kinematics.h"

#include <cmath>
#include <cstdio>

PassKinematics preparePassKinematics(const PassGeometry& g, const RadialProfile& p)
{
    PassKinematics k;
    const Eigen::Index size = p.n + 1;
    k.epsdot = Eigen::VectorXd::Zero(size);
    k.rn = Eigen::VectorXd::Zero(size);

    // Radius of the circle of area S1, mm to m.
    k.R1 = std::sqrt(g.S1 / pi) / 1000;
    for (int i = 0; i <= p.n; ++i)
        k.rn[i] = p.r[i] / p.R;
    const double L_S = std::log(g.S0 / g.S1);
    const double L_h = std::log(g.h0 / g.h1);
    // With S0/S1 = 2, h0/h1 = 1.25 and d = 0.1, the rate falls from 6.93 on the axis to 2.23 at R.
    for (int i = 0; i <= p.n; ++i)
        k.epsdot[i] = (L_S + (L_h - L_S) * p.r[i] / p.R) / g.d;
    return k;
}

void advancePassKinematics(double t, double stepDt, const PassGeometry& g, const PassKinematics& k,
                           RadialProfile& p)
{
    // For R = 0.02 and R1 = 0.01, Rt is 0.015 at half the duration.
    const double Rt = p.R - (t / g.d) * (p.R - k.R1);
    for (int i = 0; i <= p.n; ++i) {
        p.epsilon[i] = p.epsilon[i] + stepDt * k.epsdot[i];
        p.r[i] = Rt * k.rn[i];
    }
}

int checkPassGeometry(const PassGeometry& g, const RadialProfile& p)
{
    if (!(g.d > 0))
        return 0;
    // Negated so that NaN is refused too.
    if (!(g.S0 > 0 && g.S1 > 0 && g.h0 > 0 && g.h1 > 0)) {
        std::puts("ERREUR FATAL ! Sections et hauteurs de la passe doivent etre strictement positives.");
        return -1;
    }
    if (!(p.R > 0)) {
        std::puts("ERREUR FATAL ! Le profil n'a aucun rayon positif (R = 0).");
        return -1;
    }
    return 0;
}
