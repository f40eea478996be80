/*
 * Builds recording file names from a folder, a typed name and a start time. Both builders clean
 * the name with Trimmed, print the time and widen it through Ascii. Neither filters characters, so
 * a caller with an unchecked name runs WithoutForbidden first.
 */
#include "CRecorderFileName.h"

#include <cstdio>

std::u16string CRecorderFileName::Ascii(const char* aText)
{
    std::u16string out;
    for (const char* p = aText; *p != 0; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

std::u16string CRecorderFileName::Trimmed(const std::u16string& aName)
{
    const size_t first = aName.find_first_not_of(u' ');
    // A name of spaces alone gives an empty string, so the file name is then only the bracketed
    // time, as in "(9-15-0).asf".
    if (first == std::u16string::npos)
        return std::u16string();
    std::u16string name = aName.substr(first, aName.find_last_not_of(u' ') - first + 1);
    // The lower-cased tail serves the comparison only: "Talk.ASF" becomes "Talk". One ending goes,
    // so "a.asf.asf" gives "a.asf".
    if (name.size() >= 4) {
        std::u16string tail = name.substr(name.size() - 4);
        for (char16_t& c : tail)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        if (tail == u".asf")
            name.resize(name.size() - 4);
    }
    return name;
}

std::u16string CRecorderFileName::WithoutForbidden(const std::u16string& aName)
{
    static const std::u16string kForbidden = u"/\\:*?\"<>|";
    std::u16string out;
    for (char16_t c : aName)
        if (kForbidden.find(c) == std::u16string::npos)
            out.push_back(c);
    return out;
}

std::u16string CRecorderFileName::ForMeeting(const std::u16string& aFolder, const std::u16string& aName,
                                             const SYSTEMTIME& aTime)
{
    char stamp[64];
    // Dots part the time because a colon may not stand in a file name.
    snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u.%02u.%02u", aTime.wYear, aTime.wMonth, aTime.wDay, aTime.wHour,
             aTime.wMinute, aTime.wSecond);
    return aFolder + Trimmed(aName) + u"(" + Ascii(stamp) + u").asf";
}

std::u16string CRecorderFileName::ForSelfRecord(const std::u16string& aFolder, const std::u16string& aName,
                                                const SYSTEMTIME& aTime)
{
    char stamp[32];
    snprintf(stamp, sizeof(stamp), "%u-%u-%u", aTime.wHour, aTime.wMinute, aTime.wSecond);
    return aFolder + Trimmed(aName) + u"(" + Ascii(stamp) + u").asf";
}
