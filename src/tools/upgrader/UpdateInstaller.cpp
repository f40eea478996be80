#include "UpdateInstaller.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "KwPlatformFiles.h"
#include "KwPlatformFilesExtra.h"
#include "UpdateLog.h"
#include "UpdateStopPoint.h"

namespace {

constexpr char kModule[] = "upgrader";
constexpr char kMethod[] = "CUpdateInstaller";
constexpr char kListed[] = "LISTED";
constexpr char kCommit[] = "COMMIT";

void Log(const char* aText, const std::string& aMore = std::string())
{
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    text.Append(aText).Append(aMore.c_str());
    WriteUpdateLog(kModule, kMethod, text.Text());
}

std::string Native(const std::string& aPath)
{
    return KwPlatformToNativePath(aPath.c_str());
}

bool SyncFolderOf(const std::string& aNative)
{
    size_t slash = aNative.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : aNative.substr(0, slash));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// A whole copy that is on the disk before it is named anything callers see; links are never followed.
bool CopySynced(const std::string& aFrom, const std::string& aTo)
{
    int in = open(aFrom.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        return false;
    }
    struct stat status;
    mode_t mode = fstat(in, &status) == 0 ? (status.st_mode & 0777) : 0644;
    unlink(aTo.c_str());
    int out = open(aTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    bool ok = out >= 0;
    char chunk[65536];
    while (ok) {
        ssize_t got = read(in, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(out, chunk + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    if (out >= 0) {
        ok = fsync(out) == 0 && ok;
        ok = close(out) == 0 && ok;
    }
    close(in);
    if (!ok) {
        unlink(aTo.c_str());
    }
    return ok;
}

bool WriteSynced(const std::string& aNative, const std::string& aText, bool aAppend)
{
    int fd = open(aNative.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (aAppend ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, aText.data(), aText.size()) == static_cast<ssize_t>(aText.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    return ok && SyncFolderOf(aNative);
}

bool Exists(const std::string& aNative)
{
    struct stat status;
    return lstat(aNative.c_str(), &status) == 0;
}

} // namespace

CUpdateInstaller::CUpdateInstaller(std::string aWorkFolder) : m_strWorkFolder(std::move(aWorkFolder))
{
    if (!m_strWorkFolder.empty() && m_strWorkFolder.back() != '\\') {
        m_strWorkFolder += '\\';
    }
}

std::string CUpdateInstaller::JournalPath() const
{
    return m_strWorkFolder + "install.journal";
}

std::string CUpdateInstaller::StagedName(const std::string& aTarget)
{
    return aTarget + ".kwnew";
}

std::string CUpdateInstaller::BackupName(const std::string& aTarget)
{
    return aTarget + ".BACKUP";
}

void CUpdateInstaller::At(Step aStep, size_t aIndex)
{
    static const char* const kNames[] = {"staged", "listed", "committed", "renamed", "done"};
    CUpdateStopPoint::Reach(kNames[aStep], std::to_string(aIndex));
    if (m_Hook) {
        m_Hook(aStep, aIndex);
    }
}

bool CUpdateInstaller::RenameOne(const std::string& aTarget)
{
    std::string target = Native(aTarget);
    std::string staged = Native(StagedName(aTarget));
    if (!Exists(staged)) {
        return true; // renamed before an interruption
    }
    std::string backup = Native(BackupName(aTarget));
    if (Exists(target)) {
        // The old file keeps its name until the rename replaces it: a second name for it is the backup.
        unlink(backup.c_str());
        if (link(target.c_str(), backup.c_str()) != 0 && !CopySynced(target, backup)) {
            Log("no backup: ", aTarget);
        }
    }
    // Through the platform, so that a file another handle holds is refused, not replaced under it.
    if (!MoveFileExA(StagedName(aTarget).c_str(), aTarget.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Log("rename failed: ", aTarget);
        return false;
    }
    return SyncFolderOf(target);
}

bool CUpdateInstaller::Install(const std::vector<Item>& aItems)
{
    if (!Recover()) {
        return false;
    }
    std::string journal;
    for (const Item& item : aItems) {
        journal += "F\t" + item.target + "\n";
    }
    journal += std::string(kListed) + "\n";
    std::string journalNative = Native(JournalPath());
    if (!WriteSynced(journalNative, journal, false)) {
        Log("journal not written: ", JournalPath());
        return false;
    }
    At(kJournalListed, 0);
    for (size_t n = 0; n < aItems.size(); ++n) {
        std::string staged = Native(StagedName(aItems[n].target));
        if (!CopySynced(Native(aItems[n].source), staged) || !SyncFolderOf(staged)) {
            Log("not staged: ", aItems[n].target);
            Recover(); // not committed: every staged copy goes
            return false;
        }
        At(kStaged, n);
    }
    // A file in use cannot be replaced: found before the commit, it keeps every old file.
    for (const Item& item : aItems) {
        if (KwPlatformFileIsHeld(item.target.c_str(), FILE_SHARE_DELETE)) {
            Log("file in use: ", item.target);
            Recover();
            return false;
        }
    }
    if (!WriteSynced(journalNative, std::string(kCommit) + "\n", true)) {
        Recover();
        return false;
    }
    At(kCommitted, 0);
    bool ok = true;
    for (size_t n = 0; n < aItems.size(); ++n) {
        ok = RenameOne(aItems[n].target) && ok;
        At(kRenamed, n);
    }
    if (!ok) {
        return false; // committed: the next start finishes it
    }
    unlink(journalNative.c_str());
    SyncFolderOf(journalNative);
    At(kDone, 0);
    return true;
}

bool CUpdateInstaller::Recover()
{
    std::string journalNative = Native(JournalPath());
    std::ifstream in(journalNative, std::ios::binary);
    if (!in) {
        return true;
    }
    std::vector<std::string> targets;
    bool listed = false;
    bool committed = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("F\t", 0) == 0 && !listed) {
            targets.push_back(line.substr(2));
        } else if (line == kListed) {
            listed = true;
        } else if (line == kCommit && listed) {
            committed = true;
        }
    }
    in.close();
    bool ok = true;
    if (committed) {
        Log("finishing an interrupted installation: ", JournalPath());
        for (const std::string& target : targets) {
            ok = RenameOne(target) && ok;
        }
    } else {
        Log("undoing an interrupted installation: ", JournalPath());
        for (const std::string& target : targets) {
            std::string staged = Native(StagedName(target));
            if (Exists(staged) && unlink(staged.c_str()) != 0) {
                ok = false;
            }
        }
    }
    if (ok) {
        unlink(journalNative.c_str());
        SyncFolderOf(journalNative);
    }
    return ok;
}
