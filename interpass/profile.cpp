#include "profile.h"

#include "console.h"
#include "text_input.h"

#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>

namespace {

// Header "n= <n>": a word of any content, then the last point index. Reads n
// wide enough to tell values that do not fit the 32-bit index.
bool readHeader(std::FILE* file, long long& n)
{
    std::string word;
    return readToken(file, word) && std::fscanf(file, "%lld", &n) == 1;
}

void readColumnTitles(std::FILE* file)
{
    std::string title;
    for (int k = 0; k < 4; ++k)
        readToken(file, title);
}

// Rows "index r T epsilon". The three reals go through holding values, so a
// value a row does not supply repeats the previous point's. The first row has
// no previous point and must be complete.
bool readRows(std::FILE* file, RadialProfile& p)
{
    long long index;
    double r = 0.0, T = 0.0, epsilon = 0.0;
    p.R = 0.0;
    for (int k = 0; k <= p.n; ++k) {
        int filled = std::fscanf(file, "%lld %lf %lf %lf", &index, &r, &T, &epsilon);
        if (k == 0 && filled != 4)
            return false;
        p.r[k] = r;
        p.T[k] = T;
        p.epsilon[k] = epsilon;
        if (p.r[k] > p.R)
            p.R = p.r[k];
    }
    return true;
}

void printStatistics(const RadialProfile& p)
{
    std::printf("     %d points lus :\n", p.n);
    double sum = 0.0;
    for (int k = 0; k <= p.n; ++k)
        sum += p.T[k];
    std::printf("          Tmin = %.2lf\n", p.T.minCoeff());
    std::printf("          Tmoy = %.2lf\n", sum / (p.n + 1));
    std::printf("          Tmax = %.2lf\n", p.T.maxCoeff());
    std::printf("          Rayon de la section,  R = %lf\n", p.R);
}

}  // namespace

int readProfileFile(const char* path, RadialProfile& profile, SchemeStorage& storage)
{
    std::printf("\nLecture du fichier conditions initiales (%s)\n", path);
    std::FILE* file = openInputFile(path);
    if (file == nullptr) {
        std::printf("ERREUR FATAL ! Le fichier n'existe pas.");
        return -1;
    }

    long long n = 0;
    if (!readHeader(file, n)) {
        std::fclose(file);
        std::puts("ERREUR FATAL ! Le nombre de points n est illisible.");
        return -1;
    }
    // n + 1 points must exist and be countable in a 32-bit index.
    if (n < 0 || n >= INT_MAX) {
        std::fclose(file);
        std::printf("ERREUR FATAL ! Nombre de points invalide (n = %lld).\n", n);
        return -1;
    }
    profile.n = static_cast<int>(n);
    std::printf("     Nb. de points, n = %d\n", profile.n);
    readColumnTitles(file);

    const Eigen::Index size = profile.n + 1;
    storage.A = Eigen::MatrixXd::Zero(size, size);
    storage.b = Eigen::VectorXd::Zero(size);
    profile.T = Eigen::VectorXd::Zero(size);
    storage.x = Eigen::VectorXd::Zero(size);
    profile.epsilon = Eigen::VectorXd::Zero(size);
    profile.r = Eigen::VectorXd::Zero(size);
    profile.dr = Eigen::VectorXd::Zero(size);

    if (!readRows(file, profile)) {
        std::fclose(file);
        std::puts("ERREUR FATAL ! La premiere ligne du profil est illisible.");
        return -1;
    }
    profile.dr[0] = -1.0;
    for (int i = 1; i <= profile.n; ++i)
        profile.dr[i] = profile.r[i] - profile.r[i - 1];

    printStatistics(profile);
    std::fclose(file);
    return 0;
}

int writeProfileFile(const char* path, const RadialProfile& profile, ResultsEcho echo)
{
    printSectionHeader("Ecriture des resultats");

    const std::string lockName = std::string(path) + ".locked";
    std::FILE* lock = std::fopen(lockName.c_str(), "w");
    if (lock == nullptr) {
        std::printf("ERREUR FATAL ! Impossible de creer le fichier verrou (%s).\n", lockName.c_str());
        return -1;
    }
    std::fclose(lock);

    if (echo == ResultsEcho::LockAndResultsPaths) {
        std::cout << lockName << std::endl;
        std::cout << path << std::endl;
    }
    std::printf("Ecriture du fichier resultats (%s)\n", path);

    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::remove(lockName.c_str());
        std::printf("ERREUR FATAL ! Impossible d'ouvrir le fichier resultats (%s).\n", path);
        return -1;
    }
    // A regular file that could not be written whole is removed, so that no
    // later run reads a truncated profile; a device or pipe is left alone.
    struct stat info;
    const bool regularFile = fstat(fileno(out), &info) == 0 && S_ISREG(info.st_mode);
    bool written = std::fprintf(out, "n= %d\n", profile.n) >= 0;
    written = std::fputs("i r[i] T[i] epsilon[i]\n", out) >= 0 && written;
    for (int k = 0; k <= profile.n && written; ++k)
        written = std::fprintf(out, "%d %lf %lf %lf\n", k, profile.r[k], profile.T[k], profile.epsilon[k]) >= 0;
    written = std::fclose(out) == 0 && written;
    if (!written && regularFile)
        std::remove(path);
    std::remove(lockName.c_str());
    if (!written) {
        std::printf("ERREUR FATAL ! Ecriture incomplete du fichier resultats (%s).\n", path);
        return -1;
    }
    return 0;
}
