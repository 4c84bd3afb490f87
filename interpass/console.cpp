/*
 * Prints the framed console texts and runs a program's driver inside a handler that turns a failed
 * allocation into an exit code.
 */
#include "console.h"

#include <cstdio>
#include <new>

const char* const consoleRule = "----------------------------------------------------------";

void printBanner(const char* versionText, const char* credit)
{
    std::puts(consoleRule);
    std::printf("%s (%s)\n", versionText, credit);
    std::puts(consoleRule);
    std::puts("");
}

void printSectionHeader(const char* title)
{
    std::printf("\n%s\n", consoleRule);
    std::puts(title);
    std::printf("%s\n\n", consoleRule);
}

int runDriver(int (*driver)(int, char**), int argc, char** argv)
{
    try {
        return driver(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwinding has already released the driver's own storage when this message is printed.
        std::puts("ERREUR FATAL ! Memoire insuffisante.");
        return -1;
    }
}
