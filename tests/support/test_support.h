#pragma once

#include "parameters.h"
#include "profile.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What a run of a program left: its standard output and error, byte for byte,
// and its exit status as a shell sees it (0..255, or 128 + signal).
struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs an executable with the given arguments in workDir, with no standard
// input.
RunResult runProgram(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& workDir);

// Runs a command line through /bin/sh in workDir.
RunResult runShell(const std::string& command, const std::string& workDir);

// runProgram for a run that a missed refusal would turn into some 1e10 time
// steps: bounded in CPU time (20 s) and in output (a log of 8 MiB ends it with
// SIGXFSZ), so such a fault fails instead of hanging. Standard output goes
// through "console.log" in workDir, which is left there.
RunResult runBounded(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& workDir);

// A fresh directory, removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Names of the entries of a directory.
std::set<std::string> listDir(const std::string& dir);
// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The white-space characters of the C locale, which the readers skip
// between words and numbers.
struct WhiteSpace {
    const char* name;
    char c;
};
extern const std::vector<WhiteSpace> whiteSpaceCharacters;

// Runs action in this process and returns what it printed on standard output
// (printf, puts and std::cout alike).
std::string captureStdout(const std::function<void()>& action);

// The console lines both programs print before the argument check.
std::string bannerAndFirstHeader(const std::string& versionLine);
// Empty line, 58 dashes, title, 58 dashes, empty line.
std::string sectionHeader(const std::string& title);
// The lines of the results stage up to the writing of the results file: the
// header, then (OstrelFroid) the lock-file name and the results path.
std::string resultsStageLines(const std::string& resultsPath, ResultsEcho echo);
// Section header and column titles of each scheme.
std::string coolingSchemeHeader();
std::string passSchemeHeader();
// The second line of a run's output, "<version> (<credit>)": the credit is
// the program's own text, so only its form is checked (the test fails when
// the line has not that form).
std::string versionLineOf(const std::string& out, const std::string& version);
// bannerAndFirstHeader with the version line the run printed.
std::string bannerOf(const std::string& out, const std::string& version);

// Row of a profile file as the programs read and write it.
struct ProfileRow {
    double r;
    double T;
    double epsilon;
};
// Parses a results file ("n= N", four titles, N+1 rows). Fails the test on a
// malformed file.
std::vector<ProfileRow> parseProfile(const std::string& content);
// Writes rows as a profile file in the programs' own format.
std::string formatProfile(const std::vector<ProfileRow>& rows);
// The same for a profile in memory: the results file a run would write.
std::string formatProfile(const RadialProfile& profile);

// A profile as readProfileFile leaves it (R the largest of 0 and the radii,
// dr[0] = -1, dr[i] = r[i] - r[i-1]) with the zero-filled storage of the
// solves.
struct Section {
    RadialProfile profile;
    SchemeStorage storage;
};
Section sectionFromRows(const std::vector<ProfileRow>& rows);
// The same from columns: one temperature alone is given to every point, and
// no strains means zero strains.
Section makeSection(const std::vector<double>& radii, const std::vector<double>& temperatures,
                    const std::vector<double>& strains = {});

// Runs the cooling scheme on the section, as OstrelFroid does after reading
// its files, and returns what it printed.
std::string coolSection(Section& section, const ThermalParameters& params, double interpassTime, double m);

// The defaults of the program that reads with these keys.
ThermalParameters defaultParameters(ParameterKeys keys);
