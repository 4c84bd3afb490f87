/*
 * Opens input files and splits them into words, so that word reads and fscanf calls can alternate
 * on one stream.
 */
#include "text_input.h"

#include <sys/stat.h>

namespace {

// The white space of the C locale, which "%s" and "%lf" skip.
bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::FILE* openInputFile(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return nullptr;
    struct stat info;
    // Opening a directory for reading can succeed on some platforms, so the type is checked on the
    // open stream.
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool readToken(std::FILE* file, std::string& token)
{
    token.clear();
    // Held as int to keep EOF distinct from byte 0xFF.
    int c = std::getc(file);
    while (c != EOF && isBlank(c))
        c = std::getc(file);
    if (c == EOF)
        return false;
    while (c != EOF && !isBlank(c)) {
        token.push_back(static_cast<char>(c));
        c = std::getc(file);
    }
    if (c != EOF)
        std::ungetc(c, file);
    return true;
}
