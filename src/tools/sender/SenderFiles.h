#pragma once
// Which files the sender may read, post and delete, and the bound on the files it keeps after posts the site
// refused. Any local program can start the sender or hand it a job, so a job's file must lie directly in the
// user's log folder (where the diagnostics pack their archives) or in the sender's own folder (the updater runs its
// copy from its work folder, beside the update log's archive). UI thread only.
#include <ctime>
#include <string>
#include <vector>

constexpr int kSenderFileAllowed = 0;
constexpr int kSenderFileBadName = 1; // no file name, "." or ".."
constexpr int kSenderFileOutside = 2; // not directly in one of the two folders, after links and ".." are resolved

// Files kept after their last attempt failed: at most this many, none older than this.
constexpr size_t kSenderMaxKeptFiles = 10;
constexpr time_t kSenderMaxKeptAge = 30 * 24 * 3600;

class CSenderFiles
{
public:
    // The folders of this process: the framework log's folder and the executable's folder.
    CSenderFiles();
    // Native folders; one that does not exist allows nothing.
    CSenderFiles(const std::string& aLogFolder, const std::string& aWorkFolder);

    // kSenderFileAllowed with aResolved set to the native path with links and ".." resolved (a file that does not
    // exist yet is resolved through its folder); another code otherwise.
    int Check(const std::string& aFile, std::string& aResolved) const;

    // Notes a file kept after its last attempt and deletes the kept files past the bounds, oldest first, by their
    // time of last change against aNow. The list lives in the log folder as "QuenSend.kept".
    void Keep(const std::string& aResolved, time_t aNow) const;

private:
    std::vector<std::string> m_Folders; // resolved, without a trailing '/'
    std::string m_strRecord;
};
