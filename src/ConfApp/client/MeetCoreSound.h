#pragma once
// The client core's one sound: a file played asynchronously, or the playing one stopped. Calls are kept for the
// tests until the platform has a sound layer to play them through.
#include <string>
#include <vector>

#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

// aPath null: stops what plays. TRUE when the file is there to play (or for a stop).
KW_MEETCORE_EXPORT BOOL MeetCorePlaySound(const char* aPath);
// The calls so far ("" for a stop), and their clearing.
KW_MEETCORE_EXPORT std::vector<std::string> MeetCoreSoundCalls();
KW_MEETCORE_EXPORT void MeetCoreClearSoundCalls();
