#include "internal/XmlPattern.h"

namespace {

// Matches aByte against the set that begins after '[' at aSet; returns the byte after its ']' in aEnd, or null
// there when the set is not closed (the '[' is then an ordinary byte).
bool MatchSet(const unsigned char* aSet, unsigned char aByte, const unsigned char*& aEnd)
{
    const unsigned char* p = aSet;
    bool negate = false;
    if (*p == '!') {
        negate = true;
        ++p;
    }
    const unsigned char* first = p;
    bool found = false;
    for (;; ++p) {
        if (*p == '\0') {
            aEnd = nullptr;
            return false;
        }
        if (*p == ']' && p != first)
            break;
        if (p[1] == '-' && p[2] != ']' && p[2] != '\0' && p[0] < p[2]) {
            if (aByte >= p[0] && aByte <= p[2])
                found = true;
            p += 2;
            continue;
        }
        if (*p == aByte)
            found = true;
    }
    aEnd = p + 1;
    return found != negate;
}

} // namespace

bool MatchPattern(const char* aPattern, const char* aName)
{
    if (aPattern == nullptr || aName == nullptr)
        return false;
    auto pattern = reinterpret_cast<const unsigned char*>(aPattern);
    auto name = reinterpret_cast<const unsigned char*>(aName);
    // The last '*' seen and the name position it now stands for: a mismatch later lets it take one byte more.
    const unsigned char* starPattern = nullptr;
    const unsigned char* starName = nullptr;
    for (;;) {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            starPattern = pattern;
            starName = name;
            continue;
        }
        if (*name == '\0') {
            if (*pattern == '\0')
                return true;
        } else if (*pattern == '?') {
            ++pattern;
            ++name;
            continue;
        } else if (*pattern == '[') {
            const unsigned char* end = nullptr;
            bool in = MatchSet(pattern + 1, *name, end);
            if (end == nullptr) {
                if (*name == '[') {
                    ++pattern;
                    ++name;
                    continue;
                }
            } else if (in) {
                pattern = end;
                ++name;
                continue;
            }
        } else if (*pattern != '\0' && *pattern == *name) {
            ++pattern;
            ++name;
            continue;
        }
        if (starPattern == nullptr || *starName == '\0')
            return false;
        pattern = starPattern;
        name = ++starName;
    }
}
