/*
 * Support code for tests that run programs as child processes or call the cooling scheme in the
 * test process. Child runs funnel into one fork-and-exec routine that collects both output streams
 * and the exit status. Text helpers rebuild the expected console output, and profile helpers
 * convert between file text, rows and the in-memory section that the scheme works on. Format
 * checks report through GoogleTest expectations, so they record a failure and still return a
 * value, whereas a failed pipe, fork or temporary directory throws.
 */
#include "test_support.h"

#include "cooling_scheme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child wires its descriptors and replaces itself with the program, while the parent drains
// both pipes until they close and only then collects the exit status.
RunResult runArgv(const std::vector<std::string>& argv, const std::string& workDir)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Reading from /dev/null gives end of file at once, so a program that reads its input
        // cannot wait on the terminal.
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // The directory changes before execv, so a relative executable path is resolved against
        // workDir. The codes 126 and 127 follow the shell's convention for a command that cannot
        // be run.
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        std::vector<char*> cargs;
        for (const std::string& a : argv)
            cargs.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer.
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // inherited from the test process, which would otherwise be flushed twice.
        _exit(127);
    }
    // The parent must drop its copies of the write ends, or read would never report end of file
    // and the loop below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    // Both pipes are watched together: reading one to its end first could block for ever once the
    // child filled the other and stopped to wait.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int k = 0; k < 2; ++k) {
            // A hang-up also leads to a read, which hands over any bytes still in the pipe before
            // it returns 0.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[k].fd);
                // poll ignores negative descriptors, so a finished stream drops out while the
                // other goes on.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    // Waiting comes after draining, since a child blocked on a full pipe would never exit. Death
    // by signal 9, for example, gives status 137.
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    return result;
}

}  // namespace

RunResult runProgram(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& workDir)
{
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), args.begin(), args.end());
    return runArgv(argv, workDir);
}

RunResult runShell(const std::string& command, const std::string& workDir)
{
    return runArgv({"/bin/sh", "-c", command}, workDir);
}

RunResult runBounded(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& workDir)
{
    // The limits set in the shell survive exec, and the program takes over the shell's process, so
    // a signal that ends it reaches the status directly. Single quotes keep spaces and dollar
    // signs in arguments literal.
    std::string command = "ulimit -t 20; ulimit -f 8192; exec '" + executable + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    // The file size limit acts on regular files and not on pipes, hence the detour through a log
    // file.
    RunResult r = runShell(command + " > console.log", workDir);
    r.out = readFile(workDir + "/console.log");
    return r;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so the pattern holds the real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code is used because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return path_ + "/" + name;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so tests that must tell missing from
    // empty need fileExists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string sectionHeader(const std::string& title)
{
    const std::string rule(58, '-');
    return "\n" + rule + "\n" + title + "\n" + rule + "\n\n";
}

std::set<std::string> listDir(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> linesOf(const std::string& text)
{
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::vector<WhiteSpace> whiteSpaceCharacters = {{"Blank", ' '},          {"Tab", '\t'},
                                                      {"LineFeed", '\n'},      {"CarriageReturn", '\r'},
                                                      {"VerticalTab", '\v'},   {"FormFeed", '\f'}};

std::string captureStdout(const std::function<void()>& action)
{
    // Text already buffered is flushed first so that it does not land in the capture; the flushes
    // after the action push its last output in before the capture is read.
    std::cout.flush();
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    action();
    std::cout.flush();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string resultsStageLines(const std::string& resultsPath, ResultsEcho echo)
{
    std::string lines = sectionHeader("Ecriture des resultats");
    if (echo == ResultsEcho::LockAndResultsPaths)
        lines += resultsPath + ".locked\n" + resultsPath + "\n";
    return lines + "Ecriture du fichier resultats (" + resultsPath + ")\n";
}

std::string coolingSchemeHeader()
{
    return sectionHeader("Resolution du schema thermique") + "     temps       iter       Tmin       Tmax\n";
}

std::string passSchemeHeader()
{
    return sectionHeader("Resolution du schema thermique") + "     temps       Tmin       Tmax\n";
}

std::string versionLineOf(const std::string& out, const std::string& version)
{
    const size_t first = out.find('\n');
    const size_t second = first == std::string::npos ? first : out.find('\n', first + 1);
    if (second == std::string::npos) {
        ADD_FAILURE() << "no version line in:\n" << out;
        return version + " (?)";
    }
    const std::string line = out.substr(first + 1, second - first - 1);
    const std::string opening = version + " (";
    EXPECT_EQ(line.rfind(opening, 0), 0u) << line;
    // At least one character must stand between the parentheses: with version "V1" the opening has
    // 4 characters, so "V1 ()" with 5 fails and "V1 (a)" with 6 passes.
    EXPECT_GT(line.size(), opening.size() + 1) << "empty credit: " << line;
    EXPECT_EQ(line.back(), ')') << line;
    return line;
}

std::string bannerOf(const std::string& out, const std::string& version)
{
    return bannerAndFirstHeader(versionLineOf(out, version));
}

std::string bannerAndFirstHeader(const std::string& versionLine)
{
    const std::string rule(58, '-');
    return rule + "\n" + versionLine + "\n" + rule + "\n\n" + sectionHeader("Lecture des fichiers de donnees");
}

std::vector<ProfileRow> parseProfile(const std::string& content)
{
    std::istringstream in(content);
    std::string word, titles[4];
    // On empty content n stays -1, so no row is read and the check of the first word reports the
    // failure.
    int n = -1;
    in >> word >> n;
    EXPECT_EQ(word, "n=");
    for (std::string& t : titles)
        in >> t;
    EXPECT_EQ(titles[0] + " " + titles[1] + " " + titles[2] + " " + titles[3], "i r[i] T[i] epsilon[i]");
    std::vector<ProfileRow> rows;
    for (int k = 0; k <= n; ++k) {
        int index = -1;
        ProfileRow row{};
        in >> index >> row.r >> row.T >> row.epsilon;
        EXPECT_TRUE(in) << "row " << k << " unreadable";
        EXPECT_EQ(index, k);
        rows.push_back(row);
    }
    return rows;
}

std::string formatProfile(const std::vector<ProfileRow>& rows)
{
    std::string text = "n= " + std::to_string(static_cast<int>(rows.size()) - 1) + "\ni r[i] T[i] epsilon[i]\n";
    char line[200];
    for (size_t k = 0; k < rows.size(); ++k) {
        // %lf keeps six decimals, so a radius of 0.0123456 is written as 0.012346 and a round trip
        // through text is not exact.
        std::snprintf(line, sizeof line, "%zu %lf %lf %lf\n", k, rows[k].r, rows[k].T, rows[k].epsilon);
        text += line;
    }
    return text;
}

std::string formatProfile(const RadialProfile& profile)
{
    std::vector<ProfileRow> rows;
    for (int k = 0; k <= profile.n; ++k)
        rows.push_back({profile.r[k], profile.T[k], profile.epsilon[k]});
    return formatProfile(rows);
}

Section sectionFromRows(const std::vector<ProfileRow>& rows)
{
    Section s;
    RadialProfile& p = s.profile;
    // n counts intervals, not points: radii 0, 0.01 and 0.02 give n = 2, vectors of 3 entries and
    // dr = -1, 0.01, 0.01.
    p.n = static_cast<int>(rows.size()) - 1;
    const Eigen::Index size = p.n + 1;
    s.storage.A = Eigen::MatrixXd::Zero(size, size);
    s.storage.b = Eigen::VectorXd::Zero(size);
    p.T = Eigen::VectorXd::Zero(size);
    s.storage.x = Eigen::VectorXd::Zero(size);
    p.epsilon = Eigen::VectorXd::Zero(size);
    p.r = Eigen::VectorXd::Zero(size);
    p.dr = Eigen::VectorXd::Zero(size);
    p.R = 0.0;
    for (int k = 0; k <= p.n; ++k) {
        p.r[k] = rows[k].r;
        p.T[k] = rows[k].T;
        p.epsilon[k] = rows[k].epsilon;
        if (p.r[k] > p.R)
            p.R = p.r[k];
    }
    p.dr[0] = -1.0;
    for (int k = 1; k <= p.n; ++k)
        p.dr[k] = p.r[k] - p.r[k - 1];
    return s;
}

Section makeSection(const std::vector<double>& radii, const std::vector<double>& temperatures,
                    const std::vector<double>& strains)
{
    EXPECT_TRUE(temperatures.size() == 1 || temperatures.size() == radii.size());
    EXPECT_TRUE(strains.empty() || strains.size() == radii.size());
    std::vector<ProfileRow> rows;
    for (size_t i = 0; i < radii.size(); ++i)
        rows.push_back({radii[i], temperatures.size() == 1 ? temperatures[0] : temperatures[i],
                        strains.empty() ? 0.0 : strains[i]});
    return sectionFromRows(rows);
}

std::string coolSection(Section& section, const ThermalParameters& params, double interpassTime, double m)
{
    // The scheme works on the section in place, so after the call the caller reads the cooled
    // temperatures from the same object.
    return captureStdout([&] {
        RadialCoolingScheme(params, deriveCoolingConstants(params), interpassTime, m, section.profile,
                            section.storage);
    });
}

ThermalParameters defaultParameters(ParameterKeys keys)
{
    ThermalParameters p;
    setDefaultParameters(p, keys);
    return p;
}
