// Whole runs of both programs on profiles of n = 20, 100 and 400, and the
// dense full-pivoting solve alone, to tell how much of a run the solves take.
//
// A cooling run: 1 s at dt = 0.1 s (10 steps, 3 solves each on this bar).
// A pass: 0.005 s at dt = 0.1 ms (50 steps, one solve each).

#include "cooling_scheme.h"
#include "pass_scheme.h"
#include "time_loop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string workDir()
{
    static const std::string dir = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "ostrel-benchmark";
        std::filesystem::create_directories(p);
        std::ofstream(p / "parametres.txt") << "dt= 0.1\n";
        std::ofstream(p / "rheologie.txt")
            << "HanselSpittel\nA 1800\nm1 -0.0029\nm2 0.13\nm3 0.13\nm4 -0.05\n"
               "m5 0\nm6 0\nm7 0\nm8 0\nm9 0\nepsmax 5\n";
        return p.string();
    }();
    return dir;
}

std::string profileFile(int n)
{
    const std::string path = workDir() + "/profil" + std::to_string(n) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "n= %d\ni r[i] T[i] epsilon[i]\n", n);
    for (int k = 0; k <= n; ++k)
        std::fprintf(f, "%d %lf %lf %lf\n", k, 0.02 * k / n, 1100.0, 0.0);
    std::fclose(f);
    return path;
}

void runCommand(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("run failed");
    }
}

void BM_CoolingRun(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string dir = workDir();
    runCommand(state, std::string(OSTREL_FROID_EXE) + " " + dir + "/parametres.txt " + profileFile(n) + " "
                          + dir + "/froid.txt 1 1 > /dev/null");
}

void BM_PassRun(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string dir = workDir();
    runCommand(state, std::string(OSTREL_PASSE_EXE) + " " + dir + "/parametres.txt " + dir + "/rheologie.txt "
                          + profileFile(n) + " " + dir + "/passe.txt 1256.637 1005.310 40 34 1 0.005 > /dev/null");
}

// Sends standard output to /dev/null for the life of the object, so the
// schemes' logs cost what writing them costs but do not reach the report.
class SilencedStdout {
public:
    SilencedStdout()
    {
        std::fflush(stdout);
        saved_ = dup(1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(devNull);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

RadialProfile uniformProfile(int n, SchemeStorage& storage)
{
    RadialProfile p;
    p.n = n;
    p.r = Eigen::VectorXd::LinSpaced(n + 1, 0.0, 0.02);
    p.T = Eigen::VectorXd::Constant(n + 1, 1100.0);
    p.epsilon = Eigen::VectorXd::Zero(n + 1);
    p.R = 0.02;
    p.dr = Eigen::VectorXd::Constant(n + 1, 0.02 / n);
    p.dr[0] = -1;
    storage.A = Eigen::MatrixXd::Zero(n + 1, n + 1);
    storage.b = Eigen::VectorXd::Zero(n + 1);
    storage.x = Eigen::VectorXd::Zero(n + 1);
    return p;
}

// The scheme stages alone, in process, their log sent to /dev/null: no
// process start and no file I/O.
void BM_CoolingScheme(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ThermalParameters params;
    setDefaultParameters(params, ParameterKeys::Interpass);
    const CoolingConstants constants = deriveCoolingConstants(params);
    SilencedStdout silenced;
    for (auto _ : state) {
        SchemeStorage storage;
        RadialProfile p = uniformProfile(n, storage);
        RadialCoolingScheme(params, constants, 1.0, 1.0, p, storage);
        benchmark::DoNotOptimize(p.T.data());
    }
}

void BM_PassScheme(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ThermalParameters params;
    setDefaultParameters(params, ParameterKeys::RollingPass);
    const PassConstants constants = derivePassQuantities(params);
    const PassGeometry geometry{1256.637, 1005.310, 40, 34, 1, 0.005};
    RheologyLaw law;
    law.kind = 1;
    law.count = 11;
    law.coefficients = {1800, -0.0029, 0.13, 0.13, -0.05, 0, 0, 0, 0, 0, 5};
    law.loaded = 1;
    SilencedStdout silenced;
    for (auto _ : state) {
        SchemeStorage storage;
        RadialProfile p = uniformProfile(n, storage);
        const PassKinematics k = preparePassKinematics(geometry, p);
        RollingPassScheme(params, constants, geometry, law, k, p, storage);
        benchmark::DoNotOptimize(p.T.data());
    }
}

// One solve of the first cooling step's system (dt = 0.1 s, m = 1), the
// operation every step repeats: its time times the number of solves is the
// share of a run that the dense full-pivoting LU takes.
void BM_DenseSolve(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SchemeStorage storage;
    RadialProfile p = uniformProfile(n, storage);
    ThermalParameters params;
    setDefaultParameters(params, ParameterKeys::Interpass);
    const double D = deriveCoolingConstants(params).alpha * 0.1;
    fillConductionRows(storage.A, p, 1.0, D);
    storage.A(n, n - 1) = -1;
    storage.A(n, n) = 1 + params.h * p.dr[n] / params.lambda;
    storage.b = Eigen::VectorXd::Constant(n + 1, 1100.0);
    for (auto _ : state) {
        solveDense(storage.A, storage.b, storage.x);
        benchmark::DoNotOptimize(storage.x.data());
    }
}

}  // namespace

BENCHMARK(BM_CoolingRun)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassRun)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoolingScheme)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassScheme)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseSolve)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
