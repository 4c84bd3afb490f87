#pragma once

// Console conventions shared by both programs. Everything goes to standard
// output: printf, puts and std::cout form one ordered channel because the
// stream is never desynchronised from stdio. Texts are Windows-1252 bytes.

// A line of 58 dashes.
extern const char* const consoleRule;

// Rule, "<version> (<credit>)", rule, empty line.
void printBanner(const char* versionText, const char* credit);

// Empty line, rule, title, rule, empty line.
void printSectionHeader(const char* title);

// Runs a program's driver. Storage that cannot be obtained (std::bad_alloc)
// ends the run with a message and -1; all storage exists before the lock file,
// so no file is left behind.
int runDriver(int (*driver)(int, char**), int argc, char** argv);
