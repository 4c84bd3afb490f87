#pragma once

#include <array>
#include <cstdint>

// One flow-stress law, read from the rheology file.
struct RheologyLaw {
    std::uint8_t kind = 1;    // 1 = HanselSpittel (11 coefficients), 0 = ArrheniusPowerLaw (4)
    std::uint8_t loaded = 0;  // 1 once a complete file was read
    int count = 0;            // coefficients the law reads
    std::array<double, 11> coefficients{};  // c1 .. c11 in file order; c1 in MPa
};

// Reads the law word ("HanselSpittel" exactly, or any other word for the
// four-coefficient law) and count "name number" pairs; names are positional.
// A file that cannot be opened leaves the record as it was with loaded = 0; an
// empty file, missing pairs or a number that does not parse give loaded = 0.
void readRheologyFile(RheologyLaw& law, const char* path);

// Flow stress in Pa at a strain, a strain rate (1/s) and a temperature (degC).
double flowStress(const RheologyLaw& law, double strain, double strainRate, double temperature);
