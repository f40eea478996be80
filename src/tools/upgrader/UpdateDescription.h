#pragma once
// One file line of the update description: ten fields separated by ';'.
#include <string>

struct UpdateFileRecord;

constexpr int kFileLineFields = 10;

// Fills aRecord from the line (fields trimmed, numbers as leading decimal digits, an empty version "0.0.0.0").
// False, with the record cleared, for a line whose name or folder could leave the installation folder or carries
// control characters. The field count is the caller's check.
bool ReadOneFileVersion(const std::string& aLine, UpdateFileRecord* aRecord);
// A file name: no separators, no "..", no control characters. A folder below a location: relative, without ".."
// parts or control characters.
bool IsSafeFileName(const char* aName);
bool IsSafeSubPath(const char* aSubPath);
// A drive and a safe folder below it.
bool IsSafeAbsoluteFolder(const char* aFolder);
