/*
 * Writes a buffer over a file's old content; a length of zero or less leaves the file untouched.
 */
#include "DsCodecFiles.h"

#include <cstdio>

void DsWriteWholeFile(const char* aPath, const uint8_t* aBytes, int aLength)
{
    if (aPath == nullptr || aLength <= 0)
        return;
    FILE* file = std::fopen(aPath, "wb");
    if (file == nullptr)
        return;
    std::fwrite(aBytes, 1, static_cast<size_t>(aLength), file);
    std::fclose(file);
}
