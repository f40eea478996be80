#pragma once
// The names both recorders give their files: the typed name, trimmed of spaces and of an ending ".asf", with the
// start time in brackets: "<folder><name>(2011-03-04 09.15.00).asf" in a meeting, "<folder><name>(9-15-0).asf"
// for the self recorder.
#include <string>

#include "KwPlatformTypes.h"

class CRecorderFileName
{
public:
    static std::u16string ForMeeting(const std::u16string& aFolder, const std::u16string& aName,
                                     const SYSTEMTIME& aTime);
    static std::u16string ForSelfRecord(const std::u16string& aFolder, const std::u16string& aName,
                                        const SYSTEMTIME& aTime);
    // Spaces off both ends, then a final ".asf" (any case) off.
    static std::u16string Trimmed(const std::u16string& aName);
    // Without the nine characters no file name may hold: / \ : * ? " < > |
    static std::u16string WithoutForbidden(const std::u16string& aName);
    // Plain ASCII text as UTF-16.
    static std::u16string Ascii(const char* aText);
};
