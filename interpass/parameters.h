#pragma once

// Physical and numerical constants of a run, read from the parameter file.
// OstrelFroid uses the first nine fields; OstrelPasse uses all twelve.
struct ThermalParameters {
    double lambda;   // conductivity of the bar, W/(m.K)
    double rho;      // density, kg/m3
    double C;        // specific heat, J/(kg.K)
    double beta;     // fraction of mechanical power turned into heat
    double epsilon;  // surface emissivity (not the strain column)
    double h;        // surface heat-exchange coefficient, W/(m2.K)
    double T_ext;    // ambient temperature, degC
    double dt;       // time step: s for OstrelFroid, ms in OstrelPasse's file
    double dK;       // temperature step, K
    double effusiv;  // tool effusivity, J/(m2.K.s^1/2)
    double h_tool;   // bar-tool heat-transfer coefficient, W/(m2.K)
    double T_tool;   // tool temperature, degC
};

// Which program reads the file: the rolling pass adds the three tool keys and
// defaults beta to 0.95 instead of 0.9.
enum class ParameterKeys { Interpass, RollingPass };

void setDefaultParameters(ThermalParameters& params, ParameterKeys keys);

// Puts the defaults in place, then reads the file's "key= number" pairs and
// echoes each key met. Returns 0 when the file was opened and read, -1 when it
// cannot be opened (nothing printed then).
int readParameterFile(const char* path, ThermalParameters& params, ParameterKeys keys);
