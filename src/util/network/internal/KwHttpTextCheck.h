#pragma once
// Checks of outside text before it becomes part of a request line, a header or a path (internal).
#include <cstring>

#include "KwString.h"

// A byte below 0x20 or 0x7F; with aSpaceToo also 0x20. A tab counts as a control byte.
inline bool KwHttpHasControlChar(const CKwString& aText, bool aSpaceToo = false)
{
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7F || (aSpaceToo && c == ' '))
            return true;
    }
    return false;
}

// A ".." segment between the separators given (before any '?' or '#': a query may hold dots of its own).
inline bool KwHttpHasDotDotSegment(const CKwString& aPath, const char* aSeparators)
{
    CKwString::size_type nEnd = aPath.find_first_of("?#");
    if (nEnd == CKwString::npos)
        nEnd = aPath.size();
    CKwString::size_type nStart = 0;
    while (nStart <= nEnd) {
        CKwString::size_type nSep = aPath.find_first_of(aSeparators, nStart);
        if (nSep == CKwString::npos || nSep > nEnd)
            nSep = nEnd;
        if (nSep - nStart == 2 && aPath.compare(nStart, 2, "..") == 0)
            return true;
        nStart = nSep + 1;
    }
    return false;
}
