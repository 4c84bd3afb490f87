#pragma once

#include "parameters.h"
#include "profile.h"

constexpr double stefanBoltzmann = 5.67e-8;    // W/(m2.K4)
constexpr double kelvinOffset = 273.0;          // degC to K in the radiation term
constexpr double convergenceTolerance = 1e-6;   // relative change of the surface temperature
constexpr int maxSolvesPerStep = 51;

struct CoolingConstants {
    double alpha;                 // diffusivity lambda / (rho C), m2/s
    double radiationCoefficient;  // stefanBoltzmann epsilon / lambda, 1/(m.K3)
};

CoolingConstants deriveCoolingConstants(const ThermalParameters& params);

// Cools the profile from 0 to interpassTime: conduction inside, convection and
// radiation at the surface, backward Euler with the radiation term iterated at
// the latest surface value. Prints its header and one line per step; changes
// only profile.T.
void RadialCoolingScheme(const ThermalParameters& params, const CoolingConstants& constants,
                         double interpassTime, double ratioLH, RadialProfile& profile,
                         SchemeStorage& storage);
