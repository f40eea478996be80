#pragma once
// The ZIP helpers: unpacking a downloaded archive, packing the update log for the error report.

// Unpacks every entry to aOutPath (null: the entry's own name); 0 when the last entry (or none at all) came out.
int UnzipFile(const char* aZipPath, const char* aPassword, const char* aOutPath);
// A new archive holding aSrcPath under its path without the drive; 0 when the file went in.
int ZipFile(const char* aSrcPath, const char* aPassword, const char* aZipPath);
