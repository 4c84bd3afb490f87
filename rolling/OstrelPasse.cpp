// OstrelPasse: temperature field of a hot bar's section through one rolling pass.
//
//   OstrelPasse <parameters> <rheology> <initial profile> <results>
//               <S0 mm2> <S1 mm2> <h0 mm> <h1 mm> <m> <duration s>

#include "console.h"
#include "kinematics.h"
#include "parameters.h"
#include "pass_scheme.h"
#include "profile.h"
#include "rheology.h"
#include "time_loop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

int runRollingPass(int argc, char** argv)
{
    // 1. Banner and first section header, also before the usage text.
    printBanner("Ostrel v1.3", "passe de laminage a chaud d'une section de barre");
    printSectionHeader("Lecture des fichiers de donnees");

    // 2. Arguments.
    if (argc < 11) {
        std::puts("Pas assez de parametres...");
        std::printf("syntaxe = OstrelPasse.exe 'fichier parametres' 'fichier rheologie' fichier entree' "
                    "'fichier sortie' 'Section initiale'");
        std::puts("'Section finale' 'Hauteur initiale' 'Hauteur finale' 'Rapport L/H' 'Tps Laminage'\n");
        return -1;
    }
    const char* parameterPath = argv[1];
    const char* rheologyPath = argv[2];
    const char* profilePath = argv[3];
    const char* resultsPath = argv[4];
    PassGeometry geometry;
    geometry.S0 = std::atof(argv[5]);
    geometry.S1 = std::atof(argv[6]);
    geometry.h0 = std::atof(argv[7]);
    geometry.h1 = std::atof(argv[8]);
    geometry.ratioLH = std::atof(argv[9]);
    geometry.d = std::atof(argv[10]);
    std::printf("Fichier parametres           : %s\n", parameterPath);
    std::printf("Fichier rh\xE9ologie            : %s\n", rheologyPath);
    std::printf("Fichier conditions initiales : %s\n", profilePath);
    std::printf("Fichier sortie               : %s\n", resultsPath);
    std::printf("Section initiale : S0=%f (mm2)\n", geometry.S0);
    std::printf("Section finale   : S1=%f (mm2)\n", geometry.S1);
    std::printf("Hauteur initiale : h0=%f (mm)\n", geometry.h0);
    std::printf("Hauteur finale   : h1=%f (mm)\n", geometry.h1);
    std::printf("Ratio H/L        : H/L=%f\n", geometry.ratioLH);
    std::printf("Dur\xE9" "e laminage   : d=%.3f (s)\n", geometry.d);

    // 3. Parameter file, then the quantities derived from it (dt in s from here on).
    std::printf("\nLecture du fichier parametres (%s)\n", parameterPath);
    ThermalParameters params;
    if (readParameterFile(parameterPath, params, ParameterKeys::RollingPass) == -1) {
        std::puts("Le fichier n'existe pas !");
        return -1;
    }
    const PassConstants constants = derivePassQuantities(params);

    // 4. Initial profile, storage of the solves, strain rates and final radius.
    RadialProfile profile;
    SchemeStorage storage;
    if (readProfileFile(profilePath, profile, storage) != 0)
        return -1;
    const PassKinematics kinematics = preparePassKinematics(geometry, profile);

    // 5. Rheology file: the scheme cannot run on a law that was never read.
    std::printf("\nLecture du fichier rheologie (%s)\n", rheologyPath);
    RheologyLaw law;
    readRheologyFile(law, rheologyPath);
    if (!law.loaded) {
        std::puts("ERREUR FATAL ! Le fichier rheologie est absent ou incomplet.");
        return -1;
    }

    // 6. The pass.
    if (checkTimeLoopInputs(profile, params.dt, geometry.d) != 0 || checkPassGeometry(geometry, profile) != 0)
        return -1;
    RollingPassScheme(params, constants, geometry, law, kinematics, profile, storage);

    // 7. Results under the lock file, then the initial and final radii.
    if (writeProfileFile(resultsPath, profile, ResultsEcho::Nothing) != 0)
        return -1;
    std::cout << profile.R << std::endl;
    std::cout << kinematics.R1 << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return runDriver(runRollingPass, argc, argv);
}
