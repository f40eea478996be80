#pragma once
// The sound or movie of a media shape: its linked file's play length (through MCI) and size. Import thread.
#include <cstdint>

#include "KwPlatformTypes.h"

struct QDXPptMedia
{
    DWORD valid = 0;
    int32_t mediaType = 0; // 2 sound, 3 movie
    int32_t soundType = 0; // 1 wave, 2 MIDI; 0 for a movie
    int32_t lengthMs = 0; // 0 when unknown
    DWORD fileSize = 0;
    DWORD zero = 0;
};

// The play length in milliseconds of a wave (1) or MIDI (2) file; 0 for other types and when a command fails.
int32_t QDXReadMediaFileTimeLength(const char* aPath, int aType);
// The file's size in bytes; -1 when it cannot be opened.
int64_t QDXGetMediaFileSize(const char* aPath);
// What ReadSound keeps of a linked sound of the given SoundFormat type; ReadVideo passes type 0 for a movie.
QDXPptMedia QDXReadLinkedMedia(int aMediaType, int aSoundType, const char* aPath);
