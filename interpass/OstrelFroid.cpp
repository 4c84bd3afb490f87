// OstrelFroid: cooling of a hot bar's section between two rolling passes.
//
//   OstrelFroid <parameters> <initial profile> <results> <interpass time, s> <m>

#include "console.h"
#include "cooling_scheme.h"
#include "parameters.h"
#include "profile.h"
#include "time_loop.h"

#include <cstdio>
#include <cstdlib>

namespace {

int runInterpassCooling(int argc, char** argv)
{
    // 1. Banner and first section header, also before the usage text.
    printBanner("Ostrel v1.1", "refroidissement d'une section de barre entre deux passes de laminage");
    printSectionHeader("Lecture des fichiers de donnees");

    // 2. Arguments.
    if (argc < 6) {
        std::puts("Pas assez de param\xE8tres...");
        std::puts("syntaxe = OstrelFroid.exe 'fichier parametres' 'fichier entree' 'fichier sortie' "
                  "'Temps interpasse' 'Rapport L/H'\n");
        return -1;
    }
    const char* parameterPath = argv[1];
    const char* profilePath = argv[2];
    const char* resultsPath = argv[3];
    const double interpassTime = std::atof(argv[4]);  // s
    const double ratioLH = std::atof(argv[5]);        // m of the (m/r) term
    std::printf("Fichier parametres           : %s\n", parameterPath);
    std::printf("Fichier conditions initiales : %s\n", profilePath);
    std::printf("Fichier sortie               : %s\n", resultsPath);
    std::printf("Temps de refroidissement     = %.3f (s)\n", interpassTime);

    // 3. Parameter file, then the constants derived from it.
    std::printf("\nLecture du fichier parametres (%s)\n", parameterPath);
    ThermalParameters params;
    if (readParameterFile(parameterPath, params, ParameterKeys::Interpass) == -1) {
        std::puts("Le fichier n'existe pas !");
        return -1;
    }
    const CoolingConstants constants = deriveCoolingConstants(params);

    // 4. Initial profile and the storage of the solves.
    RadialProfile profile;
    SchemeStorage storage;
    if (readProfileFile(profilePath, profile, storage) != 0)
        return -1;

    // 5. Cooling over the interpass time.
    if (checkTimeLoopInputs(profile, params.dt, interpassTime) != 0)
        return -1;
    RadialCoolingScheme(params, constants, interpassTime, ratioLH, profile, storage);

    // 6. Results under the lock file.
    if (writeProfileFile(resultsPath, profile, ResultsEcho::LockAndResultsPaths) != 0)
        return -1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return runDriver(runInterpassCooling, argc, argv);
}
