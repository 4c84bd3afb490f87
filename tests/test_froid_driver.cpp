// OstrelFroid run as a user runs it: console output, exit status and the
// files left in the working directory. Each path of the run has its whole log
// compared once; the other tests look only at the lines they are about.

#include "parameters.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

const std::string exe = OSTREL_FROID_EXE;
const std::string version = "Ostrel v1.1";

const std::string usageText =
    "Pas assez de param\xE8tres...\n"
    "syntaxe = OstrelFroid.exe 'fichier parametres' 'fichier entree' 'fichier sortie' 'Temps interpasse' "
    "'Rapport L/H'\n\n";

std::string argumentEcho(const std::string& params, const std::string& initial, const std::string& results,
                         const std::string& timeEcho)
{
    return "Fichier parametres           : " + params + "\n" + "Fichier conditions initiales : " + initial + "\n"
           + "Fichier sortie               : " + results + "\n" + "Temps de refroidissement     = " + timeEcho
           + " (s)\n" + "\nLecture du fichier parametres (" + params + ")\n";
}

// Parameter file of the fixture: two cooling keys, a time step, a tool key
// that this program skips.
const std::string parameterText = "lambda= 28.0\nh= 15\ndt= 2.5\nT_outil= 150\n";
const std::string parameterEcho = "     Conductivite,           lambda = 2.800e+01\n"
                                  "     Echange thermique,           h = 1.500e+01\n"
                                  "     Pas de temps,               dt = 2.500e+00\n";

// What that file gives: the defaults with its three cooling keys, radiation
// on (epsilon at its default).
ThermalParameters fixtureParameters()
{
    ThermalParameters p = defaultParameters(ParameterKeys::Interpass);
    p.lambda = 28.0;
    p.h = 15.0;
    p.dt = 2.5;
    return p;
}

// A 2 cm bar hot at the axis: n = 4.
const std::vector<ProfileRow> initialRows = {
    {0.0, 1100.0, 0.0}, {0.005, 1090.0, 0.1}, {0.01, 1075.0, 0.2}, {0.015, 1050.0, 0.3}, {0.02, 1000.0, 0.4},
};

std::string profileLines(const std::string& initial)
{
    return "\nLecture du fichier conditions initiales (" + initial + ")\n"
           + "     Nb. de points, n = 4\n"
             "     4 points lus :\n"
             "          Tmin = 1000.00\n"
             "          Tmoy = 1063.00\n"
             "          Tmax = 1100.00\n"
             "          Rayon de la section,  R = 0.020000\n";
}

// This program names the lock file and the results file before writing.
const ResultsEcho froidEcho = ResultsEcho::LockAndResultsPaths;
const std::string froidResults = resultsStageLines("resultats.txt", froidEcho);

// Log of a run with the fixture's files and a time of 0, up to the results
// stage.
std::string logBeforeResults(const std::string& out, const std::string& results)
{
    return bannerOf(out, version) + argumentEcho("parametres.txt", "profil.txt", results, "0.000") + parameterEcho
           + profileLines("profil.txt") + coolingSchemeHeader();
}

// The scheme's part of a run's log, from its header to the results header.
std::string schemePart(const std::string& out)
{
    const size_t begin = out.find(coolingSchemeHeader());
    const size_t end = out.find(sectionHeader("Ecriture des resultats"));
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        ADD_FAILURE() << "scheme or results header missing:\n" << out;
        return "";
    }
    return out.substr(begin, end - begin);
}

// The same cooling computed in this process: what the scheme prints, and the
// results file as the program writes it.
struct InProcess {
    std::string log;
    std::string results;
};

InProcess coolInProcess(const std::vector<ProfileRow>& rows, const ThermalParameters& params,
                        double interpassTime, double m)
{
    Section s = sectionFromRows(rows);
    InProcess cooled;
    cooled.log = coolSection(s, params, interpassTime, m);
    cooled.results = formatProfile(s.profile);
    return cooled;
}

const std::set<std::string> inputsOnly = {"parametres.txt", "profil.txt"};
const std::set<std::string> inputsAndResults = {"parametres.txt", "profil.txt", "resultats.txt"};

class FroidRun : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("parametres.txt"), parameterText);
        writeFile(dir.file("profil.txt"), formatProfile(initialRows));
    }

    RunResult run(const std::vector<std::string>& args) { return runProgram(exe, args, dir.path()); }

    TempDir dir;
};

// --- Command line ---

// Banner and first header are spelled out line by line once here, as the user
// sees them; the other logs build them with bannerOf. With up to four
// arguments nothing given is echoed and no file is opened.
TEST_F(FroidRun, TooFewArgumentsPrintUsage)
{
    const std::vector<std::string> all = {"parametres.txt", "profil.txt", "resultats.txt", "10"};
    const std::string rule(58, '-');
    for (size_t count = 0; count <= all.size(); ++count) {
        SCOPED_TRACE(count);
        RunResult r = run(std::vector<std::string>(all.begin(), all.begin() + count));
        EXPECT_EQ(r.out, rule + "\n" + versionLineOf(r.out, version) + "\n" + rule + "\n" + "\n" + "\n" + rule
                             + "\n" + "Lecture des fichiers de donnees\n" + rule + "\n" + "\n" + usageText);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir.path()), inputsOnly);
    }
}

TEST_F(FroidRun, ArgumentsBeyondTheFifthIgnored)
{
    const RunResult five = run({"parametres.txt", "profil.txt", "resultats.txt", "12.5", "1"});
    const std::string fiveResults = readFile(dir.file("resultats.txt"));
    ASSERT_EQ(five.status, 0);
    ASSERT_NE(fiveResults, formatProfile(initialRows));  // a cooled run, where m counts

    const std::vector<std::vector<std::string>> extras = {{"autre.txt"}, {"x", "-5", "y"}};
    for (const std::vector<std::string>& extra : extras) {
        SCOPED_TRACE(extra.size());
        std::remove(dir.file("resultats.txt").c_str());
        std::vector<std::string> args = {"parametres.txt", "profil.txt", "resultats.txt", "12.5", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = run(args);
        EXPECT_EQ(r.out, five.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(readFile(dir.file("resultats.txt")), fiveResults);
        EXPECT_EQ(listDir(dir.path()), inputsAndResults);
    }
}

// A time that is no number counts as 0, any value is echoed as it is, and with
// no step to make nothing is refused: the profile is written back.
struct TimeCase {
    const char* name;
    const char* argument;
    const char* echo;
    std::vector<ProfileRow> rows;
};

std::ostream& operator<<(std::ostream& os, const TimeCase& c) { return os << c.name; }

class FroidTimeWithoutStep : public FroidRun, public testing::WithParamInterface<TimeCase> {};

TEST_P(FroidTimeWithoutStep, EchoedAndProfileWrittenBack)
{
    writeFile(dir.file("profil.txt"), formatProfile(GetParam().rows));
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", GetParam().argument, "1"});
    const std::string echoLine = "\nTemps de refroidissement     = " + std::string(GetParam().echo) + " (s)\n";
    EXPECT_NE(r.out.find(echoLine), std::string::npos) << r.out;
    EXPECT_EQ(schemePart(r.out), coolingSchemeHeader());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), formatProfile(GetParam().rows));
    EXPECT_EQ(listDir(dir.path()), inputsAndResults);
}

const TimeCase timesWithoutStep[] = {
    {"Zero", "0", "0.000", initialRows},
    {"Word", "abc", "0.000", initialRows},
    {"Empty", "", "0.000", initialRows},
    {"Negative", "-3.25", "-3.250", initialRows},
    {"NegativeRounded", "-0.0004", "-0.000", initialRows},
    // One point cannot be cooled, but no step asks for it.
    {"OnePointProfile", "0", "0.000", {{0.0, 1000.0, 0.5}}},
};

INSTANTIATE_TEST_SUITE_P(Froid, FroidTimeWithoutStep, testing::ValuesIn(timesWithoutStep),
                         [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST_F(FroidRun, FifthArgumentPrintedNowhere)
{
    const RunResult reference = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    for (const char* m : {"0", "2", "-1e300", "Rapport_7q9z", ""}) {
        SCOPED_TRACE(m);
        RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0", m});
        EXPECT_EQ(r.out, reference.out);
        EXPECT_EQ(r.status, 0);
    }
    RunResult cooled = run({"parametres.txt", "profil.txt", "resultats.txt", "5", "Rapport_7q9z"});
    EXPECT_EQ(cooled.status, 0);
    EXPECT_EQ(cooled.out.find("Rapport_7q9z"), std::string::npos);
}

// --- Cooling ---

// The whole log of a run that cools: the driver hands the scheme the file's
// parameters, the command line's time and m, and the profile read, so its
// step lines and results are those of the same scheme run in this process.
TEST_F(FroidRun, CooledRunLog)
{
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "12.5", "1"});
    const InProcess expected = coolInProcess(initialRows, fixtureParameters(), 12.5, 1.0);
    EXPECT_EQ(r.out, bannerOf(r.out, version) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", "12.500")
                         + parameterEcho + profileLines("profil.txt") + expected.log + froidResults);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), expected.results);
    EXPECT_EQ(listDir(dir.path()), inputsAndResults);
}

// m, the fifth argument, shapes the radial term: slab, cylinder, sphere cool
// differently, and each result is the scheme's for that m. The time differs
// from every m, so taking m from another argument shows.
TEST_F(FroidRun, RatioLHFromTheFifthArgument)
{
    std::set<std::string> distinct;
    for (double m : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(m);
        char argument[16];
        std::snprintf(argument, sizeof argument, "%g", m);
        RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "12.5", argument});
        EXPECT_EQ(r.status, 0);
        const std::string results = readFile(dir.file("resultats.txt"));
        EXPECT_EQ(results, coolInProcess(initialRows, fixtureParameters(), 12.5, m).results);
        distinct.insert(results);
    }
    EXPECT_EQ(distinct.size(), 3u);
}

// The non-convergence message goes through the output stream, the step lines
// through printf: on a pipe each message still stands right before its step's
// line. An all-zero profile at T_ext = 0 never converges (0/0 each solve).
TEST_F(FroidRun, NonConvergenceMessageBeforeEachStepLine)
{
    writeFile(dir.file("parametres.txt"), "Text= 0\n");
    writeFile(dir.file("profil.txt"), formatProfile({{0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}, {0.02, 0.0, 0.0}}));
    // dt = 0.1 s by default over 0.25 s: steps end at 0.10, 0.20 and 0.25.
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0.25", "1"});
    EXPECT_EQ(r.status, 0);
    const std::string part = schemePart(r.out);
    ASSERT_EQ(part.rfind(coolingSchemeHeader(), 0), 0u);
    const std::vector<std::string> lines = linesOf(part.substr(coolingSchemeHeader().size()));
    const char* const timeAndSolves[] = {"      0.10         51", "      0.20         51", "      0.25         51"};
    ASSERT_EQ(lines.size(), 6u) << part;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[2 * k], "Le schema numerique implicite n'a pas converge");
        EXPECT_EQ(lines[2 * k + 1].substr(0, 21), timeAndSolves[k]);
    }
    for (const ProfileRow& row : parseProfile(readFile(dir.file("resultats.txt"))))
        EXPECT_EQ(row.T, 0.0);
    EXPECT_EQ(listDir(dir.path()), inputsAndResults);
}

// --- Inputs the time loop refuses ---

// The refusal stands right after the profile statistics, before the scheme
// header, and ends the run before any file is written.
TEST_F(FroidRun, TimeLoopRefusalLog)
{
    writeFile(dir.file("profil.txt"), formatProfile({{0.0, 1000.0, 0.5}}));
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "5", "1"});
    EXPECT_EQ(r.out, bannerOf(r.out, version) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", "5.000")
                         + parameterEcho
                         + "\nLecture du fichier conditions initiales (profil.txt)\n"
                           "     Nb. de points, n = 0\n"
                           "     0 points lus :\n"
                           "          Tmin = 1000.00\n"
                           "          Tmoy = 1000.00\n"
                           "          Tmax = 1000.00\n"
                           "          Rayon de la section,  R = 0.000000\n"
                           "ERREUR FATAL ! Le profil doit avoir au moins deux points (n >= 1).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), inputsOnly);
}

// atof turns a time too large for a double into infinity, which no loop of
// steps would reach. Bounded in CPU time and log size, so that a time let
// through fails instead of running on.
TEST_F(FroidRun, TimeOverflowingToInfinityRefused)
{
    RunResult r = runBounded(exe, {"parametres.txt", "profil.txt", "resultats.txt", "1e400", "1"}, dir.path());
    const std::string& out = r.out;
    const std::string tail = "          Rayon de la section,  R = 0.020000\n"
                             "ERREUR FATAL ! La duree du calcul est infinie.\n";
    ASSERT_GE(out.size(), tail.size()) << out.substr(0, 2000);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "console.log"}));
}

// --- Files that cannot be opened ---

// A missing file and a directory are both a file that cannot be opened; the
// run touches nothing but what was there.
TEST_F(FroidRun, ParameterFileCannotBeOpened)
{
    ASSERT_EQ(mkdir(dir.file("reglages").c_str(), 0755), 0);
    for (const std::string path : {"absent.txt", "reglages"}) {
        SCOPED_TRACE(path);
        RunResult r = run({path, "profil.txt", "resultats.txt", "0", "1"});
        EXPECT_EQ(r.out, bannerOf(r.out, version) + argumentEcho(path, "profil.txt", "resultats.txt", "0.000")
                             + "Le fichier n'existe pas !\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "reglages"}));
    }
}

// The message is the very last output, with no line end after it.
TEST_F(FroidRun, InitialProfileCannotBeOpened)
{
    ASSERT_EQ(mkdir(dir.file("profils").c_str(), 0755), 0);
    for (const std::string path : {"absent.txt", "profils"}) {
        SCOPED_TRACE(path);
        RunResult r = run({"parametres.txt", path, "resultats.txt", "0", "1"});
        EXPECT_EQ(r.out, bannerOf(r.out, version) + argumentEcho("parametres.txt", path, "resultats.txt", "0.000")
                             + parameterEcho + "\nLecture du fichier conditions initiales (" + path + ")\n"
                             + "ERREUR FATAL ! Le fichier n'existe pas.");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "profils"}));
    }
}

// --- Results ---

// The initial profile is read and closed before the results replace it; the
// file comes back in the programs' own format.
TEST_F(FroidRun, ResultsPathEqualToInitialProfile)
{
    writeFile(dir.file("profil.txt"), "points 4\r\nindice rayon temperature deformation\r\n"
                                      "5 0 1100 0\r\n3 0.005 1090 0.1\r\n9 0.01 1075 0.2\r\n"
                                      "1 0.015 1050 0.3\r\n7 0.02 1000 0.4\r\n8 0.5 20 9\r\n");
    RunResult r = run({"parametres.txt", "profil.txt", "profil.txt", "0", "1"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("profil.txt")), formatProfile(initialRows));
    EXPECT_EQ(listDir(dir.path()), inputsOnly);
}

// The lines written through the output stream keep their place between the
// header and the writing line also when the output is a file, not a pipe.
TEST_F(FroidRun, OutputRedirectedToFileKeepsOrder)
{
    const RunResult piped = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    ASSERT_EQ(piped.status, 0);

    RunResult r = runShell("exec '" + exe + "' parametres.txt profil.txt resultats.txt 0 1 > console.txt", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string logged = readFile(dir.file("console.txt"));
    EXPECT_EQ(logged, piped.out);
    const std::string tail = froidResults;
    ASSERT_GE(logged.size(), tail.size());
    EXPECT_EQ(logged.substr(logged.size() - tail.size()), tail);
}

// A lock file left by an interrupted run does not stop the next one, which
// leaves none behind.
TEST_F(FroidRun, LeftoverLockFileRemoved)
{
    writeFile(dir.file("resultats.txt.locked"), "ancien verrou\n");
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    const std::string tail = froidResults;
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), formatProfile(initialRows));
    EXPECT_EQ(listDir(dir.path()), inputsAndResults);
}

// Results that cannot be opened: no lock file can be made in a missing
// directory; a directory named like the results cannot be written, and the
// lock file made beside it goes again.
struct ResultsRefusal {
    const char* name;
    const char* results;
    const char* makeDirectory;  // created before the run, or nullptr
    std::string afterSchemeHeader;
};

std::ostream& operator<<(std::ostream& os, const ResultsRefusal& c) { return os << c.name; }

class FroidResultsRefusal : public FroidRun, public testing::WithParamInterface<ResultsRefusal> {};

TEST_P(FroidResultsRefusal, MessageStatusAndNoFiles)
{
    std::set<std::string> before = inputsOnly;
    if (GetParam().makeDirectory != nullptr) {
        ASSERT_EQ(mkdir(dir.file(GetParam().makeDirectory).c_str(), 0755), 0);
        before.insert(GetParam().makeDirectory);
    }
    RunResult r = run({"parametres.txt", "profil.txt", GetParam().results, "0", "1"});
    EXPECT_EQ(r.out, logBeforeResults(r.out, GetParam().results) + GetParam().afterSchemeHeader);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), before);
}

const ResultsRefusal resultsRefusals[] = {
    {"MissingDirectory", "absent/resultats.txt", nullptr,
     sectionHeader("Ecriture des resultats")
         + "ERREUR FATAL ! Impossible de creer le fichier verrou (absent/resultats.txt.locked).\n"},
    {"ResultsPathIsADirectory", "resultats", "resultats",
     resultsStageLines("resultats", froidEcho)
         + "ERREUR FATAL ! Impossible d'ouvrir le fichier resultats (resultats).\n"},
};

INSTANTIATE_TEST_SUITE_P(Froid, FroidResultsRefusal, testing::ValuesIn(resultsRefusals),
                         [](const testing::TestParamInfo<ResultsRefusal>& info) { return info.param.name; });

// Writing the results fails: no room is allowed for any file byte, so the
// results cannot be written completely (EFBIG, the signal ignored).
TEST_F(FroidRun, ResultsCannotBeWrittenCompletely)
{
    RunResult r = runShell("trap '' XFSZ; ulimit -f 0; exec '" + exe
                               + "' parametres.txt profil.txt resultats.txt 0 1",
                           dir.path());
    EXPECT_EQ(r.out, logBeforeResults(r.out, "resultats.txt") + froidResults
                         + "ERREUR FATAL ! Ecriture incomplete du fichier resultats (resultats.txt).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    // A truncated results file would be read as a valid, shorter profile.
    EXPECT_EQ(listDir(dir.path()), inputsOnly);
}

// --- Initial profiles that cannot be used ---

struct ProfileRefusal {
    const char* name;
    std::string content;
    std::string afterOpening;  // printed after the line naming the profile
};

std::ostream& operator<<(std::ostream& os, const ProfileRefusal& c) { return os << c.name; }

class FroidProfileRefusal : public FroidRun, public testing::WithParamInterface<ProfileRefusal> {};

TEST_P(FroidProfileRefusal, MessageStatusAndNoFiles)
{
    writeFile(dir.file("profil.txt"), GetParam().content);
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    EXPECT_EQ(r.out, bannerOf(r.out, version) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", "0.000")
                         + parameterEcho + "\nLecture du fichier conditions initiales (profil.txt)\n"
                         + GetParam().afterOpening);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listDir(dir.path()), inputsOnly);
}

const ProfileRefusal profileRefusals[] = {
    {"HeaderWithoutN", "n=\ni r[i] T[i] epsilon[i]\n0 0 1000 0\n",
     "ERREUR FATAL ! Le nombre de points n est illisible.\n"},
    {"HeaderGlued", "n=4\ni r[i] T[i] epsilon[i]\n0 0 1000 0\n",
     "ERREUR FATAL ! Le nombre de points n est illisible.\n"},
    {"NegativeN", "n= -1\ni r[i] T[i] epsilon[i]\n0 0 1000 0\n",
     "ERREUR FATAL ! Nombre de points invalide (n = -1).\n"},
    {"NPlusOneOverflows", "n= 2147483647\ni r[i] T[i] epsilon[i]\n0 0 1000 0\n",
     "ERREUR FATAL ! Nombre de points invalide (n = 2147483647).\n"},
    {"FirstRowUnreadable", "n= 4\ni r[i] T[i] epsilon[i]\n0 0 chaud 0\n1 0.005 1090 0\n",
     "     Nb. de points, n = 4\nERREUR FATAL ! La premiere ligne du profil est illisible.\n"},
    // (n+1)^2 doubles of the system matrix cannot be had.
    {"StorageCannotBeObtained", "n= 2000000000\ni r[i] T[i] epsilon[i]\n0 0 1000 0\n",
     "     Nb. de points, n = 2000000000\nERREUR FATAL ! Memoire insuffisante.\n"},
};

INSTANTIATE_TEST_SUITE_P(Froid, FroidProfileRefusal, testing::ValuesIn(profileRefusals),
                         [](const testing::TestParamInfo<ProfileRefusal>& info) { return info.param.name; });

}  // namespace
