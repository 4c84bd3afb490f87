#pragma once

#include "kinematics.h"
#include "parameters.h"
#include "profile.h"
#include "rheology.h"

struct PassConstants {
    double alpha;      // diffusivity lambda / (rho C), m2/s
    double k_contact;  // tool share of the two effusivities, effusiv / (e_bar + effusiv)
};

// Derives alpha and k_contact and turns the parameter file's dt from
// milliseconds into seconds, in place.
PassConstants derivePassQuantities(ThermalParameters& params);

// One rolling pass of duration d: conduction with the plastic-work source
// sigma * epsdot (explicit), tool contact at the surface, one solve per step,
// then strain accumulation and shrinking of the radii. Prints its header and
// one line per step.
void RollingPassScheme(const ThermalParameters& params, const PassConstants& constants,
                       const PassGeometry& geometry, const RheologyLaw& law,
                       const PassKinematics& kinematics, RadialProfile& profile,
                       SchemeStorage& storage);
