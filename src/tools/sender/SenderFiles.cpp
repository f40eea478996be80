/*
 * Decides whether a job's file may be touched at all, and bounds the files left behind by failed
 * posts. The constructor resolves the permitted folders once, and Check accepts a path only when
 * its own resolved form lies directly in one of them. Keep joins the new name to the stored list,
 * passes the names through Check again, deletes what is too old or too many and writes the list
 * back. Folders are compared as text, so both sides must have gone through Resolve first.
 */
#include "SenderFiles.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "SenderTrace.h"

namespace {

// The list names a few files; a longer one is not ours and is read no further.
constexpr std::streamsize kMaxRecord = 64 * 1024;

// Returns an empty string when realpath fails, as it does for a missing file; callers take that as
// "not allowed".
std::string Resolve(const std::string& aNative)
{
    // Given a null buffer, realpath allocates the result itself, so it has to be freed once
    // copied.
    char* resolved = realpath(aNative.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string out = resolved;
    free(resolved);
    return out;
}

// "/a/b.zip" gives "/a", "/b.zip" gives "/", and a bare "b.zip" gives ".".
std::string FolderOf(const std::string& aNative)
{
    size_t slash = aNative.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : aNative.substr(0, slash);
}

void Remove(const std::string& aResolved, const char* aWhy)
{
    SENDER_TRACE(10, "CSenderFiles::Keep, " << aWhy << ", deleted: " << aResolved);
    DeleteFileA(aResolved.c_str());
}

} // namespace

CSenderFiles::CSenderFiles()
{
    const char* logDir = CKwLog::Instance()->GetLogDir();
    char module[MAX_PATH + 1] = {};
    DWORD size = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A folder that cannot be determined goes on as an empty string, which adds nothing to the
    // allowed folders.
    std::string work = size > 0 ? FolderOf(KwPlatformToNativePath(module)) : std::string();
    *this = CSenderFiles(logDir != nullptr && *logDir != '\0' ? KwPlatformToNativePath(logDir) : std::string(), work);
}

CSenderFiles::CSenderFiles(const std::string& aLogFolder, const std::string& aWorkFolder)
{
    std::string log = aLogFolder.empty() ? std::string() : Resolve(aLogFolder);
    // Without a log folder that resolves, the record's name stays empty and Keep does nothing;
    // Check still works with the other folder.
    if (!log.empty()) {
        m_Folders.push_back(log);
        m_strRecord = log + "/QuenSend.kept";
    }
    std::string work = aWorkFolder.empty() ? std::string() : Resolve(aWorkFolder);
    if (!work.empty())
        m_Folders.push_back(work);
}

int CSenderFiles::Check(const std::string& aFile, std::string& aResolved) const
{
    std::string native = KwPlatformToNativePath(aFile.c_str());
    size_t slash = native.rfind('/');
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return kSenderFileBadName;
    std::string resolved;
    struct stat st
    {};
    // lstat looks at the link itself, so a dangling link takes this branch and is refused. With
    // stat it would count as missing and pass by way of its folder.
    if (lstat(native.c_str(), &st) == 0) {
        resolved = Resolve(native); // a dangling link resolves to nothing
    } else {
        std::string folder = Resolve(FolderOf(native));
        if (!folder.empty())
            resolved = folder + "/" + name;
    }
    if (resolved.empty())
        return kSenderFileOutside;
    // The parent must match exactly: with "/u/logs" allowed, "/u/logs/a.zip" passes, but
    // "/u/logs/sub/a.zip" has the parent "/u/logs/sub" and fails.
    if (std::find(m_Folders.begin(), m_Folders.end(), FolderOf(resolved)) == m_Folders.end())
        return kSenderFileOutside;
    aResolved = resolved;
    return kSenderFileAllowed;
}

void CSenderFiles::Keep(const std::string& aResolved, time_t aNow) const
{
    if (m_strRecord.empty())
        return;
    std::vector<std::string> names;
    {
        std::ifstream in(m_strRecord, std::ios::binary);
        std::string text(static_cast<size_t>(kMaxRecord), '\0');
        in.read(text.data(), kMaxRecord);
        // A missing list reads as zero bytes, so the first call starts from an empty one.
        text.resize(static_cast<size_t>(in.gcount()));
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            names.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }
    names.push_back(aResolved);

    struct Kept
    {
        std::string m_strPath;
        time_t m_tChanged;
        size_t m_nOrder;
    };
    std::vector<Kept> kept;
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A name listed twice would otherwise take two of the ten places.
        if (name.empty() || !seen.insert(name).second)
            continue;
        // A listed name is acted on only while it still names a file of this user in one of the folders.
        std::string resolved;
        struct stat st
        {};
        if (Check(name, resolved) != kSenderFileAllowed || resolved != name || lstat(name.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        // The limit is 2592000 seconds; a file of exactly that age stays.
        if (aNow - st.st_mtime > kSenderMaxKeptAge) {
            Remove(name, "kept too long");
            continue;
        }
        kept.push_back({name, st.st_mtime, i});
    }
    // Newest first; among equal times the name listed later wins.
    std::sort(kept.begin(), kept.end(), [](const Kept& aLeft, const Kept& aRight) {
        return aLeft.m_tChanged != aRight.m_tChanged ? aLeft.m_tChanged > aRight.m_tChanged
                                                     : aLeft.m_nOrder > aRight.m_nOrder;
    });
    // With twelve files left, indexes 10 and 11 are deleted. This must come before the resize,
    // which drops their paths.
    for (size_t i = kSenderMaxKeptFiles; i < kept.size(); ++i)
        Remove(kept[i].m_strPath, "too many kept");
    if (kept.size() > kSenderMaxKeptFiles)
        kept.resize(kSenderMaxKeptFiles);

    // Written aside and renamed over: a crash leaves the old list or the new one, never half of it.
    std::string fresh = m_strRecord + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        for (const Kept& file : kept)
            out << file.m_strPath << '\n';
        if (!out) {
            SENDER_TRACE(0, "CSenderFiles::Keep, the list could not be written: " << fresh);
            return;
        }
    }
    if (rename(fresh.c_str(), m_strRecord.c_str()) != 0)
        SENDER_TRACE(0, "CSenderFiles::Keep, the list could not be replaced: " << m_strRecord);
}
