// A rolling schedule: passes and inter-pass coolings run one after the other,
// each run reading the results file of the run before it.

#include "kinematics.h"
#include "rheology.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string examples = OSTREL_EXAMPLES_DIR;
const std::string parameterPath = examples + "/parametres.txt";
const std::string rheologyPath = examples + "/rheologie.txt";
const std::string initialProfilePath = examples + "/profil_initial.txt";

// Constants of examples/parametres.txt used below.
constexpr double rhoC = 7800.0 * 690.0;  // J/(m3.K)
constexpr double alpha = 28.0 / rhoC;    // m2/s
constexpr double ambient = 25.0;         // degC

struct Stage {
    bool pass;
    std::vector<std::string> numbers;  // S0 S1 h0 h1 m d, or time m
};

double number(const Stage& s, size_t k)
{
    return std::stod(s.numbers[k]);
}

// Two passes of about 20 % section reduction on a 0.02 m bar, each followed
// by its cooling.
const std::vector<Stage> schedule = {
    {true, {"1256.637", "1005.310", "40", "34", "1", "0.05"}},
    {false, {"3", "1"}},
    {true, {"1005.310", "804.248", "35.78", "30", "1", "0.05"}},
    {false, {"5", "1"}},
};

double maxTemperature(const std::vector<ProfileRow>& rows)
{
    double m = rows[0].T;
    for (const ProfileRow& r : rows)
        m = std::max(m, r.T);
    return m;
}

double minTemperature(const std::vector<ProfileRow>& rows)
{
    double m = rows[0].T;
    for (const ProfileRow& r : rows)
        m = std::min(m, r.T);
    return m;
}

// Adiabatic heating of the axis over a pass: dT/dt = sigma epsdot / (rho C)
// at the axis strain rate, integrated with small RK4 steps.
double adiabaticAxisRise(const RheologyLaw& law, double T0, double strain0, double rate, double d)
{
    const int steps = 1000;
    const double h = d / steps;
    double T = T0;
    auto f = [&](double t, double temperature) {
        return flowStress(law, strain0 + rate * t, rate, temperature) * rate / rhoC;
    };
    for (int k = 0; k < steps; ++k) {
        const double t = k * h;
        const double k1 = f(t, T), k2 = f(t + h / 2, T + h * k1 / 2), k3 = f(t + h / 2, T + h * k2 / 2),
                     k4 = f(t + h, T + h * k3);
        T += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
    }
    return T - T0;
}

TEST(RollingSchedule, EachRunReadsThePreviousResults)
{
    TempDir dir;
    RheologyLaw law;
    readRheologyFile(law, rheologyPath.c_str());
    ASSERT_TRUE(law.loaded);

    std::string current = initialProfilePath;
    std::vector<ProfileRow> before = parseProfile(readFile(current));
    ASSERT_EQ(before.size(), 21u);
    for (size_t k = 0; k < schedule.size(); ++k) {
        const Stage& s = schedule[k];
        const std::string results = dir.file("etape" + std::to_string(k + 1) + ".txt");
        RunResult run;
        if (s.pass) {
            std::vector<std::string> args = {parameterPath, rheologyPath, current, results};
            args.insert(args.end(), s.numbers.begin(), s.numbers.end());
            run = runProgram(OSTREL_PASSE_EXE, args, dir.path());
        } else {
            std::vector<std::string> args = {parameterPath, current, results};
            args.insert(args.end(), s.numbers.begin(), s.numbers.end());
            run = runProgram(OSTREL_FROID_EXE, args, dir.path());
        }
        ASSERT_EQ(run.status, 0) << "stage " << k + 1 << "\n" << run.out;
        ASSERT_TRUE(fileExists(results)) << "stage " << k + 1;
        EXPECT_FALSE(fileExists(results + ".locked")) << "stage " << k + 1;
        const std::vector<ProfileRow> after = parseProfile(readFile(results));
        ASSERT_EQ(after.size(), before.size()) << "stage " << k + 1;
        const size_t n = after.size() - 1;

        if (s.pass) {
            // The surface reaches R1 = sqrt(S1/pi)/1000 and every radius keeps
            // its share of the outer one; six decimals in the file.
            const double R1 = std::sqrt(number(s, 1) / pi) / 1000;
            const double R = before[n].r;
            for (size_t i = 0; i <= n; ++i)
                EXPECT_NEAR(after[i].r, R1 * before[i].r / R, 1e-6) << "stage " << k + 1 << ", point " << i;
            EXPECT_NEAR(after[n].r, R1, 5e-7 + 1e-12) << "stage " << k + 1;
            // Strain: ln(S0/S1) on the axis, ln(h0/h1) at the surface; the
            // file rounds the new value to six decimals.
            EXPECT_NEAR(after[0].epsilon - before[0].epsilon, std::log(number(s, 0) / number(s, 1)), 1e-6)
                << "stage " << k + 1;
            EXPECT_NEAR(after[n].epsilon - before[n].epsilon, std::log(number(s, 2) / number(s, 3)), 1e-6)
                << "stage " << k + 1;
            // The cold tools chill the surface. The chill reaches about
            // sqrt(alpha d) = 0.5 mm deep in 50 ms, far from the axis, which
            // the plastic work heats almost adiabatically; conduction adds
            // alpha (1 + m) d2T/dr2 there, from the curvature the previous
            // cooling left. What remains is the conduction away from the axis
            // driven by the strain rate falling outwards: about 1 % of the rise
            // (4 alpha/dr times the mean gradient of the heating, times d), so
            // 2 % is allowed.
            EXPECT_LT(after[n].T, before[n].T - 50) << "stage " << k + 1;
            const double m = number(s, 4), d = number(s, 5);
            const double axisRate = std::log(number(s, 0) / number(s, 1)) / d;
            const double rise = adiabaticAxisRise(law, before[0].T, before[0].epsilon, axisRate, d);
            const double curvature = 2 * (before[1].T - before[0].T) / (before[1].r * before[1].r);
            const double conduction = alpha * (1 + m) * curvature * d;
            ASSERT_GT(rise, 1.0);
            EXPECT_NEAR(after[0].T - before[0].T, rise + conduction, 0.02 * rise) << "stage " << k + 1;
        } else {
            // Cooling moves no point and adds no strain.
            for (size_t i = 0; i <= n; ++i) {
                EXPECT_EQ(after[i].r, before[i].r) << "stage " << k + 1 << ", point " << i;
                EXPECT_EQ(after[i].epsilon, before[i].epsilon) << "stage " << k + 1 << ", point " << i;
            }
            // With no source and heat lost to the air the hottest point, the
            // core, cools and none falls below the ambient temperature. The
            // surface rewarms from the core after the chill of the pass.
            EXPECT_LT(maxTemperature(after), maxTemperature(before)) << "stage " << k + 1;
            EXPECT_LT(after[0].T, before[0].T) << "stage " << k + 1;
            EXPECT_GT(after[n].T, before[n].T) << "stage " << k + 1;
            EXPECT_GT(minTemperature(after), ambient) << "stage " << k + 1;
        }
        before = after;
        current = results;
    }
}

TEST(RollingSchedule, ScheduleScriptRunsTheExampleSchedule)
{
    TempDir dir;
    const std::string bindir = std::filesystem::path(OSTREL_FROID_EXE).parent_path().string();
    const std::string workdir = dir.file("run");
    const std::string command = "bash '" + std::string(OSTREL_SCRIPTS_DIR) + "/run-schedule.sh' '" + bindir + "' '" +
                                examples + "/schedule.txt' '" + parameterPath + "' '" + rheologyPath + "' '" +
                                initialProfilePath + "' '" + workdir + "'";
    const RunResult run = runShell(command, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // "final profile: <path>", then the file itself.
    const std::string marker = "final profile: ";
    const size_t at = run.out.rfind(marker);
    ASSERT_NE(at, std::string::npos) << run.out;
    const size_t end = run.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string finalPath = run.out.substr(at + marker.size(), end - at - marker.size());
    EXPECT_EQ(finalPath.rfind(workdir + "/", 0), 0u) << finalPath;
    ASSERT_TRUE(fileExists(finalPath)) << finalPath;
    const std::string content = readFile(finalPath);
    EXPECT_EQ(run.out.substr(end + 1), content);

    const std::vector<ProfileRow> initial = parseProfile(readFile(initialProfilePath));
    const std::vector<ProfileRow> final = parseProfile(content);
    ASSERT_EQ(final.size(), initial.size());
    // Strained and shrunk, and still hot.
    EXPECT_LT(final.back().r, initial.back().r);
    EXPECT_GT(final.front().epsilon, initial.front().epsilon);
    EXPECT_GT(minTemperature(final), ambient);
    EXPECT_LT(maxTemperature(final), 1200.0);
    for (const auto& entry : std::filesystem::directory_iterator(workdir))
        EXPECT_NE(entry.path().extension(), ".locked") << entry.path();
}

// Command lines of the programs shown in the README: lines that begin with
// build/release/bin/Ostrel, joined across trailing backslashes, split into words.
std::vector<std::vector<std::string>> readmeCommandLines(const std::string& readme)
{
    const std::string prefix = "build/release/bin/Ostrel";
    std::vector<std::vector<std::string>> commands;
    std::istringstream in(readme);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string command = line.substr(start);
        while (!command.empty() && command.back() == '\\' && std::getline(in, line))
            command = command.substr(0, command.size() - 1) + " " + line;
        std::istringstream words(command);
        std::vector<std::string> argv;
        for (std::string word; words >> word;)
            argv.push_back(word);
        commands.push_back(argv);
    }
    return commands;
}

// Each program line of the README runs as shown, in order, from a directory
// that holds examples/ as the project's root does.
TEST(RollingSchedule, ReadmeCommandLinesRun)
{
    const std::filesystem::path root = std::filesystem::path(examples).parent_path();
    const std::vector<std::vector<std::string>> commands = readmeCommandLines(readFile((root / "README.md").string()));
    // The pass and the cooling of the example, and the pass with the
    // four-coefficient law.
    ASSERT_EQ(commands.size(), 3u);

    TempDir dir;
    std::filesystem::copy(examples, dir.file("examples"), std::filesystem::copy_options::recursive);
    for (const std::vector<std::string>& argv : commands) {
        std::string shown;
        for (const std::string& word : argv)
            shown += word + " ";
        std::string executable;
        size_t argumentCount = 0, resultsArgument = 0;
        if (argv[0] == "build/release/bin/OstrelPasse") {
            executable = OSTREL_PASSE_EXE;
            argumentCount = 10;
            resultsArgument = 4;
        } else if (argv[0] == "build/release/bin/OstrelFroid") {
            executable = OSTREL_FROID_EXE;
            argumentCount = 5;
            resultsArgument = 3;
        } else {
            ADD_FAILURE() << "no such program: " << shown;
            continue;
        }
        // Extra arguments would be ignored by the program, so count them here.
        ASSERT_EQ(argv.size(), argumentCount + 1) << shown;
        const RunResult run = runProgram(executable, {argv.begin() + 1, argv.end()}, dir.path());
        ASSERT_EQ(run.status, 0) << shown << "\n" << run.out;
        const std::string results = dir.file(argv[resultsArgument]);
        ASSERT_TRUE(fileExists(results)) << shown;
        EXPECT_FALSE(fileExists(results + ".locked")) << shown;
        EXPECT_FALSE(parseProfile(readFile(results)).empty()) << shown;
    }
}

}  // namespace
