#pragma once
// Shell-style name patterns: '*' any run (also empty), '?' any one byte, "[set]" and "[!set]" one byte in or out of
// a set (ranges "a-z" when the lower end is below the upper one); every other byte matches itself. The whole name
// must match, byte by byte and case-sensitively. A null pattern or name matches nothing.
bool MatchPattern(const char* aPattern, const char* aName);
