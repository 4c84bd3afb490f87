// OstrelFroid run as a user runs it: whole console output, exit status and
// the files left in the working directory.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

const std::string exe = OSTREL_FROID_EXE;

const std::string usageText =
    "Pas assez de param\xE8tres...\n"
    "syntaxe = OstrelFroid.exe 'fichier parametres' 'fichier entree' 'fichier sortie' 'Temps interpasse' "
    "'Rapport L/H'\n\n";

// The version line carries a credit of the program's own choosing: take it
// from the output, after checking its form.
std::string versionLine(const std::string& out)
{
    const size_t first = out.find('\n');
    const size_t second = first == std::string::npos ? first : out.find('\n', first + 1);
    if (second == std::string::npos) {
        ADD_FAILURE() << "no version line in:\n" << out;
        return "";
    }
    const std::string line = out.substr(first + 1, second - first - 1);
    EXPECT_EQ(line.rfind("Ostrel v1.1 (", 0), 0u) << line;
    EXPECT_GT(line.size(), std::string("Ostrel v1.1 ()").size()) << line;
    EXPECT_EQ(line.back(), ')') << line;
    return line;
}

std::string banner(const std::string& out)
{
    return bannerAndFirstHeader(versionLine(out));
}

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

const std::string schemeHeader =
    sectionHeader("Resolution du schema thermique") + "     temps       iter       Tmin       Tmax\n";

std::string resultsLines(const std::string& results)
{
    return sectionHeader("Ecriture des resultats") + results + ".locked\n" + results + "\n"
           + "Ecriture du fichier resultats (" + results + ")\n";
}

// Whole output of a run that makes no time step and writes its results.
std::string noStepRun(const std::string& out, const std::string& timeEcho)
{
    return banner(out) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", timeEcho) + parameterEcho
           + profileLines("profil.txt") + schemeHeader + resultsLines("resultats.txt");
}

std::set<std::string> listDir(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

class FroidRun : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("parametres.txt"), parameterText);
        writeFile(dir.file("profil.txt"), formatProfile(initialRows));
    }

    RunResult run(const std::vector<std::string>& args) { return runProgram(exe, args, dir.path()); }

    // The run left only its inputs, and no results and no lock file.
    void expectNothingWritten()
    {
        EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt"}));
    }

    TempDir dir;
};

// --- Command line ---

TEST_F(FroidRun, NoArgumentPrintsUsage)
{
    RunResult r = run({});
    EXPECT_EQ(r.out, banner(r.out) + usageText);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    expectNothingWritten();
}

// Nine lines of banner and first header, counted as the user sees them.
TEST_F(FroidRun, UsageLinesOneByOne)
{
    RunResult r = run({});
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string rule(58, '-');
    ASSERT_EQ(lines.size(), 12u) << r.out;
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[2], rule);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], rule);
    EXPECT_EQ(lines[6], "Lecture des fichiers de donnees");
    EXPECT_EQ(lines[7], rule);
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "Pas assez de param\xE8tres...");
    EXPECT_EQ(lines[11], "");
}

TEST_F(FroidRun, OneToFourArgumentsPrintUsageOnly)
{
    const std::vector<std::string> all = {"parametres.txt", "profil.txt", "resultats.txt", "10"};
    const RunResult none = run({});
    for (size_t count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        RunResult r = run(std::vector<std::string>(all.begin(), all.begin() + count));
        EXPECT_EQ(r.out, none.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
        expectNothingWritten();
    }
}

TEST_F(FroidRun, ZeroTimeWritesInitialProfileBack)
{
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    EXPECT_EQ(r.out, noStepRun(r.out, "0.000"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), formatProfile(initialRows));
    EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "resultats.txt"}));
}

TEST_F(FroidRun, ArgumentsBeyondTheFifthIgnored)
{
    const RunResult five = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    const std::string fiveResults = readFile(dir.file("resultats.txt"));
    ASSERT_EQ(five.status, 0);
    std::remove(dir.file("resultats.txt").c_str());

    RunResult six = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1", "autre.txt"});
    EXPECT_EQ(six.out, five.out);
    EXPECT_EQ(six.err, "");
    EXPECT_EQ(six.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), fiveResults);

    RunResult eight = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1", "x", "-5", "y"});
    EXPECT_EQ(eight.out, five.out);
    EXPECT_EQ(eight.status, 0);
    EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "resultats.txt"}));
}

// A time that is no number counts as 0, and any value is echoed as it is.
struct TimeCase {
    const char* name;
    const char* argument;
    const char* echo;
};

std::ostream& operator<<(std::ostream& os, const TimeCase& c) { return os << c.name; }

class FroidTimeWithoutStep : public FroidRun, public testing::WithParamInterface<TimeCase> {};

TEST_P(FroidTimeWithoutStep, EchoedAndProfileWrittenBack)
{
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", GetParam().argument, "1"});
    EXPECT_EQ(r.out, noStepRun(r.out, GetParam().echo));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("resultats.txt")), formatProfile(initialRows));
    EXPECT_FALSE(fileExists(dir.file("resultats.txt.locked")));
}

const TimeCase timesWithoutStep[] = {
    {"Zero", "0", "0.000"},
    {"Word", "abc", "0.000"},
    {"Empty", "", "0.000"},
    {"Negative", "-3.25", "-3.250"},
    {"NegativeRounded", "-0.0004", "-0.000"},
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
    EXPECT_EQ(cooled.out.find("Rapport_7q9z"), std::string::npos);
}

// A cooled run: only the shape of the log and of the results here, not the
// temperatures.
TEST_F(FroidRun, CooledRunStructure)
{
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "12.5", "1"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    const std::string head = banner(r.out) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", "12.500")
                             + parameterEcho + profileLines("profil.txt") + schemeHeader;
    const std::string tail = resultsLines("resultats.txt");
    ASSERT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);

    // dt = 2.5 s over 12.5 s: five steps, one line each.
    std::istringstream steps(r.out.substr(head.size(), r.out.size() - head.size() - tail.size()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(steps, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const char* times[] = {"      2.50", "      5.00", "      7.50", "     10.00", "     12.50"};
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(lines[k]);
        EXPECT_EQ(lines[k].size(), 43u);
        EXPECT_EQ(lines[k].substr(0, 10), times[k]);
        double t, tmin, tmax;
        int iter;
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "%lf %d %lf %lf", &t, &iter, &tmin, &tmax), 4);
        EXPECT_GE(iter, 1);
        EXPECT_LE(iter, 51);
        EXPECT_LE(tmin, tmax);
    }

    // Same grid and strains in the results; only temperatures move.
    std::vector<ProfileRow> rows = parseProfile(readFile(dir.file("resultats.txt")));
    ASSERT_EQ(rows.size(), initialRows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].r, initialRows[k].r) << k;
        EXPECT_EQ(rows[k].epsilon, initialRows[k].epsilon) << k;
    }
    EXPECT_NE(readFile(dir.file("resultats.txt")), formatProfile(initialRows));
    EXPECT_FALSE(fileExists(dir.file("resultats.txt.locked")));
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
        EXPECT_EQ(r.out, banner(r.out) + argumentEcho(path, "profil.txt", "resultats.txt", "0.000")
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
        EXPECT_EQ(r.out, banner(r.out) + argumentEcho("parametres.txt", path, "resultats.txt", "0.000")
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
    EXPECT_EQ(r.out, banner(r.out) + argumentEcho("parametres.txt", "profil.txt", "profil.txt", "0.000")
                         + parameterEcho + profileLines("profil.txt") + schemeHeader + resultsLines("profil.txt"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("profil.txt")), formatProfile(initialRows));
    EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt"}));
}

// The lines written through the output stream keep their place between the
// header and the writing line also when the output is a file, not a pipe.
TEST_F(FroidRun, OutputRedirectedToFileKeepsOrder)
{
    const RunResult piped = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    ASSERT_EQ(piped.out, noStepRun(piped.out, "0.000"));

    RunResult r = runShell("exec '" + exe + "' parametres.txt profil.txt resultats.txt 0 1 > console.txt", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string logged = readFile(dir.file("console.txt"));
    EXPECT_EQ(logged, piped.out);
    const size_t header = logged.find(sectionHeader("Ecriture des resultats"));
    const size_t lockLine = logged.find("\nresultats.txt.locked\nresultats.txt\n");
    const size_t writing = logged.find("Ecriture du fichier resultats (resultats.txt)\n");
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(lockLine, std::string::npos);
    ASSERT_NE(writing, std::string::npos);
    EXPECT_LT(header, lockLine);
    EXPECT_LT(lockLine, writing);
}

// A lock file left by an interrupted run does not stop the next one, which
// leaves none behind.
TEST_F(FroidRun, LeftoverLockFileRemoved)
{
    writeFile(dir.file("resultats.txt.locked"), "ancien verrou\n");
    RunResult r = run({"parametres.txt", "profil.txt", "resultats.txt", "0", "1"});
    EXPECT_EQ(r.out, noStepRun(r.out, "0.000"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listDir(dir.path()), (std::set<std::string>{"parametres.txt", "profil.txt", "resultats.txt"}));
}

TEST_F(FroidRun, ResultsInMissingDirectory)
{
    RunResult r = run({"parametres.txt", "profil.txt", "absent/resultats.txt", "0", "1"});
    EXPECT_EQ(r.out, banner(r.out) + argumentEcho("parametres.txt", "profil.txt", "absent/resultats.txt", "0.000")
                         + parameterEcho + profileLines("profil.txt") + schemeHeader
                         + sectionHeader("Ecriture des resultats")
                         + "ERREUR FATAL ! Impossible de creer le fichier verrou (absent/resultats.txt.locked).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    expectNothingWritten();
}

// Writing the results fails: no room is allowed for any file byte, so the
// results cannot be written completely (EFBIG, the signal ignored).
TEST_F(FroidRun, ResultsCannotBeWrittenCompletely)
{
    RunResult r = runShell("trap '' XFSZ; ulimit -f 0; exec '" + exe
                               + "' parametres.txt profil.txt resultats.txt 0 1",
                           dir.path());
    EXPECT_EQ(r.out, noStepRun(r.out, "0.000")
                         + "ERREUR FATAL ! Ecriture incomplete du fichier resultats (resultats.txt).\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(fileExists(dir.file("resultats.txt.locked")));
    // A truncated results file would be read as a valid, shorter profile.
    EXPECT_FALSE(fileExists(dir.file("resultats.txt")));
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
    EXPECT_EQ(r.out, banner(r.out) + argumentEcho("parametres.txt", "profil.txt", "resultats.txt", "0.000")
                         + parameterEcho + "\nLecture du fichier conditions initiales (profil.txt)\n"
                         + GetParam().afterOpening);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    expectNothingWritten();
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
