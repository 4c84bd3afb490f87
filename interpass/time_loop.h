#pragma once

#include "profile.h"

#include <Eigen/Dense>

// Shortest time step, s: a remainder below it is stepped as minTimeStep.
constexpr double minTimeStep = 1e-12;

// Length of the step that starts at time t: dt, cut to what remains before
// endTime, floored to minTimeStep.
double clipTimeStep(double t, double dt, double endTime);

// What both time loops need before their first step: a finite end time,
// n >= 1, a positive step and radii increasing strictly from the axis, with no
// interior point at radius 0. Checked only when a step will be made
// (endTime > 0). Returns 0, or -1 with the message printed.
int checkTimeLoopInputs(const RadialProfile& profile, double stepDt, double endTime);

// Axis and interior rows of the backward-Euler conduction system
//   dT/dt = alpha (d2T/dr2 + (m/r) dT/dr),  D = alpha * stepDt,
// each multiplied by its spacing factor. Writes A's entries of rows 0..n-1;
// the right-hand sides and the surface row belong to each scheme.
void fillConductionRows(Eigen::MatrixXd& A, const RadialProfile& profile, double m, double D);

// Solves A x = b by dense LU with complete pivoting. Only an exactly zero
// pivot counts as zero; a matrix with one leaves x as it was.
void solveDense(const Eigen::MatrixXd& A, const Eigen::VectorXd& b, Eigen::VectorXd& x);
