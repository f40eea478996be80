/*
 * Keeps one list of tasks and moves each active one forward a block at a time. ShareFile and
 * DownLoad append tasks; the timer picks those that are ready, reads or requests their next block
 * through the session and marks them waiting. The session's confirm callbacks then make a task
 * ready again, finished or failed, so the state field is what holds back the next block of a file
 * until the last one is answered. Callers name a task by its path, the confirms by its handle. A
 * file without the .swf ending gets an inactive task, which the timer skips.
 */
#include "CFileMgr.h"

#include <sys/stat.h>
#include <unistd.h>

#include "CMPSession.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"

namespace {

std::string Utf8(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// The user's own cache folder for the player's downloads (mode 0700), native; empty when none can be had.
std::string UserCacheFolder()
{
    char base[MAX_PATH] = {};
    // The last argument asks for the folder to be created when it does not exist yet.
    if (!SHGetSpecialFolderPathA(nullptr, base, CSIDL_INTERNET_CACHE, TRUE))
        return std::string();
    std::string folder = KwPlatformToNativePath(base);
    // The separator is added only when it is lacking, so "/a/cache" and "/a/cache/" both give
    // "/a/cache/kwmp".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "kwmp";
    return KwPlatformTakePrivateFolder(folder.c_str()) ? folder : std::string();
}

} // namespace

// The session is borrowed and may be null. The destructor still calls it through ClearAllFile, so
// it has to outlive this object. m_block is sized once to a full block and reused for every
// upload.
CFileMgr::CFileMgr(CMPSession* aSession, const std::string& aCacheFolder)
    : m_session(aSession), m_block(kMPBlockSize), m_folder(aCacheFolder)
{
    KW_INFO_TRACE("MediaPlayer::CFileMgr()"
                  << " this=" << static_cast<const void*>(this));
    // The second value is in microseconds: 200,000 is the 200 ms tick.
    m_timer.Schedule(this, CKwTimeValue(0, 200000), 0);
    // A folder given by the caller that fails the check is not replaced by the user's cache
    // folder. The name is cleared instead, and DownLoad then refuses Flash files while sharing
    // goes on working.
    if (m_folder.empty())
        m_folder = UserCacheFolder();
    else if (!KwPlatformTakePrivateFolder(m_folder.c_str()))
        m_folder.clear();
}

CFileMgr::~CFileMgr()
{
    KW_INFO_TRACE("MediaPlayer::~CFileMgr()"
                  << " this=" << static_cast<const void*>(this));
    // The timer stops first, so no tick can start a block while the list is being emptied.
    m_timer.Cancel();
    ClearAllFile();
}

// The dot and three letters must end the path: "a.swf" has length 5 and its last dot at 1, so 5 -
// 1 = 4 passes, while "a.swf2" gives 5 and fails. The result becomes the task's active flag, so it
// decides whether the file is transferred at all.
int CFileMgr::IsSwfFile(const std::u16string& aPath)
{
    size_t dot = aPath.rfind(u'.');
    if (dot == std::u16string::npos || aPath.size() - dot != 4)
        return 0;
    // Only the ASCII letters are folded, which keeps the result independent of the locale.
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    return upper(aPath[dot + 1]) == u'S' && upper(aPath[dot + 2]) == u'W' && upper(aPath[dot + 3]) == u'F' ? 1 : 0;
}

std::string CFileMgr::DownloadName(const std::u16string& aPath)
{
    // Both separators count, so "C:\films\intro.swf" and "/films/intro.swf" give "intro.swf". A
    // path that ends in a separator leaves an empty name, which is refused.
    size_t cut = aPath.find_last_of(u"\\/");
    std::u16string name = cut == std::u16string::npos ? aPath : aPath.substr(cut + 1);
    if (name.empty() || name == u"." || name == u"..")
        return std::string();
    // One control character or colon refuses the whole name; nothing is replaced or cut out.
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u':')
            return std::string();
    }
    return Utf8(name);
}

// Compares whole paths exactly, case included, and returns the first match. With aActiveOnly,
// files that are merely listed count as not found.
std::list<CFileMgr::CTask>::iterator CFileMgr::Find(const std::u16string& aPath, bool aActiveOnly)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->m_path == aPath && (!aActiveOnly || it->m_active))
            return it;
    }
    return m_tasks.end();
}

// Prepares a task for sharing. A file that is not Flash succeeds with zero handle and sizes and
// stays inactive; a Flash file needs a handle from the session and is left open for OnTimer to
// read. On 0 the caller must drop the task.
int CFileMgr::GetFileInfo(CTask& aTask)
{
    if (!IsSwfFile(aTask.m_path)) {
        aTask.m_active = 0;
        aTask.m_handle = 0;
        aTask.m_blockCount = 0;
        aTask.m_fileSize = 0;
        return 1;
    }
    DWORD handle = 0;
    if (m_session == nullptr || m_session->AllocFileHandle(handle) != 0) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::GetFileInfo AllocFileHandle Failed");
        return 0;
    }
    FILE* file = KwPlatformFopen(Utf8(aTask.m_path).c_str(), "rb");
    if (file == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::GetFileInfo fopen Failed");
        return 0;
    }
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell reports failure as a negative number. Sizes are kept as DWORD, so a file above
    // 4,294,967,295 bytes is refused rather than truncated.
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
        KW_ERROR_TRACE("MediaPlayer::CFileMgr::GetFileInfo, file too large, size=" << static_cast<long long>(size));
        std::fclose(file);
        return 0;
    }
    aTask.m_file = file;
    aTask.m_handle = handle;
    aTask.m_fileSize = static_cast<DWORD>(size);
    // Rounds up: 130,000 bytes are two full blocks and 2,000 bytes more, so 3; 128,000 bytes are
    // exactly 2, and an empty file has 0.
    aTask.m_blockCount = aTask.m_fileSize / kMPBlockSize + (aTask.m_fileSize % kMPBlockSize != 0 ? 1 : 0);
    aTask.m_active = 1;
    return 1;
}

// The three results are written only on success; on 0 they keep what the caller had in them.
int CFileMgr::ShareFile(const std::u16string& aPath, DWORD& aHandle, DWORD& aBlockCount, DWORD& aFileSize)
{
    CTask task;
    task.m_path = aPath;
    if (!GetFileInfo(task)) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::ShareFile Get File Info Failed");
        return 0;
    }
    task.m_upload = 1;
    task.m_state = kStateReady;
    // A file of 130,000 bytes thus uses blocks 100, 101 and 102. Downloads start from the same
    // number through the field's default, and both ends must agree on it.
    task.m_nextBlock = kMPFirstBlockId;
    // The list's copy takes over the open FILE pointer. CTask has no destructor, so nothing is
    // closed when the local one goes away; EndTask closes it through the list.
    m_tasks.push_back(task);
    KW_INFO_TRACE("MediaPlayer::CFileMgr::ShareFile File : " << Utf8(aPath) << " Handle = " << task.m_handle
                                                             << " BlockCount = " << task.m_blockCount
                                                             << " FileSize = " << task.m_fileSize);
    aHandle = task.m_handle;
    aBlockCount = task.m_blockCount;
    aFileSize = task.m_fileSize;
    return 1;
}

int CFileMgr::DownLoad(const std::u16string& aPath, DWORD aHandle, DWORD aBlockCount, DWORD aFileSize)
{
    KW_INFO_TRACE("MediaPlayer::CFileMgr::DownLoad File : " << Utf8(aPath) << " Handle = " << aHandle
                                                            << " BlockCount = " << aBlockCount
                                                            << " FileSize = " << aFileSize);
    // The path is the key of the list, so a path already present is refused, whether it is shared,
    // downloading or only listed.
    if (Find(aPath, false) != m_tasks.end()) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::File Already Exist, File : " << Utf8(aPath));
        return 0;
    }
    CTask task;
    task.m_path = aPath;
    task.m_upload = 0;
    task.m_state = kStateReady;
    task.m_handle = aHandle;
    task.m_blockCount = aBlockCount;
    task.m_fileSize = aFileSize;
    task.m_active = IsSwfFile(aPath);
    if (task.m_active) {
        // The owner's path only names the file: its last part, checked, in this user's own folder.
        const std::string name = DownloadName(aPath);
        if (name.empty() || m_folder.empty()) {
            KW_ERROR_TRACE("MediaPlayer::CFileMgr::DownLoadFile, refused name, File : " << Utf8(aPath));
            return 0;
        }
        task.m_localPath = m_folder + "/" + name;
        // The file stays open for the whole transfer, and the blocks are appended to it in the
        // order they arrive.
        task.m_file = KwPlatformFopenPrivate(task.m_localPath.c_str());
        if (task.m_file == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CFileMgr::DownLoadFile fopen Failed");
            return 0;
        }
        // From here on EndTask may delete the file; a task refused above never gets this mark.
        task.m_made = true;
    }
    m_tasks.push_back(task);
    return 1;
}

// Closes the file and, on request, deletes the download, but leaves the task in the list with its
// handle and flags, which the callers still read afterwards. The pointer and the mark are reset,
// so a repeated call finds nothing left to do.
void CFileMgr::EndTask(CTask& aTask, bool aDeleteLocal)
{
    const bool wasOpen = aTask.m_file != nullptr;
    if (aTask.m_file != nullptr) {
        std::fclose(aTask.m_file);
        aTask.m_file = nullptr;
    }
    if (aDeleteLocal && aTask.m_made && !aTask.m_localPath.empty()) {
        // Only the plain file this manager made: never through a link put in its place.
        struct stat info
        {};
        if (lstat(aTask.m_localPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(aTask.m_localPath.c_str());
        aTask.m_made = false;
    }
    (void)wasOpen;
}

void CFileMgr::UnShareFile(const std::u16string& aPath)
{
    KW_INFO_TRACE("MediaPlayer::CFileMgr::UnShareFile File : " << Utf8(aPath));
    auto it = Find(aPath, false);
    if (it == m_tasks.end())
        return;
    // Taken before EndTask clears the pointer. A file that was only listed was never open, and the
    // session is not asked to cancel anything for it.
    const bool wasOpen = it->m_file != nullptr;
    EndTask(*it, false);
    if (wasOpen && m_session != nullptr)
        m_session->CancelAllRetriveData(it->m_handle);
    // Erased last, because the handle is read through the iterator.
    m_tasks.erase(it);
}

void CFileMgr::CancelDownLoad(const std::u16string& aPath)
{
    KW_INFO_TRACE("MediaPlayer::CFileMgr::CancelDownLoad File : " << Utf8(aPath));
    auto it = Find(aPath, false);
    if (it == m_tasks.end())
        return;
    // A finished download is closed but still marked as made here, so cancelling it removes the
    // complete file too.
    EndTask(*it, it->m_active != 0);
    if (it->m_active && m_session != nullptr)
        m_session->CancelAllRetriveData(it->m_handle);
    m_tasks.erase(it);
}

// Gives 0 for an unknown path, a merely listed file, a running transfer and a failed write alike.
int CFileMgr::IsDownLoadFileFinished(const std::u16string& aPath)
{
    auto it = Find(aPath, true);
    if (it == m_tasks.end()) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::IsDownLoadFileFinished Not Found, File " << Utf8(aPath));
        return 0;
    }
    return it->m_state == kStateFinished ? 1 : 0;
}

int CFileMgr::GetDownLoadFileRatio(const std::u16string& aPath)
{
    auto it = Find(aPath, true);
    if (it == m_tasks.end()) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::GetDownLoadFileRatio Not Found, File " << Utf8(aPath));
        return 0;
    }
    if (it->m_state == kStateFinished)
        return 100;
    // An empty file has nothing to wait for but its confirm.
    if (it->m_fileSize == 0)
        return 0;
    // 64,000 of 130,000 bytes give 49. The division is done in double because integers would yield
    // 0 until the end. An upload counts its block when it is sent, so it can show 100 before the
    // last confirm.
    return static_cast<int>(static_cast<double>(it->m_done) / it->m_fileSize * 100.0);
}

// aPath is both the key and the result, so the caller's own path is overwritten on either outcome.
// The local path is given while the download is still running; IsDownLoadFileFinished tells
// whether the file is complete.
int CFileMgr::GetDownLoadFileRealPath(std::u16string& aPath)
{
    auto it = Find(aPath, true);
    if (it == m_tasks.end() || it->m_localPath.empty()) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::GetDownLoadFileRealPath Not Found, File " << Utf8(aPath));
        aPath.clear();
        return 0;
    }
    aPath = KwUtf8ToUtf16(it->m_localPath);
    return 1;
}

// Appends to aList without clearing it. Shared files that are only listed are included, with
// handle and sizes 0.
void CFileMgr::GetShareFileList(std::vector<CMPSharedFile>& aList)
{
    for (const CTask& task : m_tasks) {
        if (task.m_upload)
            aList.push_back({task.m_path, task.m_handle, task.m_blockCount, task.m_fileSize});
    }
}

// Shared files are only closed, while active downloads also lose their local copy, finished ones
// included. The list is cleared after the loop, since the loop works on references into it.
void CFileMgr::ClearAllFile()
{
    KW_INFO_TRACE("MediaPlayer::CFileMgr::ClearAllFile()");
    for (CTask& task : m_tasks) {
        if (task.m_active && task.m_upload) {
            EndTask(task, false);
            KW_INFO_TRACE("MediaPlayer::CFileMgr::ClearAllFile Cancel Share File : " << Utf8(task.m_path));
            if (m_session != nullptr)
                m_session->CancelAllRetriveData(task.m_handle);
        } else if (task.m_active) {
            EndTask(task, true);
            KW_INFO_TRACE("MediaPlayer::CFileMgr::ClearAllFile Cancel DownLoad File : " << Utf8(task.m_path));
            if (m_session != nullptr)
                m_session->CancelAllRetriveData(task.m_handle);
        } else {
            EndTask(task, false);
        }
    }
    m_tasks.clear();
}

// Starts at most one block per file and tick. At five ticks a second a file therefore moves no
// more than about 320,000 bytes per second, however fast the confirms come.
void CFileMgr::OnTimer(CKwTimerWrapper*)
{
    for (CTask& task : m_tasks) {
        if (!task.m_active || task.m_state != kStateReady || m_session == nullptr)
            continue;
        if (task.m_upload) {
            if (task.m_file == nullptr)
                continue;
            // The last block is the short one: with 128,000 of 130,000 bytes done, 2,000 remain.
            // An empty file gives 0 and is still sent as one block, so that a confirm arrives to
            // finish it.
            const DWORD length = std::min(kMPBlockSize, task.m_fileSize - task.m_done);
            // The position is set each time because a failed send moves m_done back.
            std::fseek(task.m_file, static_cast<long>(task.m_done), SEEK_SET);
            if (length != 0 && std::fread(m_block.data(), 1, length, task.m_file) != length) {
                KW_INFO_TRACE("MediaPlayer::CFileMgr::OnTimer UpLoad fread Failed. File " << Utf8(task.m_path));
                // Neither the state nor the counters have changed yet, so the next tick tries the
                // same block again.
                continue;
            }
            KW_INFO_TRACE("MediaPlayer::CFileMgr::OnTimer() UpLoad File "
                          << " Handle = " << task.m_handle << " CurPos = " << task.m_done
                          << " CurBlock = " << task.m_nextBlock << " FileSize = " << task.m_fileSize);
            // Kept so that a failed confirm can take exactly this block back. All counters and the
            // waiting state are set before the send, so a confirm arriving during the call would
            // already find them right.
            task.m_lastBlockLength = length;
            task.m_done += length;
            const DWORD block = task.m_nextBlock++;
            task.m_state = kStateWaiting;
            m_session->SendShareData(task.m_handle, block, length, m_block.data());
        } else {
            KW_INFO_TRACE("MediaPlayer::CFileMgr::OnTimer() DownLoad File "
                          << " Handle = " << task.m_handle << " CurBlock = " << task.m_nextBlock
                          << " FileSize = " << task.m_fileSize);
            // m_done is left alone here, since only the reply tells how many bytes came.
            // m_nextBlock already points past the requested block, which the reply's check relies
            // on.
            task.m_state = kStateWaiting;
            const DWORD block = task.m_nextBlock++;
            m_session->RetrieveShareData(task.m_handle, block, 1);
        }
    }
}

// Answers are matched by handle and accepted only for an upload that is waiting. The block number
// serves the trace alone.
void CFileMgr::OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult)
{
    for (CTask& task : m_tasks) {
        if (task.m_handle != aFileHandle || !task.m_upload || task.m_state != kStateWaiting)
            continue;
        if (aResult != 0) {
            KW_INFO_TRACE("MediaPlayer::CFileMgr::OnSendShareDataConfirm Falied, File : "
                          << Utf8(task.m_path) << " Handle = " << aFileHandle << " BlockID = " << aBlockHandle);
            // Undoes the step taken in OnTimer: after a failed block 101 of a 130,000-byte file,
            // m_done goes from 128,000 back to 64,000 and m_nextBlock from 102 to 101. The next
            // tick sends the block again, and the number of tries is not limited.
            task.m_done -= task.m_lastBlockLength;
            --task.m_nextBlock;
            task.m_state = kStateReady;
            continue;
        }
        KW_INFO_TRACE("MediaPlayer::CFileMgr::OnSendShareDataConfirm Success, File : "
                      << Utf8(task.m_path) << " Handle = " << aFileHandle << " BlockID = " << aBlockHandle);
        task.m_state = kStateReady;
        if (task.m_done == task.m_fileSize) {
            KW_INFO_TRACE("MediaPlayer::CFileMgr::OnSendShareDataConfirm Finish, File : " << Utf8(task.m_path));
            task.m_state = kStateFinished;
        }
    }
}

void CFileMgr::OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData)
{
    if (aLength == 0 || aData == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm Error "
                      << " Handle = " << aFileHandle << " BlockID = " << aBlockHandle << " BlockSize = " << aLength);
        return;
    }
    // After block 100 was requested m_nextBlock is 101, so only a reply numbered 100 passes, and
    // only while the task waits. Since fwrite appends, a repeated or early block would otherwise
    // shift all that follows.
    for (CTask& task : m_tasks) {
        if (task.m_handle != aFileHandle || task.m_upload || task.m_file == nullptr)
            continue;
        // Only the block asked for, and no more bytes than the file still lacks.
        if (task.m_state != kStateWaiting || aBlockHandle + 1 != task.m_nextBlock) {
            KW_ERROR_TRACE("MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm, block not asked for, BlockID = "
                           << aBlockHandle << " File : " << Utf8(task.m_path));
            continue;
        }
        // m_done never passes m_fileSize, so the difference cannot wrap. With 128,000 of 130,000
        // bytes stored, a reply of 64,000 bytes is cut to 2,000.
        const DWORD missing = task.m_fileSize - task.m_done;
        const DWORD take = std::min(aLength, missing);
        if (take != aLength)
            KW_ERROR_TRACE("MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm, block longer than the file, BlockSize = "
                           << aLength << " Missing = " << missing);
        KW_INFO_TRACE("MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm, File : "
                      << Utf8(task.m_path) << " Handle = " << aFileHandle << " BlockID = " << aBlockHandle
                      << " BlockSize = " << aLength);
        if (std::fwrite(aData, 1, take, task.m_file) != take) {
            KW_INFO_TRACE(
                "MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm fwrite Failed. File : " << Utf8(task.m_path));
            // This state is final: the timer skips it and later replies are refused, until the
            // task is cancelled or cleared.
            task.m_state = kStateWriteFailed;
            return;
        }
        task.m_state = kStateReady;
        task.m_done += take;
        if (task.m_done == task.m_fileSize) {
            KW_INFO_TRACE("MediaPlayer::CFileMgr::OnRetrieveShareDataConfirm Finish, File : " << Utf8(task.m_path));
            task.m_state = kStateFinished;
            // Closing writes out what stdio still buffers, so a reader given the path finds the
            // whole file. The null pointer makes later replies pass this task by.
            std::fclose(task.m_file);
            task.m_file = nullptr;
        }
    }
}
