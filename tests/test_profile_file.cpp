// Profile file: reading with its statistics, writing under the lock file.

#include "profile.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Captured {
    int status = 0;
    std::string out;
};

Captured readCaptured(const std::string& path, RadialProfile& profile, SchemeStorage& storage)
{
    Captured r;
    r.out = captureStdout([&] { r.status = readProfileFile(path.c_str(), profile, storage); });
    return r;
}

Captured writeCaptured(const std::string& path, const RadialProfile& profile)
{
    Captured r;
    r.out = captureStdout(
        [&] { r.status = writeProfileFile(path.c_str(), profile, ResultsEcho::LockAndResultsPaths); });
    return r;
}

std::string openingLine(const std::string& path)
{
    return "\nLecture du fichier conditions initiales (" + path + ")\n";
}

// What the reader printed after its opening line (an empty line, then the
// line that names the file). The opening line itself is checked once, in
// ProfileRead.ConsoleLines; output that does not begin that way is returned
// whole, so that it fails the comparison.
std::string afterOpening(const std::string& out)
{
    const size_t end = out.rfind('\n', 0) == 0 ? out.find('\n', 1) : std::string::npos;
    return end == std::string::npos ? out : out.substr(end + 1);
}

// Console lines of a profile read to its end, after the opening line; the
// statistics as printed.
std::string readLines(int n, const std::string& tmin, const std::string& tmoy, const std::string& tmax,
                      const std::string& radius)
{
    const std::string ns = std::to_string(n);
    return "     Nb. de points, n = " + ns + "\n" + "     " + ns + " points lus :\n" + "          Tmin = " + tmin
           + "\n" + "          Tmoy = " + tmoy + "\n" + "          Tmax = " + tmax + "\n"
           + "          Rayon de la section,  R = " + radius + "\n";
}


const char* const titleLine = "i r[i] T[i] epsilon[i]\n";

struct ReadCase {
    std::string name;
    std::string content;
    std::vector<ProfileRow> points;  // what the profile must hold, point 0 first
    double R;
    std::string tmin, tmoy, tmax, radius;  // statistics as printed
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string threeRows = std::string("n= 2\n") + titleLine
                              + "5 0.000000 1100.000000 0.000000\n3 0.005000 1050.500000 0.100000\n"
                                "9 0.010000 1000.250000 0.200000\n";

std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The white-space characters of the C locale. The header word and the titles
// are read as words, n and the rows as numbers: each character alone must
// separate both.

std::vector<ReadCase> readCases()
{
    std::vector<ReadCase> v = {
        {"SinglePoint", std::string("n= 0\n") + titleLine + "0 0.012 987.654 0.5\n", {{0.012, 987.654, 0.5}}, 0.012,
         "987.65", "987.65", "987.65", "0.012000"},
        // Row indices play no part: rows are points in file order.
        {"RowIndicesIgnored", threeRows,
         {{0.0, 1100.0, 0.0}, {0.005, 1050.5, 0.1}, {0.01, 1000.25, 0.2}}, 0.01, "1000.25", "1050.25", "1100.00",
         "0.010000"},
        {"CarriageReturnLineEnds", withCrLf(threeRows),
         {{0.0, 1100.0, 0.0}, {0.005, 1050.5, 0.1}, {0.01, 1000.25, 0.2}}, 0.01, "1000.25", "1050.25", "1100.00",
         "0.010000"},
        // Any header word, any four titles; the points line prints n, not n+1.
        {"OtherHeaderWordAndTitles",
         "points 4\nrayon temperature deformation x\n0 0 900 0\n1 0.001 910 0\n2 0.002 920 0\n3 0.003 930 0\n"
         "4 0.004 940 0.3\n",
         {{0.0, 900.0, 0.0}, {0.001, 910.0, 0.0}, {0.002, 920.0, 0.0}, {0.003, 930.0, 0.0}, {0.004, 940.0, 0.3}},
         0.004, "900.00", "920.00", "940.00", "0.004000"},
        {"LongHeaderWordAndTitles",
         std::string(200, 'h') + " 1\n" + std::string(100, 'a') + " " + std::string(90, 'b') + " c d\n"
             + "0 0 800 0\n1 0.01 700 0\n",
         {{0.0, 800.0, 0.0}, {0.01, 700.0, 0.0}}, 0.01, "700.00", "750.00", "800.00", "0.010000"},
        // Tabs, blank lines and several rows on a line: the line structure is
        // never looked at.
        {"LineStructureIgnored", "n=\n1\n\ti\tr[i]\n T[i] epsilon[i] 0 0.0 1000 0.0 1\n\n0.02\t900\t0.4",
         {{0.0, 1000.0, 0.0}, {0.02, 900.0, 0.4}}, 0.02, "900.00", "950.00", "1000.00", "0.020000"},
        {"ExtraRowsNotRead",
         std::string("n= 1\n") + titleLine + "0 0 1000 0\n1 0.01 990 0.1\n2 0.02 5000 0.2\n3 0.03 -50 0.3\nfin\n",
         {{0.0, 1000.0, 0.0}, {0.01, 990.0, 0.1}}, 0.01, "990.00", "995.00", "1000.00", "0.010000"},
        // Missing rows repeat the last values read.
        {"EndsAfterSecondRow", std::string("n= 4\n") + titleLine + "0 0 1100 0\n1 0.005 1000 0.25\n",
         {{0.0, 1100.0, 0.0}, {0.005, 1000.0, 0.25}, {0.005, 1000.0, 0.25}, {0.005, 1000.0, 0.25},
          {0.005, 1000.0, 0.25}},
         0.005, "1000.00", "1020.00", "1100.00", "0.005000"},
        // A row cut after its radius: the columns it lacks repeat the point before.
        {"RowCutAfterRadius", std::string("n= 3\n") + titleLine + "0 0 1100 0\n1 0.005 1000 0.25\n2 0.008",
         {{0.0, 1100.0, 0.0}, {0.005, 1000.0, 0.25}, {0.008, 1000.0, 0.25}, {0.008, 1000.0, 0.25}}, 0.008,
         "1000.00", "1025.00", "1100.00", "0.008000"},
        // A word where a number stands stops all reading from there on.
        {"WordInsideRow",
         std::string("n= 3\n") + titleLine + "0 0 1100 0\n1 0.005 1000 0.25\n2 0.008 abc 0.5\n3 0.01 900 1\n",
         {{0.0, 1100.0, 0.0}, {0.005, 1000.0, 0.25}, {0.008, 1000.0, 0.25}, {0.008, 1000.0, 0.25}}, 0.008,
         "1000.00", "1025.00", "1100.00", "0.008000"},
        // R starts at 0, not at r[0].
        {"RadiiNotPositive", std::string("n= 2\n") + titleLine + "0 -0.03 600 0\n1 0 700 0\n2 -0.01 800 0\n",
         {{-0.03, 600.0, 0.0}, {0.0, 700.0, 0.0}, {-0.01, 800.0, 0.0}}, 0.0, "600.00", "700.00", "800.00",
         "0.000000"},
        {"RadiiAllNegative", std::string("n= 1\n") + titleLine + "0 -0.02 600 0\n1 -0.01 700 0\n",
         {{-0.02, 600.0, 0.0}, {-0.01, 700.0, 0.0}}, 0.0, "600.00", "650.00", "700.00", "0.000000"},
        // The largest radius wherever it stands, and signed, exponent numbers.
        {"LargestRadiusInside", std::string("n= 2\n") + titleLine + "0 0 -20.5 1e-3\n1 2.5e-2 15 -0.5\n2 0.02 +10 0\n",
         {{0.0, -20.5, 0.001}, {0.025, 15.0, -0.5}, {0.02, 10.0, 0.0}}, 0.025, "-20.50", "1.50", "15.00", "0.025000"},
    };
    for (const WhiteSpace& s : whiteSpaceCharacters) {
        std::string content;
        for (const char* item : {"n=", "1", "i", "r[i]", "T[i]", "epsilon[i]", "0", "0", "1000", "0", "1", "0.01",
                                 "900", "0.5"})
            content += std::string(item) + s.c;
        v.push_back({std::string("OnlySeparator") + s.name, content, {{0.0, 1000.0, 0.0}, {0.01, 900.0, 0.5}}, 0.01,
                     "900.00", "950.00", "1000.00", "0.010000"});
    }
    return v;
}

class ProfileReadCases : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadCases, PointsStatisticsAndStorage)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("profil.txt");
    writeFile(path, c.content);

    RadialProfile p;
    SchemeStorage s;
    Captured r = readCaptured(path, p, s);

    const int n = static_cast<int>(c.points.size()) - 1;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(afterOpening(r.out), readLines(n, c.tmin, c.tmoy, c.tmax, c.radius));
    ASSERT_EQ(p.n, n);
    ASSERT_EQ(p.r.size(), n + 1);
    ASSERT_EQ(p.T.size(), n + 1);
    ASSERT_EQ(p.epsilon.size(), n + 1);
    ASSERT_EQ(p.dr.size(), n + 1);
    for (int k = 0; k <= n; ++k) {
        EXPECT_EQ(p.r[k], c.points[k].r) << "point " << k;
        EXPECT_EQ(p.T[k], c.points[k].T) << "point " << k;
        EXPECT_EQ(p.epsilon[k], c.points[k].epsilon) << "point " << k;
    }
    EXPECT_EQ(p.R, c.R);
    EXPECT_EQ(p.dr[0], -1.0);
    for (int k = 1; k <= n; ++k)
        EXPECT_EQ(p.dr[k], c.points[k].r - c.points[k - 1].r) << "spacing " << k;

    // The solves' storage exists, sized with the profile and zero-filled.
    ASSERT_EQ(s.A.rows(), n + 1);
    ASSERT_EQ(s.A.cols(), n + 1);
    ASSERT_EQ(s.b.size(), n + 1);
    ASSERT_EQ(s.x.size(), n + 1);
    EXPECT_TRUE(s.A.isZero(0.0));
    EXPECT_TRUE(s.b.isZero(0.0));
    EXPECT_TRUE(s.x.isZero(0.0));
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileReadCases, testing::ValuesIn(readCases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The reader's whole output for one profile, opening line included.
TEST(ProfileRead, ConsoleLines)
{
    TempDir dir;
    const std::string path = dir.file("profil.txt");
    writeFile(path, threeRows);
    RadialProfile p;
    SchemeStorage s;
    Captured r = readCaptured(path, p, s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, openingLine(path) + "     Nb. de points, n = 2\n"
                         "     2 points lus :\n"
                         "          Tmin = 1000.25\n"
                         "          Tmoy = 1050.25\n"
                         "          Tmax = 1100.00\n"
                         "          Rayon de la section,  R = 0.010000\n");
}

// Profiles that cannot be used: a message after the lines already printed,
// and -1.
struct RefusalCase {
    const char* name;
    std::string content;
    std::string afterOpening;  // everything printed after the opening line
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string noN = "ERREUR FATAL ! Le nombre de points n est illisible.\n";
const std::string noFirstRow = "ERREUR FATAL ! La premiere ligne du profil est illisible.\n";

std::string invalidN(const std::string& n)
{
    return "ERREUR FATAL ! Nombre de points invalide (n = " + n + ").\n";
}

const RefusalCase refusalCases[] = {
    {"EmptyFile", "", noN},
    {"HeaderWordOnly", "n=", noN},
    {"HeaderWordOnlyThenBlanks", "n=\n\n  \n", noN},
    {"HeaderGlued", std::string("n=4\n") + titleLine + "0 0 1000 0\n1 0.01 900 0\n", noN},
    {"NNotANumber", std::string("n= quatre\n") + titleLine + "0 0 1000 0\n", noN},
    {"NegativeN", std::string("n= -1\n") + titleLine + "0 0 1000 0\n", invalidN("-1")},
    {"VeryNegativeN", std::string("n= -5\n") + titleLine, invalidN("-5")},
    {"NAbove32Bits", std::string("n= 4294967296\n") + titleLine + "0 0 1000 0\n", invalidN("4294967296")},
    {"NBelow32Bits", std::string("n= -3000000000\n") + titleLine + "0 0 1000 0\n", invalidN("-3000000000")},
    // n + 1 points would not be countable in a 32-bit index.
    {"NPlusOneOverflows", std::string("n= 2147483647\n") + titleLine + "0 0 1000 0\n", invalidN("2147483647")},
    {"FirstRowMissing", std::string("n= 2\n") + titleLine, "     Nb. de points, n = 2\n" + noFirstRow},
    {"FirstRowThreeValues", std::string("n= 2\n") + titleLine + "0 0.0 1000\n",
     "     Nb. de points, n = 2\n" + noFirstRow},
    {"FirstRowWord", std::string("n= 1\n") + titleLine + "0 0.0 chaud 0\n1 0.01 900 0\n",
     "     Nb. de points, n = 1\n" + noFirstRow},
    {"FirstRowNoIndex", std::string("n= 1\n") + titleLine + "x 0.0 1000 0\n1 0.01 900 0\n",
     "     Nb. de points, n = 1\n" + noFirstRow},
    {"SinglePointRowMissing", std::string("n= 0\n") + titleLine, "     Nb. de points, n = 0\n" + noFirstRow},
};

class ProfileRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(ProfileRefusals, MessageAndMinusOne)
{
    const RefusalCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("profil.txt");
    writeFile(path, c.content);

    RadialProfile p;
    SchemeStorage s;
    Captured r = readCaptured(path, p, s);

    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(afterOpening(r.out), c.afterOpening);
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileRefusals, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// An n beyond even 64 bits is refused too, whatever value it is shown with.
TEST(ProfileRefusal, NBeyondAnyInteger)
{
    TempDir dir;
    const std::string path = dir.file("profil.txt");
    writeFile(path, std::string("n= 99999999999999999999\n") + titleLine + "0 0 1000 0\n");
    RadialProfile p;
    SchemeStorage s;
    Captured r = readCaptured(path, p, s);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(afterOpening(r.out).rfind("ERREUR FATAL ! ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("points lus"), std::string::npos);
}

// A profile that cannot be opened: the message has no line end, and no
// storage is created. A directory counts as a file that cannot be opened.
TEST(ProfileOpen, FailsWithMessageWithoutLineEnd)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("profil").c_str(), 0755), 0);
    for (const char* name : {"absent.txt", "profil", "nulle-part/profil.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        RadialProfile p;
        SchemeStorage s;
        Captured r = readCaptured(path, p, s);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.out, openingLine(path) + "ERREUR FATAL ! Le fichier n'existe pas.");
        EXPECT_EQ(s.A.size(), 0);
        EXPECT_EQ(p.T.size(), 0);
    }
}

// --- Writing under the lock file ---

const std::vector<ProfileRow> sampleRows = {
    {0.0, 1100.0, 0.0},
    {0.005, 1050.1234567, 1e-7},  // more decimals than the file keeps
    {0.0125, -3.5, 0.25},
    {0.02, 999.9999996, 1.5},
};

const std::string sampleBytes = "n= 3\n"
                                "i r[i] T[i] epsilon[i]\n"
                                "0 0.000000 1100.000000 0.000000\n"
                                "1 0.005000 1050.123457 0.000000\n"
                                "2 0.012500 -3.500000 0.250000\n"
                                "3 0.020000 1000.000000 1.500000\n";

TEST(ProfileWrite, FileBytesAndConsoleLines)
{
    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, resultsStageLines(path, ResultsEcho::LockAndResultsPaths));
    EXPECT_EQ(readFile(path), sampleBytes);
    EXPECT_FALSE(fileExists(path + ".locked"));
}

TEST(ProfileWrite, SinglePointProfile)
{
    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    Captured r = writeCaptured(path, sectionFromRows({{0.01, 1000.0, 0.5}}).profile);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(path), "n= 0\ni r[i] T[i] epsilon[i]\n0 0.010000 1000.000000 0.500000\n");
}

// What one run writes, the next one reads: same profile to the six decimals
// the file keeps.
TEST(ProfileWrite, ResultsReadBackAsProfile)
{
    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    std::vector<ProfileRow> rows;
    for (int k = 0; k <= 20; ++k)
        rows.push_back({0.001 * k, 1100.0 - 0.37 * k * k + 1.0 / 3.0, 0.0123456789 * k});
    const RadialProfile written = sectionFromRows(rows).profile;
    ASSERT_EQ(writeCaptured(path, written).status, 0);

    RadialProfile p;
    SchemeStorage s;
    Captured r = readCaptured(path, p, s);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(p.n, 20);
    const double halfLastDecimal = 5e-7;
    for (int k = 0; k <= 20; ++k) {
        EXPECT_NEAR(p.r[k], rows[k].r, halfLastDecimal) << k;
        EXPECT_NEAR(p.T[k], rows[k].T, halfLastDecimal) << k;
        EXPECT_NEAR(p.epsilon[k], rows[k].epsilon, halfLastDecimal) << k;
    }
    EXPECT_NEAR(p.R, 0.02, halfLastDecimal);
    EXPECT_EQ(p.dr[0], -1.0);
    for (int k = 1; k <= 20; ++k)
        EXPECT_NEAR(p.dr[k], 0.001, 2 * halfLastDecimal) << k;
}

// A lock file left by an earlier run is truncated and then removed: a second
// name for the same file shows what became of its content.
TEST(ProfileWrite, LeftoverLockFileEmptiedThenRemoved)
{
    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    const std::string lock = path + ".locked";
    writeFile(lock, "verrou d'un calcul precedent\n");
    const std::string witness = dir.file("temoin");
    ASSERT_EQ(link(lock.c_str(), witness.c_str()), 0);

    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fileExists(lock));
    EXPECT_TRUE(fileExists(witness));
    EXPECT_EQ(readFile(witness), "");
    EXPECT_EQ(readFile(path), sampleBytes);
}

TEST(ProfileWrite, ExistingResultsReplaced)
{
    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    writeFile(path, std::string(5000, 'z') + "\n");
    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(path), sampleBytes);
}

// Any results path length gets "<path>.locked", whole.
TEST(ProfileWrite, LongResultsPath)
{
    TempDir dir;
    const std::string sub = dir.file(std::string(120, 'd'));
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/" + std::string(100, 'r') + ".txt";
    ASSERT_GT(path.size(), 230u);
    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n" + path + ".locked\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(path), sampleBytes);
    EXPECT_FALSE(fileExists(path + ".locked"));
}

// The lock file stands, empty, while the results file is open for writing.
// The results path is a named pipe so that the test can look at the directory
// at that very moment: the profile is larger than a pipe holds, so the writer
// cannot finish before the reader has looked.
TEST(ProfileWrite, LockFileStandsWhileResultsAreWritten)
{
    std::vector<ProfileRow> rows;
    for (int k = 0; k < 12000; ++k)
        rows.push_back({1e-6 * k, 1100.0 - 0.01 * k, 0.0});
    const RadialProfile profile = sectionFromRows(rows).profile;
    ASSERT_GT(formatProfile(rows).size(), 4u * 65536u);

    TempDir dir;
    const std::string path = dir.file("resultats.txt");
    const std::string lock = path + ".locked";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);

    std::atomic<bool> opened{false};
    bool lockPresent = false;
    long long lockSize = -1;
    std::string received;
    std::thread reader([&] {
        int fd = open(path.c_str(), O_RDONLY);  // returns once the writer has opened it
        opened = true;
        if (fd < 0)
            return;
        struct stat info;
        lockPresent = stat(lock.c_str(), &info) == 0;
        if (lockPresent)
            lockSize = info.st_size;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(got));
        close(fd);
    });

    Captured r = writeCaptured(path, profile);
    // Should the writer never have opened the pipe, release the reader.
    while (!opened) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();

    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(lockPresent);
    EXPECT_EQ(lockSize, 0);
    EXPECT_EQ(received, formatProfile(rows));
    EXPECT_FALSE(fileExists(lock));
}

TEST(ProfileWrite, LockFileCannotBeCreated)
{
    TempDir dir;
    const std::string path = dir.file("absent/resultats.txt");
    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, sectionHeader("Ecriture des resultats") + "ERREUR FATAL ! Impossible de creer le fichier verrou ("
                         + path + ".locked).\n");
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(fileExists(path + ".locked"));
}

TEST(ProfileWrite, ResultsPathIsADirectory)
{
    TempDir dir;
    const std::string path = dir.file("resultats");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    Captured r = writeCaptured(path, sectionFromRows(sampleRows).profile);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, resultsStageLines(path, ResultsEcho::LockAndResultsPaths)
                         + "ERREUR FATAL ! Impossible d'ouvrir le fichier resultats (" + path + ").\n");
    EXPECT_FALSE(fileExists(path + ".locked"));
}

}  // namespace
