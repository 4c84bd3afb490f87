#include "time_loop.h"

#include <cmath>
#include <cstdio>

double clipTimeStep(double t, double dt, double endTime)
{
    double stepDt = dt;
    if (t + stepDt > endTime)
        stepDt = endTime - t;
    if (stepDt < minTimeStep)
        stepDt = minTimeStep;
    return stepDt;
}

int checkTimeLoopInputs(const RadialProfile& profile, double stepDt, double endTime)
{
    if (!(endTime > 0))
        return 0;
    if (std::isinf(endTime)) {
        std::puts("ERREUR FATAL ! La duree du calcul est infinie.");
        return -1;
    }
    if (profile.n < 1) {
        std::puts("ERREUR FATAL ! Le profil doit avoir au moins deux points (n >= 1).");
        return -1;
    }
    if (!(stepDt > 0)) {
        std::printf("ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = %.3e s).\n", stepDt);
        return -1;
    }
    for (int i = 1; i <= profile.n; ++i) {
        if (!(profile.r[i] > profile.r[i - 1])) {
            std::printf("ERREUR FATAL ! Les rayons doivent croitre strictement de l'axe a la surface (point %d).\n", i);
            return -1;
        }
    }
    for (int i = 1; i < profile.n; ++i) {
        if (profile.r[i] == 0.0) {
            std::printf("ERREUR FATAL ! Rayon nul au point interieur %d.\n", i);
            return -1;
        }
    }
    return 0;
}

void fillConductionRows(Eigen::MatrixXd& A, const RadialProfile& profile, double m, double D)
{
    const Eigen::VectorXd& r = profile.r;
    const Eigen::VectorXd& dr = profile.dr;

    // Axis: symmetry (mirror point x[-1] = x[1]); (m/r) dT/dr tends to m d2T/dr2.
    A(0, 0) = -2 * m - 2 - dr[1] * dr[1] / D;
    A(0, 1) = 2 * m + 2;

    // Interior: non-uniform centred differences, times dr[i] (dr[i] + dr[i+1]).
    for (int i = 1; i < profile.n; ++i) {
        A(i, i - 1) = 2 - m * dr[i] / r[i];
        A(i, i) = -2 * (dr[i] / dr[i + 1] + 1) - dr[i] * (dr[i] + dr[i + 1]) / D;
        A(i, i + 1) = 2 * dr[i] / dr[i + 1] + m * dr[i] / r[i];
    }
}

void solveDense(const Eigen::MatrixXd& A, const Eigen::VectorXd& b, Eigen::VectorXd& x)
{
    // Eigen's default threshold (size * eps relative to the largest pivot)
    // treats the surface pivot as zero when a tiny step makes the time terms
    // dwarf the surface row; only an exact zero is singular here.
    Eigen::FullPivLU<Eigen::MatrixXd> lu(A);
    lu.setThreshold(0.0);
    if (lu.isInvertible())
        x = lu.solve(b);
}
