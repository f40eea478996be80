#pragma once
// Decides whether an installed file matches the description, by its version record, its size, or the version
// kept for it in "update.ver"; collects the versions of an update in progress in "updating.ver".
#include <string>

struct UpdateFileRecord;

class CVersionComparison
{
public:
    // A null folder: the executable's folder.
    explicit CVersionComparison(const char* aFolder);
    virtual ~CVersionComparison();

    // 1 when the installed file matches, 0 when it must be downloaded.
    int IsFileCurrent(const UpdateFileRecord* aFile, const char* aFolder);
    void AddUnversionedFile(const UpdateFileRecord* aFile, const char* aInstalledPath);
    // Merges "updating.ver" into "update.ver" and deletes it.
    void UpdateSuccess();

    static bool GetFileVersionText(const char* aPath, char aOut[128]);
    static bool FileExists(const char* aPath);
    static bool GetFileSizeOf(const char* aPath, int* aSize);
    // Versions are four numbers separated by '.' or ',' (blanks ignored, missing ones 0); texts that are no
    // version at all are equal only when they are the same text, ignoring case.
    static bool SameVersion(const char* aLeft, const char* aRight);

private:
    std::string m_UpdateVer;
    std::string m_UpdatingVer;
};
