#include "console.h"

#include <cstdio>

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
