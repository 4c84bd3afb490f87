#pragma once

#include "profile.h"

#include <Eigen/Dense>

// The six numbers of OstrelPasse's command line.
struct PassGeometry {
    double S0;       // initial section, mm2
    double S1;       // final section, mm2
    double h0;       // initial height, mm
    double h1;       // final height, mm
    double ratioLH;  // m of the (m/r) term
    double d;        // pass duration, s
};

// Prescribed deformation of the pass, derived once from the geometry and the
// radii as read.
struct PassKinematics {
    double R1 = 0.0;         // final outer radius, m
    Eigen::VectorXd rn;      // r[i] / R
    Eigen::VectorXd epsdot;  // strain rate of each point, 1/s
};

constexpr double pi = 3.141592653589793;

// R1 = sqrt(S1/pi)/1000; epsdot linear in r from ln(S0/S1)/d on the axis to
// ln(h0/h1)/d at R.
PassKinematics preparePassKinematics(const PassGeometry& geometry, const RadialProfile& profile);

// After the step that ended at t and lasted stepDt: adds the strain of the step
// and scales every radius to Rt = R - (t/d)(R - R1). dr stays as read.
void advancePassKinematics(double t, double stepDt, const PassGeometry& geometry,
                           const PassKinematics& kinematics, RadialProfile& profile);

// With d > 0, sections, heights and R must be positive for the logarithms, the
// square root and r/R to be finite. Returns 0, or -1 with the message printed.
int checkPassGeometry(const PassGeometry& geometry, const RadialProfile& profile);
