#pragma once

#include <cstdio>
#include <string>

// Opens a file for reading in text mode. A path that names a directory counts
// as a file that cannot be opened. Returns nullptr on failure.
std::FILE* openInputFile(const char* path);

// Reads the next white-space separated word, as the "%s" conversion would,
// but into a growable string. Returns false when the input holds no more word.
bool readToken(std::FILE* file, std::string& token);
