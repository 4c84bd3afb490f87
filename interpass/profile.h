#pragma once

#include <Eigen/Dense>

// Radial state of the section: n+1 points, 0 on the axis, n at the surface.
struct RadialProfile {
    int n = 0;                // last point index
    Eigen::VectorXd r;        // radius, m
    Eigen::VectorXd T;        // temperature, degC
    Eigen::VectorXd epsilon;  // accumulated strain
    double R = 0.0;           // section radius: largest of 0 and the radii read, m
    Eigen::VectorXd dr;       // dr[i] = r[i] - r[i-1]; dr[0] = -1 is a placeholder
};

// Storage of the linear solves, sized with the profile.
struct SchemeStorage {
    Eigen::MatrixXd A;  // (n+1) x (n+1) system matrix
    Eigen::VectorXd b;  // right-hand side
    Eigen::VectorXd x;  // solution, also the current iterate
};

// Reads an initial profile and prints its statistics. Returns 0, or -1 when the
// file cannot be opened or its header or first row cannot be used (the message
// is printed here).
int readProfileFile(const char* path, RadialProfile& profile, SchemeStorage& storage);

// What the results stage prints between creating the lock file and writing.
enum class ResultsEcho {
    LockAndResultsPaths,  // OstrelFroid: the lock-file name and the results path
    Nothing,              // OstrelPasse
};

// Writes the profile as a results file while "<path>.locked" exists beside it.
// Returns 0, or -1 (message printed, lock file gone) when the lock file cannot
// be created or the results file cannot be opened or written completely.
int writeProfileFile(const char* path, const RadialProfile& profile, ResultsEcho echo);
