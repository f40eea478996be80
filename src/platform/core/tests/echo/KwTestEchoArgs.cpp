// Writes what it was started with into the file $KW_ECHO_FILE: each argument in brackets on a line of its own, then
// the line "cmd:" and its GetCommandLineA without the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KwPlatformProcess.h"

int main(int aCount, char** aArguments)
{
    const char* path = getenv("KW_ECHO_FILE");
    FILE* file = path != nullptr ? fopen(path, "wb") : nullptr;
    if (file == nullptr)
        return 2;
    for (int i = 1; i < aCount; ++i)
        fprintf(file, "[%s]\n", aArguments[i]);
    const char* line = GetCommandLineA();
    const char* tail = strchr(line, ' ');
    fprintf(file, "cmd:%s\n", tail != nullptr ? tail + 1 : "");
    fclose(file);
    return 7;
}
