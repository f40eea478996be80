/*
 * Turns a path's extension into a media type code by searching a fixed table, and turns wide paths
 * into bounded ANSI text. Neither function opens the file or keeps any state.
 */
#include "IStreamReaderSink.h"
#include "MediaPlayerPath.h"

#include <cstring>

#include "KwPlatformCodePages.h"

namespace {

struct ExtensionType
{
    const char* m_extension;
    int m_type;
};

// Entries must be in upper case, because the comparison raises only the path's letters.
constexpr ExtensionType kExtensions[] = {
    {"WMV", kMediaFileAsf},  {"ASF", kMediaFileAsf},   {"WMA", kMediaFileWma},   {"MP3", kMediaFileMp3},
    {"AVI", kMediaFileAvi},  {"MPG", kMediaFileMpeg},  {"MPEG", kMediaFileMpeg}, {"VOB", kMediaFileMpeg},
    {"WAV", kMediaFileWave}, {"RMVB", kMediaFileReal}, {"RM", kMediaFileReal},   {"RA", kMediaFileReal},
    {"FLV", kMediaFileFlv},  {"SWF", kMediaFileSwf},
};

// Folds a to z alone, so the locale plays no part. Both texts must end together: "MP" and "MP3X"
// do not match "MP3".
bool EqualsIgnoringCase(const WCHAR* aText, const char* aUpper)
{
    for (; *aText != 0 && *aUpper != 0; ++aText, ++aUpper) {
        const WCHAR c = *aText >= u'a' && *aText <= u'z' ? static_cast<WCHAR>(*aText - u'a' + u'A') : *aText;
        if (c != static_cast<WCHAR>(*aUpper))
            return false;
    }
    return *aText == 0 && *aUpper == 0;
}

} // namespace

int GetMediaFileType(LPCWSTR aPath)
{
    if (aPath == nullptr)
        return kMediaFileUnknown;
    // "a.b.flv" leaves "flv"; "flv" without a dot is compared whole and matches too.
    const WCHAR* extension = aPath;
    for (const WCHAR* p = aPath; *p != 0; ++p) {
        if (*p == u'.')
            extension = p + 1;
    }
    for (const ExtensionType& entry : kExtensions) {
        if (EqualsIgnoringCase(extension, entry.m_extension))
            return entry.m_type;
    }
    return kMediaFileUnknown;
}

std::string MediaPlayerAnsiPath(LPCWSTR aPath)
{
    // The conversion is given 259 bytes of the 260, so a path cut short still ends in a zero. A
    // null path gives an empty string.
    constexpr int kMaxPathBytes = 259;
    char path[kMaxPathBytes + 1] = {};
    if (aPath != nullptr)
        WideCharToMultiByte(CP_ACP, 0, aPath, -1, path, kMaxPathBytes, nullptr, nullptr);
    path[kMaxPathBytes] = 0;
    return path;
}
