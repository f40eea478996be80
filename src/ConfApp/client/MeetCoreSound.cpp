/*
 * Stands in for sound output: requests are logged in one shared list and nothing is played.
 */
#include "MeetCoreSound.h"

#include "KwPlatformFiles.h"

namespace {

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls; // UI thread only
    return calls;
}

} // namespace

BOOL MeetCorePlaySound(const char* aPath)
{
    // Logged before the file check, so a missing file is listed too.
    Calls().push_back(aPath != nullptr ? aPath : "");
    if (aPath == nullptr) {
        return TRUE;
    }
    return GetFileAttributesA(aPath) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

std::vector<std::string> MeetCoreSoundCalls()
{
    // Returns a copy, which later calls or clearing leave unchanged.
    return Calls();
}

void MeetCoreClearSoundCalls()
{
    Calls().clear();
}
