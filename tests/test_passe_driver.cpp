// OstrelPasse end to end: console log byte for byte, exit status, results
// file and lock file, on small fixtures in a fresh directory.

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const std::string parameterText =
    "lambda= 28\nrho= 7800\nC= 690\ndt= 0.1\nT_outil= 150\nlambda_outil= 20000\nEffus_outil= 13000\n";
const std::string parameterEcho =
    "     Conductivite,           lambda = 2.800e+01\n"
    "     Masse volumique,           rho = 7.800e+03\n"
    "     Chaleur massique,            C = 6.900e+02\n"
    "     Pas de temps,               dt = 1.000e-01\n"
    "     Temperature outillage,  T_tool = 1.500e+02\n"
    "     Coeff. transfert outillage, h_tool = 2.000e+04\n"
    "     Effusivite outillage,  effusiv = 1.300e+04\n";

// A hot-rolling steel law: 1800 MPa scale, softening with temperature.
const std::string rheologyText =
    "HanselSpittel\nA 1800\nm1 -0.0029\nm2 0.13\nm3 0.13\nm4 -0.05\nm5 0\nm6 0\nm7 0\nm8 0\nm9 0\nepsmax 5\n";

// Five points from the axis to R = 0.02 m, uniformly at 1100 degC.
const std::vector<ProfileRow> profileRows = {
    {0.0, 1100, 0}, {0.005, 1100, 0}, {0.01, 1100, 0}, {0.015, 1100, 0}, {0.02, 1100, 0}};
const std::string profileStage =
    "\nLecture du fichier conditions initiales (profil.txt)\n"
    "     Nb. de points, n = 4\n"
    "     4 points lus :\n"
    "          Tmin = 1100.00\n"
    "          Tmoy = 1100.00\n"
    "          Tmax = 1100.00\n"
    "          Rayon de la section,  R = 0.020000\n";

const std::string rheologyLine = "\nLecture du fichier rheologie (rheo.txt)\n";
const std::string schemeHeader =
    sectionHeader("Resolution du schema thermique") + "     temps       Tmin       Tmax\n";
const std::string resultsStage = sectionHeader("Ecriture des resultats") + "Ecriture du fichier resultats (out.txt)\n";

const std::string usageText =
    "Pas assez de parametres...\n"
    "syntaxe = OstrelPasse.exe 'fichier parametres' 'fichier rheologie' fichier entree' 'fichier sortie' "
    "'Section initiale''Section finale' 'Hauteur initiale' 'Hauteur finale' 'Rapport L/H' 'Tps Laminage'\n"
    "\n";

// The six numbers of the command line and their echo.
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

std::string echoLines(const Geometry& g, const std::string& parameters = "param.txt",
                      const std::string& rheology = "rheo.txt", const std::string& profile = "profil.txt")
{
    return "Fichier parametres           : " + parameters + "\n"
           "Fichier rh\xE9ologie            : " + rheology + "\n"
           "Fichier conditions initiales : " + profile + "\n"
           "Fichier sortie               : out.txt\n"
           "Section initiale : S0=" + g.S0echo + " (mm2)\n"
           "Section finale   : S1=" + g.S1echo + " (mm2)\n"
           "Hauteur initiale : h0=" + g.h0echo + " (mm)\n"
           "Hauteur finale   : h1=" + g.h1echo + " (mm)\n"
           "Ratio H/L        : H/L=" + g.mEcho + "\n"
           "Dur\xE9" "e laminage   : d=" + g.dEcho + " (s)\n";
}

// The banner's credit is free text: take the version line from the output,
// check its form, and expect the rest of the banner around it.
std::string bannerOf(const std::string& out)
{
    const size_t first = out.find('\n');
    const size_t second = first == std::string::npos ? first : out.find('\n', first + 1);
    if (second == std::string::npos) {
        ADD_FAILURE() << "no banner in:\n" << out;
        return bannerAndFirstHeader("Ostrel v1.3 (?)");
    }
    const std::string line = out.substr(first + 1, second - first - 1);
    EXPECT_EQ(line.rfind("Ostrel v1.3 (", 0), 0u) << line;
    EXPECT_TRUE(line.size() > 14 && line.back() == ')') << line;
    return bannerAndFirstHeader(line);
}

// Everything up to and including the rheology line of a run on the fixtures.
std::string throughRheology(const std::string& out, const Geometry& g)
{
    return bannerOf(out) + echoLines(g) + "\nLecture du fichier parametres (param.txt)\n" + parameterEcho + profileStage +
           rheologyLine;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class PasseDriver : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("param.txt"), parameterText);
        writeFile(dir.file("rheo.txt"), rheologyText);
        writeFile(dir.file("profil.txt"), formatProfile(profileRows));
    }

    RunResult run(const std::vector<std::string>& args) { return runProgram(OSTREL_PASSE_EXE, args, dir.path()); }

    void expectNoResults()
    {
        EXPECT_FALSE(fileExists(dir.file("out.txt")));
        EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
    }

    TempDir dir;
};

// ------------------------------------------------------------ usage

TEST_F(PasseDriver, UsageTextForTooFewArguments)
{
    std::vector<std::vector<std::string>> argumentLists = {{}, {"param.txt"}};
    std::vector<std::string> nine = arguments(Geometry{});
    nine.pop_back();
    argumentLists.push_back(nine);
    for (const auto& args : argumentLists) {
        const RunResult r = run(args);
        EXPECT_EQ(r.out, bannerOf(r.out) + usageText) << args.size() << " arguments";
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        expectNoResults();
    }
}

TEST_F(PasseDriver, EleventhArgumentIgnored)
{
    const Geometry g = withDuration("0", "0.000");
    std::vector<std::string> eleven = arguments(g);
    eleven.push_back("0.5");
    const RunResult ten = run(arguments(g));
    const std::string tenResults = readFile(dir.file("out.txt"));
    const RunResult r = run(eleven);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, ten.out);
    EXPECT_EQ(readFile(dir.file("out.txt")), tenResults);
    EXPECT_EQ(r.out, throughRheology(r.out, g) + schemeHeader + resultsStage + "0.02\n0.0178885\n");
}

// ------------------------------------------------------------ no step

TEST_F(PasseDriver, ZeroDurationWritesTheInitialProfileBack)
{
    for (const auto& d : {std::pair<std::string, std::string>{"0", "0.000"}, {"-0.5", "-0.500"}}) {
        const Geometry g = withDuration(d.first, d.second);
        const RunResult r = run(arguments(g));
        EXPECT_EQ(r.status, 0) << "d = " << d.first;
        EXPECT_EQ(r.err, "");
        // Scheme header and column titles but no step line; R then R1 close the log.
        EXPECT_EQ(r.out, throughRheology(r.out, g) + schemeHeader + resultsStage + "0.02\n0.0178885\n");
        EXPECT_EQ(readFile(dir.file("out.txt")), formatProfile(profileRows));
        EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
    }
}

TEST_F(PasseDriver, GeometryArgumentsThatAreNoNumbers)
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
    const RunResult r = run(arguments(g));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // d = 0 makes no step, so nothing is refused; R1 of a zero section is 0.
    EXPECT_EQ(r.out, throughRheology(r.out, g) + schemeHeader + resultsStage + "0.02\n0\n");
    EXPECT_EQ(readFile(dir.file("out.txt")), formatProfile(profileRows));
}

// Default stream format of a double: six significant digits, no trailing
// zeros, exponent form below 1e-4 and from 1e6 on.
struct RadiusCase {
    const char* S1;
    const char* R1line;
};

TEST_F(PasseDriver, FinalRadiusPrintedWithSixSignificantDigits)
{
    const RadiusCase cases[] = {
        {"1005.31", "0.0178885"},       {"1256.637", "0.02"}, {"0.01", "5.6419e-05"},
        {"3141592.653589793", "1"},     {"3.141592653589793e12", "1000"},
        {"3.141592653589793e18", "1e+06"},
    };
    for (const RadiusCase& c : cases) {
        Geometry g = withDuration("0", "0.000");
        g.S1 = c.S1;
        const RunResult r = run(arguments(g));
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> log = lines(r.out);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "0.02") << "S1 = " << c.S1;
        EXPECT_EQ(log.back(), c.R1line) << "S1 = " << c.S1;
    }
}

TEST_F(PasseDriver, InitialRadiusPrintedWithSixSignificantDigits)
{
    writeFile(dir.file("wide.txt"), formatProfile({{0.0, 1000, 0}, {0.6, 1000, 0}, {1.234567, 1000, 0}}));
    const RunResult r = run(arguments(withDuration("0", "0.000"), "param.txt", "rheo.txt", "wide.txt"));
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> log = lines(r.out);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "1.23457");
    EXPECT_EQ(log.back(), "0.0178885");
}

// ------------------------------------------------------------ refusals

TEST_F(PasseDriver, MissingParameterFile)
{
    const Geometry g;
    const RunResult r = run(arguments(g, "absent.txt"));
    EXPECT_EQ(r.out, bannerOf(r.out) + echoLines(g, "absent.txt") +
                         "\nLecture du fichier parametres (absent.txt)\n"
                         "Le fichier n'existe pas !\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    expectNoResults();
}

TEST_F(PasseDriver, MissingProfileFile)
{
    const Geometry g;
    const RunResult r = run(arguments(g, "param.txt", "rheo.txt", "absent.txt"));
    // The message has no line end, and the rheology file is never announced.
    EXPECT_EQ(r.out, bannerOf(r.out) + echoLines(g, "param.txt", "rheo.txt", "absent.txt") +
                         "\nLecture du fichier parametres (param.txt)\n" + parameterEcho +
                         "\nLecture du fichier conditions initiales (absent.txt)\n"
                         "ERREUR FATAL ! Le fichier n'existe pas.");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    expectNoResults();
}

struct RheologyRefusal {
    const char* name;
    const char* content;  // nullptr: no such file; "/": a directory
    const char* d;
    const char* dEcho;
};

TEST_F(PasseDriver, RheologyFileMissingOrIncompleteIsRefused)
{
    const RheologyRefusal cases[] = {
        {"missing", nullptr, "0.001", "0.001"},
        {"directory", "/", "0.001", "0.001"},
        {"empty", "", "0.001", "0.001"},
        {"ten pairs of eleven", "HanselSpittel\nA 1800\nm1 -0.0029\nm2 0.13\nm3 0.13\nm4 -0.05\nm5 0\nm6 0\nm7 0\nm8 0\nm9 0\n",
         "0.001", "0.001"},
        {"three pairs of four", "Arrhenius\nA 80\nn 0.25\nm 0.15\n", "0.001", "0.001"},
        {"number that does not parse", "Arrhenius\nA 80\nn abc\nm 0.15\nQ 30\n", "0.001", "0.001"},
        // Refused even when no step would be made.
        {"missing, no step", nullptr, "0", "0.000"},
    };
    for (const RheologyRefusal& c : cases) {
        TempDir here;
        writeFile(here.file("param.txt"), parameterText);
        writeFile(here.file("profil.txt"), formatProfile(profileRows));
        if (c.content != nullptr && std::string(c.content) == "/")
            ASSERT_EQ(mkdir(here.file("rheo.txt").c_str(), 0755), 0);
        else if (c.content != nullptr)
            writeFile(here.file("rheo.txt"), c.content);
        const Geometry g = withDuration(c.d, c.dEcho);
        const RunResult r = runProgram(OSTREL_PASSE_EXE, arguments(g), here.path());
        EXPECT_EQ(r.out, throughRheology(r.out, g) + "ERREUR FATAL ! Le fichier rheologie est absent ou incomplet.\n")
            << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_FALSE(fileExists(here.file("out.txt"))) << c.name;
        EXPECT_FALSE(fileExists(here.file("out.txt.locked"))) << c.name;
    }
}

const char* const geometryMessage =
    "ERREUR FATAL ! Sections et hauteurs de la passe doivent etre strictement positives.\n";

struct KinematicsCase {
    const char* name;
    int which;  // 0..3: S0, S1, h0, h1
    const char* value;
    const char* echo;
};

const KinematicsCase badGeometry[] = {
    {"S0 zero", 0, "0", "0.000000"},
    {"S1 negative", 1, "-5", "-5.000000"},
    {"h0 no number", 2, "abc", "0.000000"},
    {"h1 zero", 3, "0", "0.000000"},
    {"h1 negative", 3, "-34", "-34.000000"},
};

Geometry withBad(const KinematicsCase& c, const std::string& d, const std::string& dEcho)
{
    Geometry g = withDuration(d, dEcho);
    std::string* values[] = {&g.S0, &g.S1, &g.h0, &g.h1};
    std::string* echoes[] = {&g.S0echo, &g.S1echo, &g.h0echo, &g.h1echo};
    *values[c.which] = c.value;
    *echoes[c.which] = c.echo;
    return g;
}

TEST_F(PasseDriver, NonPositiveSectionOrHeightRefusedWhenThePassHasADuration)
{
    for (const KinematicsCase& c : badGeometry) {
        const Geometry g = withBad(c, "0.001", "0.001");
        const RunResult r = run(arguments(g));
        EXPECT_EQ(r.out, throughRheology(r.out, g) + geometryMessage) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        expectNoResults();
    }
}

TEST_F(PasseDriver, NonPositiveSectionOrHeightAcceptedWithoutDuration)
{
    for (const KinematicsCase& c : badGeometry) {
        for (const auto& d : {std::pair<std::string, std::string>{"0", "0.000"}, {"-1", "-1.000"}}) {
            const Geometry g = withBad(c, d.first, d.second);
            const RunResult r = run(arguments(g));
            EXPECT_EQ(r.status, 0) << c.name << ", d = " << d.first;
            EXPECT_EQ(r.err, "");
            // sqrt of a negative section: the stream prints a NaN, whose sign
            // is the library's.
            const std::string head = throughRheology(r.out, g) + schemeHeader + resultsStage + "0.02\n";
            if (c.which == 1)
                EXPECT_TRUE(r.out == head + "nan\n" || r.out == head + "-nan\n") << c.name << ":\n" << r.out;
            else
                EXPECT_EQ(r.out, head + "0.0178885\n") << c.name << ", d = " << d.first;
            EXPECT_EQ(readFile(dir.file("out.txt")), formatProfile(profileRows));
            EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
        }
    }
}

TEST_F(PasseDriver, ProfileWithoutPositiveRadius)
{
    // Radii increasing to 0: a valid grid whose section radius R is 0.
    const std::vector<ProfileRow> rows = {{-0.01, 1100, 0}, {0.0, 1100, 0}};
    writeFile(dir.file("r0.txt"), formatProfile(rows));
    const std::string stage =
        "\nLecture du fichier conditions initiales (r0.txt)\n"
        "     Nb. de points, n = 1\n"
        "     1 points lus :\n"
        "          Tmin = 1100.00\n"
        "          Tmoy = 1100.00\n"
        "          Tmax = 1100.00\n"
        "          Rayon de la section,  R = 0.000000\n";
    for (const auto& d : {std::pair<std::string, std::string>{"0.001", "0.001"}, {"0", "0.000"}}) {
        const Geometry g = withDuration(d.first, d.second);
        const RunResult r = run(arguments(g, "param.txt", "rheo.txt", "r0.txt"));
        const std::string head = bannerOf(r.out) + echoLines(g, "param.txt", "rheo.txt", "r0.txt") +
                                 "\nLecture du fichier parametres (param.txt)\n" + parameterEcho + stage + rheologyLine;
        EXPECT_EQ(r.err, "");
        if (d.first == "0.001") {
            EXPECT_EQ(r.out, head + "ERREUR FATAL ! Le profil n'a aucun rayon positif (R = 0).\n");
            EXPECT_EQ(r.status, 255);
            expectNoResults();
        } else {
            EXPECT_EQ(r.out, head + schemeHeader + resultsStage + "0\n0.0178885\n");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(readFile(dir.file("out.txt")), formatProfile(rows));
            EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
        }
    }
}

// ------------------------------------------------------------ a real pass

// Step lines "%10.2e %10.2lf %10.2lf" between the column titles and the
// results header; returns their time fields.
std::vector<std::string> stepTimes(const std::string& steps)
{
    std::vector<std::string> times;
    for (const std::string& line : lines(steps)) {
        EXPECT_EQ(line.size(), 32u) << line;
        double t, tmin, tmax;
        char tail;
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf%c", &t, &tmin, &tmax, &tail), 3) << line;
        times.push_back(line.substr(0, 10));
    }
    return times;
}

TEST_F(PasseDriver, CompletedPass)
{
    const Geometry g;  // d = 0.001 s in steps of dt = 0.1 ms
    const RunResult r = run(arguments(g));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    const std::string head = throughRheology(r.out, g) + schemeHeader;
    const std::string tail = resultsStage + "0.02\n0.0178885\n";
    ASSERT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    // Nothing between the results header and the line naming the results
    // file: no lock-file name, no bare results path; then R and R1.
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.out.find(".locked"), std::string::npos);

    // The file's dt is in ms: 0.1 ms steps up to 1 ms. The summed steps may
    // fall short of d by rounding, followed then by one 1e-12 s step.
    const std::vector<std::string> times = stepTimes(r.out.substr(head.size(), r.out.size() - head.size() - tail.size()));
    ASSERT_GE(times.size(), 10u);
    EXPECT_LE(times.size(), 11u);
    EXPECT_EQ(times.front(), "  1.00e-04");
    EXPECT_EQ(times[4], "  5.00e-04");
    EXPECT_EQ(times.back(), "  1.00e-03");

    EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
    // Radii shrunk to R1 rn[i], strains grown by ln(S0/S1) on the axis to
    // ln(h0/h1) at R; the file holds six decimals.
    const std::vector<ProfileRow> result = parseProfile(readFile(dir.file("out.txt")));
    ASSERT_EQ(result.size(), 5u);
    const double R1 = std::sqrt(1005.31 / 3.141592653589793) / 1000;
    const double LS = std::log(1256.637 / 1005.31), Lh = std::log(40.0 / 34.0);
    for (size_t i = 0; i < result.size(); ++i) {
        const double rn = profileRows[i].r / 0.02;
        EXPECT_NEAR(result[i].r, R1 * rn, 5e-7 + 1e-9) << i;
        EXPECT_NEAR(result[i].epsilon, LS + (Lh - LS) * rn, 5e-7 + 1e-9) << i;
        EXPECT_TRUE(std::isfinite(result[i].T)) << i;
    }
}

TEST_F(PasseDriver, TimeStepEchoedAsWrittenAndUsedInMilliseconds)
{
    writeFile(dir.file("param.txt"), "dt= 0.25\n");
    const Geometry g;
    const RunResult r = run(arguments(g));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string head = bannerOf(r.out) + echoLines(g) +
                             "\nLecture du fichier parametres (param.txt)\n"
                             "     Pas de temps,               dt = 2.500e-01\n" +
                             profileStage + rheologyLine + schemeHeader;
    const std::string tail = resultsStage + "0.02\n0.0178885\n";
    ASSERT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    const std::vector<std::string> times = stepTimes(r.out.substr(head.size(), r.out.size() - head.size() - tail.size()));
    ASSERT_GE(times.size(), 4u);
    EXPECT_LE(times.size(), 5u);
    EXPECT_EQ(times.front(), "  2.50e-04");
    EXPECT_EQ(times[1], "  5.00e-04");
    EXPECT_EQ(times.back(), "  1.00e-03");
}

TEST_F(PasseDriver, LockFileLeftByAnEarlierRunIsRemoved)
{
    writeFile(dir.file("out.txt.locked"), "stale");
    writeFile(dir.file("out.txt"), "old results");
    const RunResult r = run(arguments(withDuration("0", "0.000")));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fileExists(dir.file("out.txt.locked")));
    EXPECT_EQ(readFile(dir.file("out.txt")), formatProfile(profileRows));
}

}  // namespace
