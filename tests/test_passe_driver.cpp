// OstrelPasse run as a user runs it: console log byte for byte, exit status,
// results file and lock file, on small fixtures in a fresh directory.

#include "kinematics.h"
#include "parameters.h"
#include "pass_scheme.h"
#include "rheology.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string version = "Ostrel v1.3";

// Tools at 950 degC, a contact that is not insulating.
const std::string parameterText =
    "lambda= 28\nrho= 7800\nC= 690\ndt= 0.1\nT_outil= 950\nlambda_outil= 20000\nEffus_outil= 13000\n";
const std::string parameterEcho =
    "     Conductivite,           lambda = 2.800e+01\n"
    "     Masse volumique,           rho = 7.800e+03\n"
    "     Chaleur massique,            C = 6.900e+02\n"
    "     Pas de temps,               dt = 1.000e-01\n"
    "     Temperature outillage,  T_tool = 9.500e+02\n"
    "     Coeff. transfert outillage, h_tool = 2.000e+04\n"
    "     Effusivite outillage,  effusiv = 1.300e+04\n";

// Four-coefficient law with A = 0: no flow stress, so no plastic work.
const std::string noStressLaw = "Arrhenius\nA 0\nm 0\nn 0\nQ 0\n";

// Five points from the axis to R = 0.02 m at the tools' temperature, with the
// strains of an earlier pass. Without plastic work the section stays at 950
// degC in every step, so a whole run's log is known.
const std::vector<ProfileRow> profileRows = {
    {0.0, 950, 0.1}, {0.005, 950, 0.12}, {0.01, 950, 0.15}, {0.015, 950, 0.2}, {0.02, 950, 0.3}};
const std::string profileStage =
    "\nLecture du fichier conditions initiales (profil.txt)\n"
    "     Nb. de points, n = 4\n"
    "     4 points lus :\n"
    "          Tmin = 950.00\n"
    "          Tmoy = 950.00\n"
    "          Tmax = 950.00\n"
    "          Rayon de la section,  R = 0.020000\n";

const std::string rheologyLine = "\nLecture du fichier rheologie (rheo.txt)\n";
const std::string resultsStage = resultsStageLines("out.txt", ResultsEcho::Nothing);

const std::string usageText =
    "Pas assez de parametres...\n"
    "syntaxe = OstrelPasse.exe 'fichier parametres' 'fichier rheologie' fichier entree' 'fichier sortie' "
    "'Section initiale''Section finale' 'Hauteur initiale' 'Hauteur finale' 'Rapport L/H' 'Tps Laminage'\n"
    "\n";

// The six numbers of the command line and their echo. S0 = 400 pi and
// S1 = 320 pi mm2 to four decimals: R1 = sqrt(320) mm = 0.0178885 m.
struct Geometry {
    std::string S0 = "1256.637", S1 = "1005.31", h0 = "40", h1 = "34", m = "1", d = "0.001";
    std::string S0echo = "1256.637000", S1echo = "1005.310000", h0echo = "40.000000", h1echo = "34.000000",
                mEcho = "1.000000", dEcho = "0.001";
};

Geometry withDuration(const std::string& d, const std::string& dEcho)
{
    Geometry g;
    g.d = d;
    g.dEcho = dEcho;
    return g;
}

std::vector<std::string> arguments(const Geometry& g, const std::string& parameters = "param.txt",
                                   const std::string& rheology = "rheo.txt", const std::string& profile = "profil.txt")
{
    return {parameters, rheology, profile, "out.txt", g.S0, g.S1, g.h0, g.h1, g.m, g.d};
}

std::string numberEcho(const Geometry& g)
{
    return "Section initiale : S0=" + g.S0echo + " (mm2)\n"
           "Section finale   : S1=" + g.S1echo + " (mm2)\n"
           "Hauteur initiale : h0=" + g.h0echo + " (mm)\n"
           "Hauteur finale   : h1=" + g.h1echo + " (mm)\n"
           "Ratio H/L        : H/L=" + g.mEcho + "\n"
           "Dur\xE9" "e laminage   : d=" + g.dEcho + " (s)\n";
}

std::string echoLines(const Geometry& g, const std::string& parameters = "param.txt",
                      const std::string& rheology = "rheo.txt", const std::string& profile = "profil.txt")
{
    return "Fichier parametres           : " + parameters + "\n"
           "Fichier rh\xE9ologie            : " + rheology + "\n"
           "Fichier conditions initiales : " + profile + "\n"
           "Fichier sortie               : out.txt\n" + numberEcho(g);
}

// Everything up to and including the rheology line of a run on the fixture.
std::string throughRheology(const std::string& out, const Geometry& g, const std::string& echo = parameterEcho)
{
    return bannerOf(out, version) + echoLines(g) + "\nLecture du fichier parametres (param.txt)\n" + echo +
           profileStage + rheologyLine;
}

// The stream prints a NaN with the sign the library gave it.
bool sameNumberLine(const std::string& actual, const std::string& expected)
{
    return actual == expected || (expected == "nan" && actual == "-nan");
}

// The files of one run in a fresh directory: the fixture unless replaced.
class PasseFiles {
public:
    PasseFiles()
    {
        write("param.txt", parameterText);
        write("rheo.txt", noStressLaw);
        write("profil.txt", formatProfile(profileRows));
    }
    void write(const std::string& name, const std::string& content) const { writeFile(dir_.file(name), content); }
    std::string path(const std::string& name) const { return dir_.file(name); }

    RunResult run(const std::vector<std::string>& args) const
    {
        return runProgram(OSTREL_PASSE_EXE, args, dir_.path());
    }
    // A refusal missed here would leave a loop of some 1e10 steps.
    RunResult runBounded(const std::vector<std::string>& args) const
    {
        return ::runBounded(OSTREL_PASSE_EXE, args, dir_.path());
    }

    std::string results() const { return readFile(dir_.file("out.txt")); }
    bool hasResults() const { return fileExists(dir_.file("out.txt")); }
    bool hasLock() const { return fileExists(dir_.file("out.txt.locked")); }

private:
    TempDir dir_;
};

// ------------------------------------------------------------ arguments

TEST(PasseUsage, FewerThanTenArgumentsPrintTheUsageText)
{
    std::vector<std::string> nine = arguments(Geometry{});
    nine.pop_back();
    const std::vector<std::vector<std::string>> argumentLists = {{}, {"param.txt"}, nine};
    for (const auto& args : argumentLists) {
        const PasseFiles files;
        const RunResult r = files.run(args);
        EXPECT_EQ(r.out, bannerOf(r.out, version) + usageText) << args.size() << " arguments";
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_FALSE(files.hasResults());
        EXPECT_FALSE(files.hasLock());
    }
}

TEST(PasseArguments, EleventhArgumentIgnored)
{
    const PasseFiles files;
    std::vector<std::string> eleven = arguments(Geometry{});
    eleven.push_back("0.5");
    const RunResult ten = files.run(arguments(Geometry{}));
    const std::string tenResults = files.results();
    const RunResult r = files.run(eleven);
    ASSERT_EQ(ten.status, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, ten.out);
    EXPECT_EQ(files.results(), tenResults);
}

TEST(PasseArguments, GeometryThatIsNoNumberIsTakenAsItsLeadingNumberOrZero)
{
    Geometry g;
    g.S0 = "abc";
    g.S1 = "";
    g.h0 = "x";
    g.h1 = "12abc";
    g.m = "m";
    g.d = "duree";
    g.S0echo = g.S1echo = g.h0echo = g.mEcho = "0.000000";
    g.h1echo = "12.000000";
    g.dEcho = "0.000";
    const PasseFiles files;
    const RunResult r = files.run(arguments(g));
    EXPECT_NE(r.out.find(numberEcho(g)), std::string::npos) << r.out;
    // No message: the run goes on, with d = 0 (no step) and R1 of a zero section.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> log = linesOf(r.out);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "0");
}

// ------------------------------------------------------------ no step

// The last two lines are R as read and R1 = sqrt(S1 / pi) / 1000, in the
// stream's default format: six significant digits, no trailing zeros,
// exponent form below 1e-4 and from 1e6 on. S1 = pi (1000 R1)^2 below.
struct RadiusCase {
    std::vector<ProfileRow> rows;  // empty: the fixture's
    const char* S1;
    const char* Rline;
    const char* R1line;
};

TEST(PasseRadii, LastTwoLinesAreRThenR1)
{
    const RadiusCase cases[] = {
        {{}, "1005.31", "0.02", "0.0178885"},
        {{}, "1256.637", "0.02", "0.02"},
        {{}, "0.01", "0.02", "5.6419e-05"},
        {{}, "3141592.653589793", "0.02", "1"},
        {{}, "3.141592653589793e12", "0.02", "1000"},
        {{}, "3.141592653589793e18", "0.02", "1e+06"},
        {{{0.0, 1000, 0}, {0.6, 1000, 0}, {1.234567, 1000, 0}}, "1005.31", "1.23457", "0.0178885"},
        // No positive radius: R is 0, not the largest radius below it.
        {{{-0.01, 1000, 0}, {-0.005, 1000, 0}}, "1005.31", "0", "0.0178885"},
    };
    for (const RadiusCase& c : cases) {
        SCOPED_TRACE(std::string("S1 = ") + c.S1 + ", R = " + c.Rline);
        const PasseFiles files;
        if (!c.rows.empty())
            files.write("profil.txt", formatProfile(c.rows));
        Geometry g = withDuration("0", "0.000");
        g.S1 = c.S1;
        const RunResult r = files.run(arguments(g));
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> log = linesOf(r.out);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], c.Rline);
        EXPECT_EQ(log.back(), c.R1line);
    }
}

struct NoStepCase {
    const char* name;
    std::vector<ProfileRow> rows;  // empty: the fixture's
    Geometry geometry;
    const char* Rline;
    const char* R1line;
};

Geometry noStepWithFinalSection(const std::string& S1, const std::string& S1echo, const std::string& d,
                                const std::string& dEcho)
{
    Geometry g = withDuration(d, dEcho);
    g.S1 = S1;
    g.S1echo = S1echo;
    return g;
}

TEST(PasseNoStep, ProfileWrittenBackAndNothingRefused)
{
    const NoStepCase cases[] = {
        {"zero duration", {}, withDuration("0", "0.000"), "0.02", "0.0178885"},
        {"negative duration", {}, withDuration("-0.5", "-0.500"), "0.02", "0.0178885"},
        // One point would be refused, and so would an infinite duration: -inf
        // is not greater than 0, so the time-loop checks are not made.
        {"single point, d = -inf", {{0.01, 950, 0.1}}, withDuration("-inf", "-inf"), "0.01", "0.0178885"},
        // A negative section would be refused; NaN is not greater than 0, so
        // the pass-geometry checks are not made.
        {"negative S1, d = nan", {}, noStepWithFinalSection("-1", "-1.000000", "nan", "nan"), "0.02", "nan"},
    };
    for (const NoStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PasseFiles files;
        const std::string input = formatProfile(c.rows.empty() ? profileRows : c.rows);
        files.write("profil.txt", input);
        const RunResult r = files.run(arguments(c.geometry));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.find("ERREUR"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(numberEcho(c.geometry)), std::string::npos) << r.out;
        // Scheme header right after the rheology line, no step line, then R and R1.
        const std::string tail = rheologyLine + passSchemeHeader() + resultsStage + c.Rline + "\n";
        const size_t at = r.out.rfind(tail);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string last = r.out.substr(at + tail.size());
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back(), '\n');
        EXPECT_TRUE(sameNumberLine(last.substr(0, last.size() - 1), c.R1line)) << r.out;
        EXPECT_EQ(files.results(), input);
        EXPECT_FALSE(files.hasLock());
    }
}

// ------------------------------------------------------------ refusals

TEST(PasseRefusal, ParameterFileMissing)
{
    const Geometry g;
    const PasseFiles files;
    const RunResult r = files.run(arguments(g, "absent.txt"));
    EXPECT_EQ(r.out, bannerOf(r.out, version) + echoLines(g, "absent.txt") +
                         "\nLecture du fichier parametres (absent.txt)\n"
                         "Le fichier n'existe pas !\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(files.hasResults());
    EXPECT_FALSE(files.hasLock());
}

TEST(PasseRefusal, ProfileFileMissing)
{
    const Geometry g;
    const PasseFiles files;
    const RunResult r = files.run(arguments(g, "param.txt", "rheo.txt", "absent.txt"));
    // The message has no line end, and the rheology file is never announced.
    EXPECT_EQ(r.out, bannerOf(r.out, version) + echoLines(g, "param.txt", "rheo.txt", "absent.txt") +
                         "\nLecture du fichier parametres (param.txt)\n" + parameterEcho +
                         "\nLecture du fichier conditions initiales (absent.txt)\n"
                         "ERREUR FATAL ! Le fichier n'existe pas.");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(files.hasResults());
    EXPECT_FALSE(files.hasLock());
}

struct RheologyRefusal {
    const char* name;
    const char* content;  // nullptr: no such file
    const char* d;
    const char* dEcho;
};

TEST(PasseRefusal, RheologyFileMissingOrIncomplete)
{
    const RheologyRefusal cases[] = {
        {"missing", nullptr, "0.001", "0.001"},
        // The file opens: it is the law that was not read whole.
        {"ten pairs of eleven", "HanselSpittel\nA 1800\nm1 -0.0029\nm2 0.13\nm3 0.13\nm4 -0.05\nm5 0\nm6 0\nm7 0\nm8 0\nm9 0\n",
         "0.001", "0.001"},
        {"missing, no step", nullptr, "0", "0.000"},
    };
    for (const RheologyRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        const PasseFiles files;
        if (c.content == nullptr)
            ASSERT_EQ(std::remove(files.path("rheo.txt").c_str()), 0);
        else
            files.write("rheo.txt", c.content);
        const Geometry g = withDuration(c.d, c.dEcho);
        const RunResult r = files.run(arguments(g));
        EXPECT_EQ(r.out, throughRheology(r.out, g) + "ERREUR FATAL ! Le fichier rheologie est absent ou incomplet.\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_FALSE(files.hasResults());
        EXPECT_FALSE(files.hasLock());
    }
}

struct PassRefusal {
    const char* name;
    std::string parameters;  // the parameter file
    std::string echo;        // its echo lines
    Geometry geometry;
    const char* message;
};

Geometry withS0(const std::string& S0, const std::string& S0echo)
{
    Geometry g;
    g.S0 = S0;
    g.S0echo = S0echo;
    return g;
}

TEST(PasseRefusal, BeforeTheSchemeWhenAStepIsToBeMade)
{
    const std::string zeroStep = "     Pas de temps,               dt = 0.000e+00\n";
    const PassRefusal cases[] = {
        {"infinite duration", parameterText, parameterEcho, withDuration("inf", "inf"),
         "ERREUR FATAL ! La duree du calcul est infinie."},
        // 1e-321 is held as the subnormal 9.980e-322 and echoed so; a
        // thousandth of it is below half the smallest subnormal, so the step
        // in seconds is 0.
        {"step vanishing in the division by 1000", "dt= 1e-321\n",
         "     Pas de temps,               dt = 9.980e-322\n", Geometry{},
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s)."},
        {"zero section", parameterText, parameterEcho, withS0("0", "0.000000"),
         "ERREUR FATAL ! Sections et hauteurs de la passe doivent etre strictement positives."},
        // Both wrong: the time-loop checks come first.
        {"zero step and zero section", "dt= 0\n", zeroStep, withS0("0", "0.000000"),
         "ERREUR FATAL ! Le pas de temps doit etre strictement positif (dt = 0.000e+00 s)."},
    };
    for (const PassRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        const PasseFiles files;
        files.write("param.txt", c.parameters);
        const RunResult r = files.runBounded(arguments(c.geometry));
        EXPECT_EQ(r.out, throughRheology(r.out, c.geometry, c.echo) + c.message + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_FALSE(files.hasResults());
        EXPECT_FALSE(files.hasLock());
    }
}

// ------------------------------------------------------------ a real pass

// Step lines "%10.2e %10.2lf %10.2lf" between the column titles and the
// results header; returns their time fields.
std::vector<std::string> stepTimes(const std::string& out)
{
    const size_t from = out.find(passSchemeHeader());
    const size_t to = out.find(resultsStage);
    if (from == std::string::npos || to == std::string::npos || to < from) {
        ADD_FAILURE() << "no scheme or results stage in:\n" << out;
        return {};
    }
    const size_t start = from + passSchemeHeader().size();
    std::vector<std::string> times;
    for (const std::string& line : linesOf(out.substr(start, to - start))) {
        EXPECT_EQ(line.size(), 32u) << line;
        times.push_back(line.substr(0, 10));
    }
    return times;
}

TEST(PasseRun, CompletedPass)
{
    const Geometry g;  // d = 1 ms in steps of 0.1 ms
    const PasseFiles files;
    const RunResult r = files.run(arguments(g));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // Ten steps: after nine the running sum is just above 0.9 ms, so the
    // tenth is cut to end at d exactly and no floored step follows. The
    // section stays at the tools' temperature. Nothing stands between the
    // results header and the line naming the results file; then R and R1.
    std::string steps;
    for (const char* t : {"1.00e-04", "2.00e-04", "3.00e-04", "4.00e-04", "5.00e-04", "6.00e-04", "7.00e-04",
                          "8.00e-04", "9.00e-04", "1.00e-03"})
        steps += std::string("  ") + t + "     950.00     950.00\n";
    EXPECT_EQ(r.out, throughRheology(r.out, g) + passSchemeHeader() + steps + resultsStage + "0.02\n0.0178885\n");
    EXPECT_FALSE(files.hasLock());

    // Radii shrunk to R1 r/R with R1 = 17.8885 mm; strains grown by
    // ln(1256.637 / 1005.31) = 0.223143 on the axis, ln(40 / 34) = 0.162519
    // at R, linearly in between. Six decimals here and in the file.
    const double radius[] = {0.0, 0.004472, 0.008944, 0.013416, 0.017889};
    const double gained[] = {0.223143, 0.207987, 0.192831, 0.177675, 0.162519};
    const std::vector<ProfileRow> result = parseProfile(files.results());
    ASSERT_EQ(result.size(), profileRows.size());
    for (size_t i = 0; i < result.size(); ++i) {
        EXPECT_NEAR(result[i].r, radius[i], 1e-6 + 1e-9) << i;
        EXPECT_NEAR(result[i].T, 950.0, 1e-6) << i;
        EXPECT_NEAR(result[i].epsilon, profileRows[i].epsilon + gained[i], 1e-6 + 1e-9) << i;
    }
}

TEST(PasseRun, TimeStepEchoedAsWrittenAndTakenInMilliseconds)
{
    const PasseFiles files;
    files.write("param.txt", "dt= 0.25\n");
    const RunResult r = files.run(arguments(Geometry{}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nLecture du fichier parametres (param.txt)\n"
                         "     Pas de temps,               dt = 2.500e-01\n"
                         "\nLecture du fichier conditions initiales"),
              std::string::npos)
        << r.out;
    // 0.25 ms steps up to 1 ms: four sums exact in binary, no floored step.
    const std::vector<std::string> expected = {"  2.50e-04", "  5.00e-04", "  7.50e-04", "  1.00e-03"};
    EXPECT_EQ(stepTimes(r.out), expected);
}

TEST(PasseRun, AdiabaticPassHeatsEveryPointBySigmaTimesStrainOverRhoC)
{
    // Insulated surface (no tool heat-transfer coefficient), uniform start,
    // constant flow stress of 150 MPa, S0/S1 = h0/h1 = 1.25 so that every
    // point has the same strain rate: conduction has nothing to carry and all
    // the plastic work stays where it is done. S0 = 400 pi, S1 = 320 pi mm2
    // (R = 0.02 m, R1 = sqrt(320) mm), 50 ms in the default 0.1 ms steps.
    const PasseFiles files;
    files.write("param.txt", "lambda= 28\nrho= 7800\nC= 690\nlambda_outil= 0\n");
    files.write("rheo.txt", "Arrhenius\nA 150\nm 0\nn 0\nQ 0\n");
    const std::vector<double> radii = {0.0, 0.003, 0.007, 0.012, 0.016, 0.02};
    std::vector<ProfileRow> rows;
    for (double r : radii)
        rows.push_back({r, 1050.0, 0.25});
    files.write("profil.txt", formatProfile(rows));
    const RunResult run = files.run({"param.txt", "rheo.txt", "profil.txt", "out.txt", "1256.6370614359173",
                                     "1005.3096491487338", "40", "32", "1", "0.05"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(passSchemeHeader() + "  1.00e-04 "), std::string::npos);

    // 150e6 Pa * ln 1.25 / (7800 kg/m3 * 690 J/(kg K)) = 6.2192 K.
    const double strain = std::log(1.25);
    const double rise = 150e6 * strain / (7800.0 * 690.0);
    const std::vector<ProfileRow> out = parseProfile(files.results());
    ASSERT_EQ(out.size(), rows.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Six decimals in the file (5e-7) and the rounding of the run.
        EXPECT_NEAR(out[i].T, 1050.0 + rise, 1e-6) << "point " << i;
        EXPECT_NEAR(out[i].epsilon, 0.25 + strain, 1e-6) << "point " << i;
        EXPECT_NEAR(out[i].r, std::sqrt(320.0) / 1000 * radii[i] / 0.02, 1e-6) << "point " << i;
    }
}

// The pass the program runs, made in this process on the same inputs: the
// fixture's parameter and rheology files and geometry, with this m.
std::string inProcessResults(const std::string& rheologyPath, const std::vector<ProfileRow>& rows, double m)
{
    ThermalParameters params = defaultParameters(ParameterKeys::RollingPass);
    params.lambda = 28;
    params.rho = 7800;
    params.C = 690;
    params.dt = 0.1;  // ms, as in the file
    params.T_tool = 950;
    params.h_tool = 20000;
    params.effusiv = 13000;
    const PassConstants constants = derivePassQuantities(params);
    const PassGeometry geometry = {1256.637, 1005.31, 40, 34, m, 0.001};
    Section section = sectionFromRows(rows);
    const PassKinematics kinematics = preparePassKinematics(geometry, section.profile);
    RheologyLaw law;
    readRheologyFile(law, rheologyPath.c_str());
    EXPECT_TRUE(law.loaded);
    captureStdout([&] {
        RollingPassScheme(params, constants, geometry, law, kinematics, section.profile, section.storage);
    });
    return formatProfile(section.profile);
}

TEST(PasseRun, NinthArgumentIsTheRadialTermCoefficient)
{
    // Hot core, cooler surface: the (m/r) dT/dr term carries heat only where
    // T varies with r. On the axis alpha (1 + m) 2 (30 K) / (5 mm)^2 cools
    // by 0.0125 K per unit of m over the 1 ms pass, far above the file's
    // 1e-6 K. m = 0, 1, 2 is none of the other numbers, so a swapped argument
    // fails too.
    const std::vector<ProfileRow> rows = {
        {0.0, 1150, 0.1}, {0.005, 1120, 0.12}, {0.01, 1070, 0.15}, {0.015, 1000, 0.2}, {0.02, 900, 0.3}};
    std::vector<std::string> results;
    for (const char* m : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("m = ") + m);
        const PasseFiles files;
        files.write("profil.txt", formatProfile(rows));
        Geometry g;
        g.m = m;
        const RunResult r = files.run(arguments(g));
        ASSERT_EQ(r.status, 0) << r.out;
        results.push_back(files.results());
        EXPECT_EQ(results.back(), inProcessResults(files.path("rheo.txt"), rows, std::atof(m)));
    }
    EXPECT_NE(results[0], results[1]);
    EXPECT_NE(results[1], results[2]);
    EXPECT_NE(results[0], results[2]);
}

TEST(PasseRun, LockFileLeftByAnEarlierRunDoesNotStopIt)
{
    const PasseFiles files;
    files.write("out.txt.locked", "stale");
    files.write("out.txt", "old results");
    const RunResult r = files.run(arguments(withDuration("0", "0.000")));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(files.hasLock());
    EXPECT_EQ(files.results(), formatProfile(profileRows));
}

}  // namespace
