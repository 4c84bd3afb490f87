/*
 * Reads pairs of key and number from a text file into ThermalParameters, driven by tables that tie
 * a key to a field and an echo format. Defaults are stored first, so a key the file lacks keeps
 * its default, and a repeated key ends with its last value. Words matching no key are skipped
 * without a message.
 */
#include "parameters.h"

#include "text_input.h"

#include <cstdio>
#include <string>

namespace {

// The member pointer lets one loop store into whichever field a key names. The value is passed to
// printf with echoFormat, which must therefore hold exactly one conversion for a double.
struct ParameterKey {
    const char* key;
    double ThermalParameters::*field;
    const char* echoFormat;
};

// Keys in the order a token is tested against them. "Text=" sets T_ext and
// "dT=" sets dK: the echoed names are not keys.
const ParameterKey sharedKeys[] = {
    {"lambda=", &ThermalParameters::lambda, "     Conductivite,           lambda = %.3e\n"},
    {"rho=", &ThermalParameters::rho, "     Masse volumique,           rho = %.3e\n"},
    {"C=", &ThermalParameters::C, "     Chaleur massique,            C = %.3e\n"},
    {"beta=", &ThermalParameters::beta,
     "     Fraction de puissance meca. transformee en chaleur,  beta = %.3e\n"},
    {"epsilon=", &ThermalParameters::epsilon, "     Emissivite,            epsilon = %.3e\n"},
    {"h=", &ThermalParameters::h, "     Echange thermique,           h = %.3e\n"},
    {"Text=", &ThermalParameters::T_ext, "     Temperature exterieure,  T_ext = %.3e\n"},
    {"dt=", &ThermalParameters::dt, "     Pas de temps,               dt = %.3e\n"},
    {"dT=", &ThermalParameters::dK, "     Pas de temperature,         dK = %.3e\n"},
};

// Searched only for RollingPass; in an interpass run these words count as unknown.
const ParameterKey toolKeys[] = {
    {"T_outil=", &ThermalParameters::T_tool, "     Temperature outillage,  T_tool = %.3e\n"},
    {"lambda_outil=", &ThermalParameters::h_tool, "     Coeff. transfert outillage, h_tool = %.3e\n"},
    {"Effus_outil=", &ThermalParameters::effusiv, "     Effusivite outillage,  effusiv = %.3e\n"},
};

// The match is exact, case included: "dt=" and "dT=" reach different fields, and "dt=0.1" without
// a space matches nothing. The pointer returned refers to a static table and is not to be freed.
const ParameterKey* findKey(const std::string& token, ParameterKeys keys)
{
    for (const ParameterKey& k : sharedKeys)
        if (token == k.key)
            return &k;
    if (keys == ParameterKeys::RollingPass)
        for (const ParameterKey& k : toolKeys)
            if (token == k.key)
                return &k;
    return nullptr;
}

}  // namespace

void setDefaultParameters(ThermalParameters& params, ParameterKeys keys)
{
    params.lambda = 35.5;
    params.rho = 7850.0;
    params.C = 778.0;
    params.beta = keys == ParameterKeys::RollingPass ? 0.95 : 0.9;
    params.epsilon = 0.88;
    params.h = 10.0;
    params.T_ext = 30.0;
    params.dt = 0.1;
    params.dK = 1.0;
    params.effusiv = 13000.0;
    params.h_tool = 10000.0;
    params.T_tool = 150.0;
}

int readParameterFile(const char* path, ThermalParameters& params, ParameterKeys keys)
{
    // Done before the file is opened, so params is filled even when -1 is returned.
    setDefaultParameters(params, keys);
    std::FILE* file = openInputFile(path);
    if (file == nullptr)
        return -1;

    std::string token;
    while (readToken(file, token)) {
        // The number is read as "%lf" reads it; a word in its place stays in
        // the input and is read as the next token.
        double value;
        // For "lambda= rho= 7800" the first read fails, lambda keeps 35.5, and rho= is then met as
        // a key. After a failed read value may be unset, so hasNumber guards its use.
        bool hasNumber = std::fscanf(file, "%lf", &value) == 1;
        const ParameterKey* key = findKey(token, keys);
        if (key != nullptr && hasNumber) {
            params.*(key->field) = value;
            std::printf(key->echoFormat, value);
        }
    }
    std::fclose(file);
    return 0;
}
