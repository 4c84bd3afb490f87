#include "rheology.h"

#include "text_input.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double gasConstant = 8.31451;  // J/(mol.K)
constexpr double kelvinOffset = 273.15;   // degC to K in the Arrhenius term

// sigma = 1e6 c1 exp(c2 T) e^c3 s^c4 exp(c5/e) (1+e)^(c6 T) exp(c8 e) s^(c9 T) T^c10,
// T in degC, e floored at 1e-6 then capped at c11, s floored at 1e-6; c7 unused.
double hanselSpittel(const std::array<double, 11>& c, double strain, double strainRate, double T)
{
    const double s = strainRate <= 0 ? 1e-6 : strainRate;
    double e = strain <= 0 ? 1e-6 : strain;
    if (e > c[10])
        e = c[10];
    double stress = 1e6 * c[0];
    stress *= std::exp(c[1] * T);
    stress *= std::pow(e, c[2]);
    stress *= std::pow(s, c[3]);
    stress *= std::exp(c[4] / e);
    stress *= std::pow(1 + e, c[5] * T);
    stress *= std::exp(c[7] * e);
    stress *= std::pow(s, c[8] * T);
    stress *= std::pow(T, c[9]);
    return stress;
}

// sigma = 1e6 c1 e^c2 s^c3 exp(1000 c4 / (R (T + 273.15))), c4 in kJ/mol,
// strain and strain rate floored at 0.
double arrheniusPowerLaw(const std::array<double, 11>& c, double strain, double strainRate, double T)
{
    const double s = strainRate <= 0 ? 0 : strainRate;
    const double e = strain <= 0 ? 0 : strain;
    return 1e6 * c[0] * std::pow(e, c[1]) * std::pow(s, c[2])
           * std::exp(1000 * c[3] / (gasConstant * (T + kelvinOffset)));
}

}  // namespace

void readRheologyFile(RheologyLaw& law, const char* path)
{
    std::FILE* file = openInputFile(path);
    if (file == nullptr) {
        law.loaded = 0;
        return;
    }
    std::string word;
    bool complete = readToken(file, word);
    if (complete) {
        law.kind = word == "HanselSpittel" ? 1 : 0;
        law.count = law.kind == 1 ? 11 : 4;
        for (int i = 0; i < law.count && complete; ++i) {
            double value;
            complete = readToken(file, word) && std::fscanf(file, "%lf", &value) == 1;
            if (complete)
                law.coefficients[i] = value;
        }
    }
    std::fclose(file);
    law.loaded = complete ? 1 : 0;
}

double flowStress(const RheologyLaw& law, double strain, double strainRate, double temperature)
{
    if (law.kind == 0)
        return arrheniusPowerLaw(law.coefficients, strain, strainRate, temperature);
    return hanselSpittel(law.coefficients, strain, strainRate, temperature);
}
