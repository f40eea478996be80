#pragma once
// Where the files of an update are downloaded and installed, and the text rules for paths, addresses and the
// description's separated fields. Paths are Windows-form byte strings; no state, any thread.
#include <string>

struct UpdateFileRecord;

// '/' becomes '\'; with aDriveCheck the text must start with a drive letter (else ""), and "C:x" becomes "C:\x".
// A non-empty result gets (aTrailing 1) or loses (0) one trailing backslash.
void NormalizePath(const char* aIn, int aTrailing, std::string* aOut, int aDriveCheck);
bool IsLocalDirectory(const char* aPath);
// The executable's folder with its trailing backslash.
void GetExeFolder(std::string* aOut);
// aTempFolder when it is a local directory, else the executable's folder + "UpdateTemp", with trailing backslash.
void GetTempRoot(const char* aTempFolder, std::string* aOut);
std::string GetTempFolder(const UpdateFileRecord* aFile, const char* aTempFolder);
std::string GetDestFolder(const UpdateFileRecord* aFile, const char* aWorkFolder);
std::string GetTempFile(const UpdateFileRecord* aFile, const char* aTempFolder);
std::string GetDestFile(const UpdateFileRecord* aFile, const char* aWorkFolder);
void JoinUrl(const char* aBase, const char* aPath, std::string* aOut);

class CPath
{
public:
    // Creates the folder and every missing parent; a failure is logged and shows when the folder is used.
    static void MakePath(const char* aPath);
};

// Deletes a folder with all it holds; links are removed, never followed. 1 when aPath is no local directory.
int DeleteFolderTree(const char* aPath);
// Deletes what the updater put in the temporary root of aTempFolder: its kind folders "0" to "4", the download
// folders of aFiles (a kind with a subPath is one name, such as "1bin"), and the root itself only when it is the
// updater's own "UpdateTemp". Whatever else the caller keeps there stays.
void DeleteUpdateTemp(const char* aTempFolder, const UpdateFileRecord* aFiles = nullptr, size_t aCount = 0);

void TrimText(std::string* aOut, const std::string& aIn);
int CountFields(std::string aText, std::string aSeparator);
// The n-th field (from 1); true only when a separator follows it.
bool GetField(std::string aText, int aN, std::string aSeparator, std::string* aOut);
