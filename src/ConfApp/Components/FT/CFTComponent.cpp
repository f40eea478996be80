/*
 * Shares local files block by block over a conference session and pulls offered ones in. Outgoing
 * blocks are read, framed and queued, then sent by one timer; incoming ones are asked for by a
 * second timer, one at a time per download, and opened and written when the answer arrives. Tasks
 * carry only handles, so each pump looks its transfer up again and drops the task if it is gone.
 * Both pumps idle unless the state is enrolled, so Initialize, Attach and a successful enroll
 * confirmation must come first. Queues and transfers survive a lost session, which lets the next
 * enrollment resume them.
 */
#include "CFTComponent.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "CFTContainer.h"
#include "FTPduAll.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwUserWindows.h"

namespace {

std::string Narrow(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// The path in the system code page, as the packing rule reads it (at most 2047 bytes).
std::string AnsiPath(const std::u16string& aPath)
{
    // The array is one byte larger than the size passed on, which gives the 2047 bytes named
    // above.
    char out[2048] = {};
    if (aPath.empty())
        return std::string();
    // An explicit length is passed, so no terminator is counted in the result. A path that needs
    // more room makes the call return 0 and so comes back as an empty string, not as a shortened
    // path.
    const int length = WideCharToMultiByte(CP_ACP, 0, aPath.c_str(), static_cast<int>(aPath.size()), out,
                                           static_cast<int>(sizeof(out) - 1), nullptr, nullptr);
    return std::string(out, length > 0 ? size_t(length) : 0);
}

} // namespace

// The two buffers are allocated once and shared by all transfers: m_work holds one raw block, for
// sending and receiving alike, and m_frame one built frame. Their content lasts only until the
// next block is handled, so whatever must live longer has to be copied out.
CFTComponent::CFTComponent() : m_work(new unsigned char[kFTBlockSize]()), m_frame(new unsigned char[kFTMaxFrame]())
{
    m_pack.Load();
}

CFTComponent::~CFTComponent()
{
    // The timers stop first because OnTimer uses the session, the queues and the transfer lists
    // that are taken down below.
    StopPumps();
    m_researchTimer.Cancel();
    if (m_pSession != nullptr) {
        KW_INFO_TRACE("FT compoent session call detach");
        m_pSession->Detach(0);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    ClearQueues();
    m_uploads.clear();
    m_downloads.clear();
    m_pack.Unload();
}

void CFTComponent::StartPumps()
{
    // Each tick handles at most one task per pump, so this interval also bounds the rate at which
    // blocks are sent and asked for.
    m_sendPump.Schedule(this, CKwTimeValue(0, kFTPumpMs * 1000), 0);
    m_retrievePump.Schedule(this, CKwTimeValue(0, kFTPumpMs * 1000), 0);
}

void CFTComponent::StopPumps()
{
    m_sendPump.Cancel();
    m_retrievePump.Cancel();
}

// --- host calls -----------------------------------------------------------------------------------------------------

int CFTComponent::QueryInterface(int aId, void** aOut)
{
    // The return value is 0 for an unknown id as well, so a caller has to test the pointer it
    // gets. The casts matter: the two interfaces may sit at different addresses within the object,
    // and the void pointer must be cast back to exactly the interface that was asked for.
    if (aOut == nullptr)
        return 0;
    if (aId == KW_IID_COMPONENT_BASE)
        *aOut = static_cast<IComponentBase*>(this);
    else if (aId == KW_IID_COMPONENT_FT)
        *aOut = static_cast<IComponentFT*>(this);
    else
        *aOut = nullptr;
    return 0;
}

int CFTComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    // Both container pointers are kept without taking a reference here, so the container has to
    // outlive them or call Release first. On either failure m_state keeps its earlier value.
    m_pContainer = aContainer;
    m_componentType = static_cast<DWORD>(aComponentType);
    if (aContainer == nullptr) {
        KW_WARNING_TRACE("CFTComponent::Initialize, IContainerBase is NULL");
        return kFTBadArgument;
    }
    void* ft = nullptr;
    // The result code is ignored; the pointer, preset to null, tells whether the interface exists.
    aContainer->QueryInterface(KW_IID_CONTAINER_FT, &ft);
    m_pContainerFT = static_cast<IContainerFT*>(ft);
    if (m_pContainerFT == nullptr) {
        KW_WARNING_TRACE("CFTComponent::Initialize, QueryInterface IContainerFT is NULL");
        return kFTBadArgument;
    }
    KW_INFO_TRACE("CFTComponent::Initialize, Initialize OK");
    m_state = kFTStateInitialized;
    return 0;
}

// Forgets the container only. The session and the transfers are closed by Detach, not here.
int CFTComponent::Release()
{
    KW_INFO_TRACE("CFTComponent::Release");
    m_pContainer = nullptr;
    m_pContainerFT = nullptr;
    m_state = kFTStateCreated;
    return 0;
}

int CFTComponent::Attach(ISessionClient* aSession)
{
    if (aSession == nullptr) {
        KW_WARNING_TRACE("CFTComponent::Attach, SessionClient is NULL");
        return kFTBadArgument;
    }
    // The new reference is taken before the old one is given up, so attaching the same session
    // twice can't drop its count to zero in between.
    aSession->AddReference();
    if (m_pSession != nullptr)
        m_pSession->ReleaseReference();
    m_pSession = aSession;
    (void)m_pSession->OpenWith(this);
    // This object is handed to the session before Enroll, so that the answer has somewhere to go.
    // A return of 0 from Attach doesn't mean enrolled: that state is set in OnEnrollConfirm, and
    // until then the pumps send nothing.
    m_pSession->OpenWithShareSink(this);
    CSessRosterInfo roster(m_own.GetUserId(), 0, CKwString());
    m_pSession->Enroll(0, nullptr, roster, 0);
    KW_INFO_TRACE("CFTComponent::Attach, Attach OK");
    return 0;
}

int CFTComponent::Detach(int aReason)
{
    KW_INFO_TRACE("CFTComponent::Detach, Reason:" << aReason << ", Close all tasks");
    // The order counts: queued tasks go first, then the transfers are cancelled while m_pSession
    // is still set, then the session is released, and the lists are emptied last.
    ClearQueues();
    for (auto& upload : m_uploads)
        if (upload->m_valid != 0)
            FTCancelShareFile(*upload);
    // Valid downloads with an open file are cancelled, invalid entries only have their file
    // aborted, and a valid offer without a file needs neither and simply disappears with the list.
    for (auto& download : m_downloads) {
        if (download->m_valid != 0 && download->m_file != nullptr)
            FTCancelFile(*download);
        else if (download->m_valid == 0)
            download->AbortFile();
    }
    if (m_pSession != nullptr) {
        KW_INFO_TRACE("CFTComponent::Detach, Session call detach");
        m_pSession->Detach(aReason);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    // The lists own their items, so a pointer obtained from FindUpload or FindDownload is dead
    // after this.
    m_uploads.clear();
    m_downloads.clear();
    return 0;
}

// Does nothing, and still returns 0, when there is no notify object or it has no window.
int CFTComponent::Show(int aShow)
{
    HWND window = m_pNotify != nullptr ? m_pNotify->Window() : nullptr;
    if (window != nullptr)
        ::ShowWindow(window, aShow != 0 ? SW_SHOW : SW_HIDE);
    return 0;
}

int CFTComponent::EnableObject(int aEnable)
{
    KW_INFO_TRACE("CFTComponent::EnableObject, " << (aEnable != 0 ? "TRUE" : "FALSE"));
    return 0;
}

int CFTComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return kFTBadArgument;
    const CKwString& name = aUserInfo->GetImUserName();
    // The name arrives as raw UTF-16 bytes in a byte string, hence the halved count and the byte
    // copy. The wide copy serves the log line only; m_own keeps the original.
    std::u16string wide(name.size() / 2, u'\0');
    std::memcpy(wide.data(), name.data(), wide.size() * 2);
    KW_INFO_TRACE("CFTComponent::SetUserInfo, UserID = " << aUserInfo->GetUserId().GetBuffer()
                                                         << ", UserName = " << AnsiPath(wide));
    m_own = *aUserInfo;
    if (m_pNotify != nullptr)
        m_pNotify->OnRights(aUserInfo->GetRole(), aUserInfo->GetPri());
    return 0;
}

int CFTComponent::SetUserRole(DWORD aNode, DWORD, DWORD aNewRole)
{
    KW_INFO_TRACE("CFTComponent::SetUserRole, nodeId=" << aNode << ", role=" << aNewRole);
    // The notify object takes role and privilege as a pair, so the stored privilege is sent along
    // with the new role. SetUserPrivilege does the reverse.
    m_role = aNewRole;
    if (m_pNotify != nullptr)
        m_pNotify->OnRights(m_role, m_privilege);
    return 0;
}

int CFTComponent::SetUserPrivilege(DWORD aNode, DWORD, DWORD aNewPrivilege)
{
    KW_INFO_TRACE("CFTComponent::SetUserPrivilege, nodeId=" << aNode << ", privilege=" << aNewPrivilege);
    m_privilege = aNewPrivilege;
    if (m_pNotify != nullptr)
        m_pNotify->OnRights(m_role, m_privilege);
    return 0;
}

int CFTComponent::Move(const RECT* aRect)
{
    HWND window = m_pNotify != nullptr ? m_pNotify->Window() : nullptr;
    // The rectangle holds edges while MoveWindow wants a size: left 10 and right 110 give a width
    // of 100.
    if (window != nullptr && aRect != nullptr)
        ::MoveWindow(window, aRect->left, aRect->top, aRect->right - aRect->left, aRect->bottom - aRect->top, TRUE);
    return 0;
}

int CFTComponent::SetMaxUploadSize(DWORD aSize, DWORD aHigh)
{
    // Joins two 32-bit halves into one count of megabytes: high 0 and low 100 give 100.
    // CheckFileSize reads zero or a negative value as no limit, and so does it any value from 4096
    // up, which includes every result with a small nonzero high half.
    m_maxFileSizeMB = static_cast<LONGLONG>((uint64_t(aHigh) << 32) | aSize);
    return 0;
}

int CFTComponent::CancelFile(DWORD aFile)
{
    // Only downloads are searched. An unknown handle counts as done and returns 0.
    CFTDownloadItem* download = FindDownload(aFile);
    return download != nullptr ? FTCancelFile(*download) : 0;
}

// --- session ----------------------------------------------------------------------------------------------------------

void CFTComponent::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                                   const CQuenSID& aTopServerID)
{
    // A failed enroll leaves m_state as it was, so the pumps stay idle and queued tasks are kept.
    if (aResult != 0) {
        KW_WARNING_TRACE("CFTComponent::OnEnrollConfirm, Enroll failure, Result=" << aResult);
        return;
    }
    KW_INFO_TRACE("CFTComponent::OnEnrollConfirm, UserID = " << aUserID.GetBuffer()
                                                             << " ServerID = " << aServerID.GetBuffer()
                                                             << " TopServerID = " << aTopServerID.GetBuffer());
    m_own.SetUserId(aUserID);
    // The top server is the first destination; OnChannelUpdate replaces it once the common channel
    // is known.
    m_dataTarget = aTopServerID;
    // Has to be read before the next line overwrites the state. It is true only after OnDetach
    // reported a nonzero reason, so a first enrollment skips the recovery below.
    const bool recover = m_state == kFTStateLost;
    m_state = kFTStateEnrolled;
    if (recover) {
        ScheduleResearch();
        ExecutePendingUploads();
        // A pull that was in flight when the session went is asked again at once.
        for (auto& download : m_downloads) {
            if (download->m_valid != 0 && download->m_open != 0 && download->m_inFlight) {
                // Clearing the flag makes an answer to the old pull unwelcome until the new one is
                // sent. Only pulls in flight need this: OnDetach leaves the queues alone, so a
                // pull still waiting there has its task already.
                download->m_inFlight = false;
                // Blocks are written strictly in order, so the next one follows from the last:
                // after block 7 it is 8, and with nothing written yet it is the start block.
                const DWORD next =
                    download->m_lastWritten == kFTNoBlock ? download->m_startBlock : download->m_lastWritten + 1;
                if (!download->IsComplete())
                    PushRetrieve(*download, next, "CFTComponent::OnEnrollConfirm");
            }
        }
    }
}

void CFTComponent::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    static const CKwString kAll("def_channel_all");
    // The null test sits in the loop condition, so a missing array is ignored whatever the count
    // says.
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (aChannels[i].m_UpdateType != 0 || channel.GetChannelType() != 30 || channel.GetName() != kAll)
            continue;
        // The first matching channel wins and ends the search. From here on, search requests and
        // file status units go to this channel instead of the top server.
        m_allChannel = channel.GetChannelId();
        m_dataTarget = channel.GetChannelId();
        KW_INFO_TRACE("CFTComponent::OnChannelUpdate, Get All Channel ID = " << m_allChannel.GetBuffer());
        return;
    }
}

void CFTComponent::OnDetach(int aReason)
{
    // Unlike Detach, this keeps queues, uploads and downloads, because a lost session may be
    // followed by another Attach that carries on with them.
    KW_INFO_TRACE("CFTComponent::OnDetach, Reason:" << aReason);
    if (m_pSession != nullptr) {
        (void)m_pSession->OpenWith(nullptr);
        // The session is told to forget this object before the reference goes, since other holders
        // may keep the session alive.
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    if (m_pContainer != nullptr)
        m_pContainer->Reserved(static_cast<DWORD>(aReason));
    // A nonzero reason marks the session as lost, which is what triggers recovery in the next
    // OnEnrollConfirm. Reason 0 is an ordinary end and leads to no recovery.
    m_state = aReason != 0 ? kFTStateLost : kFTStateInitialized;
}

// --- queues -------------------------------------------------------------------------------------------------------

void CFTComponent::PushTask(std::deque<std::unique_ptr<CFTTaskItem>>& aQueue, std::unique_ptr<CFTTaskItem> aTask)
{
    // One lock serves both queues. It covers the queues alone, not the upload and download lists.
    std::lock_guard<std::mutex> lock(m_taskLock);
    aQueue.push_back(std::move(aTask));
}

// Hands ownership of the oldest task to the caller, or returns null for an empty queue. A task
// that can't run yet must be pushed again, or it is lost.
std::unique_ptr<CFTTaskItem> CFTComponent::PopTask(std::deque<std::unique_ptr<CFTTaskItem>>& aQueue)
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    if (aQueue.empty())
        return nullptr;
    std::unique_ptr<CFTTaskItem> task = std::move(aQueue.front());
    aQueue.pop_front();
    return task;
}

void CFTComponent::ClearQueues()
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    m_retrieveQueue.clear();
    m_sendQueue.clear();
}

// Takes the lock itself, and std::mutex isn't recursive, so neither size method may be called by
// code that already holds m_taskLock.
size_t CFTComponent::SendQueueSize()
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    return m_sendQueue.size();
}

size_t CFTComponent::RetrieveQueueSize()
{
    std::lock_guard<std::mutex> lock(m_taskLock);
    return m_retrieveQueue.size();
}

// Only queues the request. The download counts as in flight later, when RunRetrievePump really
// asks the session for the block.
void CFTComponent::PushRetrieve(CFTDownloadItem& aDownload, DWORD aBlock, const char* aWhere)
{
    auto task = std::make_unique<CFTTaskItem>();
    // Type 2 is a pull and carries no frame; QueueNextBlocks uses type 1 for blocks to send.
    task->m_type = 2;
    task->m_fileHandle = aDownload.m_fileHandle;
    task->m_blockHandle = aBlock;
    PushTask(m_retrieveQueue, std::move(task));
    KW_INFO_TRACE(aWhere << ", push a recv task, filehandle:" << aDownload.m_fileHandle << ", blockhandle:" << aBlock
                         << ", queue size:" << RetrieveQueueSize());
}

// --- lookups ------------------------------------------------------------------------------------------------------

CFTUploadItem* CFTComponent::FindUpload(DWORD aFileHandle) const
{
    // Entries with m_valid at 0 stay in the list but are never found, so a task for such an upload
    // dies at the pump. The list keeps ownership of the returned item.
    for (const auto& upload : m_uploads)
        if (upload->m_valid != 0 && upload->m_fileHandle == aFileHandle)
            return upload.get();
    return nullptr;
}

namespace {

char16_t Fold(char16_t aChar)
{
    // Folds the letters A to Z only. Names that differ in the case of an accented letter count as
    // different.
    return aChar >= u'A' && aChar <= u'Z' ? char16_t(aChar - u'A' + u'a') : aChar;
}

bool EqualNoCase(const std::u16string& aLeft, const std::u16string& aRight)
{
    if (aLeft.size() != aRight.size())
        return false;
    for (size_t i = 0; i < aLeft.size(); ++i)
        if (Fold(aLeft[i]) != Fold(aRight[i]))
            return false;
    return true;
}

} // namespace

CFTUploadItem* CFTComponent::FindUploadByPath(const std::u16string& aPath) const
{
    // Compares the text as it stands: the same file written with other separators or through a
    // relative path isn't recognised.
    for (const auto& upload : m_uploads)
        if (upload->m_valid != 0 && EqualNoCase(upload->m_path, aPath))
            return upload.get();
    return nullptr;
}

CFTDownloadItem* CFTComponent::FindDownload(DWORD aFileHandle) const
{
    for (const auto& download : m_downloads)
        if (download->m_valid != 0 && download->m_fileHandle == aFileHandle)
            return download.get();
    return nullptr;
}

CFTDownloadItem* CFTComponent::FindDownload(DWORD aSharer, const std::u16string& aFileName) const
{
    // A name alone isn't enough, since two sharers may offer files of the same name.
    for (const auto& download : m_downloads)
        if (download->m_valid != 0 && download->m_sharer.GetBuffer() == aSharer &&
            EqualNoCase(download->m_fileName, aFileName))
            return download.get();
    return nullptr;
}

bool CFTComponent::FindOffer(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD& aFileHandle,
                             uint64_t& aSize) const
{
    // When nothing matches, both output values are left untouched, so they may be read only after
    // a true result.
    const CFTDownloadItem* download = FindDownload(aSharer.GetBuffer(), aFileName);
    if (download == nullptr)
        return false;
    aFileHandle = download->m_fileHandle;
    aSize = download->m_fileSize;
    return true;
}

// --- engine -------------------------------------------------------------------------------------------------------

int CFTComponent::CheckFileSize(const std::u16string& aPath, uint64_t& aSize) const
{
    // The size stays 0 for a file that can't be used. It is filled in before the limits are
    // tested, so a caller that gets kFTTooLarge still learns the real size.
    aSize = 0;
    std::error_code error;
    const std::filesystem::path path = KwPlatformToNativePath(Narrow(aPath).c_str());
    // The error_code overloads are used so that a missing or unreadable file ends in a result code
    // and not in an exception.
    if (!std::filesystem::is_regular_file(path, error))
        return kFTFailure;
    const uint64_t size = std::filesystem::file_size(path, error);
    // An empty file is refused as well as an unreadable one.
    if (error || size == 0)
        return kFTFailure;
    aSize = size;
    // The units carry a 32-bit size: a larger file would be announced and "finished" cut short.
    if (size > kFTMaxFileSize)
        return kFTTooLarge;
    if (m_maxFileSizeMB <= 0)
        return 0;
    // A limit of 100 gives 104857600 bytes. The product could wrap for a huge setting, but the
    // next test discards every setting from 4096 MB up.
    const uint64_t limit = uint64_t(m_maxFileSizeMB) * 1048576ull;
    // 4096 MB is 2^32 bytes, beyond what a 32-bit size can express, so such a limit adds nothing
    // to the check against kFTMaxFileSize.
    if (m_maxFileSizeMB >= 4096 || limit >= (1ull << 32))
        return 0;
    return size > limit ? kFTTooLarge : 0;
}

CKwString CFTComponent::EncodeFileName(const std::u16string& aText)
{
    // The name travels as raw UTF-16 bytes without a terminator, two per unit, so a name of 5
    // units gives 10 bytes.
    CKwString plain(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
    DWORD encrypts = 0;
    // The tests run from left to right, so the session is asked for its option only once it is
    // known to exist and the name is known to fit.
    if (m_pSession == nullptr || plain.empty() || plain.size() > 2047 ||
        m_pSession->GetOpt(kFTOptEncrypts, &encrypts) != 0 || encrypts == 0)
        return plain;
    char out[2048] = {};
    // Goes in as the room available and comes back as the number of bytes written.
    DWORD length = sizeof(out);
    if (m_pSession->EncryptData(plain.data(), static_cast<DWORD>(plain.size()), out, length) != 0 || length == 0 ||
        length > sizeof(out))
        return plain;
    return CKwString(out, length);
}

// The counterpart of EncodeFileName: depending on the same session option, the bytes are decrypted
// or taken as plain UTF-16.
std::u16string CFTComponent::DecodeFileName(const CKwString& aBytes)
{
    DWORD encrypts = 0;
    if (m_pSession != nullptr && !aBytes.empty() && aBytes.size() <= 2047 &&
        m_pSession->GetOpt(kFTOptEncrypts, &encrypts) == 0 && encrypts != 0) {
        char out[2050] = {};
        DWORD length = 2048;
        if (m_pSession->DecryptData(aBytes.data(), static_cast<DWORD>(aBytes.size()), out, length) == 0 && length > 0 &&
            length <= 2048) {
            std::u16string text(length / 2, u'\0');
            std::memcpy(text.data(), out, text.size() * 2);
            // Cuts the text at its first zero unit, so that zeros following the name in the
            // decrypted data don't become part of it.
            return text.substr(0, std::char_traits<char16_t>::length(text.c_str()));
        }
    }
    if (aBytes.size() >= 2047)
        return std::u16string();
    // Halving drops an odd last byte: 9 bytes give 4 units.
    std::u16string text(aBytes.size() / 2, u'\0');
    std::memcpy(text.data(), aBytes.data(), text.size() * 2);
    return text;
}

DWORD CFTComponent::QueueNextBlocks(CFTUploadItem& aUpload, DWORD aCount, const char* aWhere)
{
    // Taking the blocks reserves them, so a later batch doesn't pick them again. One that can't be
    // queued has to be returned with GiveBack. The result of this method counts blocks taken,
    // which may be more than were queued.
    const std::vector<DWORD> taken = aUpload.TakeUnsentBlocks(aCount);
    // Decided once per batch from the path: files of an already compressed type are framed without
    // packing.
    const bool mayPack = !CFTPackLibrary::IsCompressedFileType(AnsiPath(aUpload.m_path).c_str());
    for (DWORD block : taken) {
        // Both buffers are reused, so they are cleared to keep a short block from being followed
        // by bytes of the one before.
        std::memset(m_work.get(), 0, kFTBlockSize);
        std::memset(m_frame.get(), 0, kFTMaxFrame);
        DWORD length = 0;
        DWORD percent = 0;
        const int read = aUpload.ReadBlock(block, m_work.get(), length, percent);
        // Both 0 and kFTMore mean that the block was read.
        if (read != 0 && read != kFTMore) {
            // The file went or changed since it was shared: the receivers would wait for ever.
            KW_ERROR_TRACE(aWhere << ", read block failed, filehandle:" << aUpload.m_fileHandle
                                  << ", blockhandle:" << block << ", result:" << read);
            Status(aUpload.m_fileHandle, kFTFailed, 0);
            return static_cast<DWORD>(taken.size());
        }
        const uint32_t size = FTBuildBlockFrame(m_pack, mayPack, m_work.get(), length, m_frame.get());
        if (m_pSession == nullptr) {
            aUpload.GiveBack(block);
            continue;
        }
        auto task = std::make_unique<CFTTaskItem>();
        task->m_type = 1;
        task->m_fileHandle = aUpload.m_fileHandle;
        task->m_blockHandle = block;
        // The frame is copied into the task because the next turn of the loop overwrites m_frame.
        // The explicit size keeps zero bytes inside the frame.
        task->m_frame.assign(reinterpret_cast<const char*>(m_frame.get()), size);
        PushTask(m_sendQueue, std::move(task));
        KW_INFO_TRACE(aWhere << ", push a send task, filehandle:" << aUpload.m_fileHandle << ", blockhandle:" << block
                             << ", queue size:" << SendQueueSize() << ", Blocksize" << size);
    }
    return static_cast<DWORD>(taken.size());
}

// All three timers call here and are told apart by their address.
void CFTComponent::OnTimer(CKwTimerWrapper* aTimer)
{
    if (aTimer == &m_sendPump) {
        RunSendPump();
    } else if (aTimer == &m_retrievePump) {
        RunRetrievePump();
    } else if (aTimer == &m_researchTimer) {
        // Asks again for every valid download by name, sending along the handle known so far.
        for (auto& download : m_downloads) {
            if (download->m_valid == 0)
                continue;
            KW_INFO_TRACE(
                "CFTComponent::OnTimer, SendPdu, type = FT_TYPE_DOWNLOAD, filehandle = " << download->m_fileHandle);
            const std::u16string& name = download->m_fileName;
            CFTPduSearchFileRequest request(CKwString(reinterpret_cast<const char*>(name.data()), name.size() * 2),
                                            download->m_fileHandle, WORD(kFTTypeDownload));
            SendPdu(request, m_dataTarget);
        }
    }
}

void CFTComponent::RunSendPump()
{
    // Checked before the pop, so tasks stay queued while the session is lost.
    if (m_pSession == nullptr || m_state != kFTStateEnrolled)
        return;
    std::unique_ptr<CFTTaskItem> task = PopTask(m_sendQueue);
    if (task == nullptr)
        return;
    KW_INFO_TRACE("CFTComponent::OnTimer, pop a send task item, filehandle=" << task->m_fileHandle
                                                                             << ", blockhandle=" << task->m_blockHandle
                                                                             << ", queue size:" << SendQueueSize());
    // The upload may have been cancelled while its block waited; the task is then dropped without
    // a status.
    if (FindUpload(task->m_fileHandle) == nullptr)
        return;
    KW_INFO_TRACE("CFTComponent::OnTimer, SendShareData, filehandle:" << task->m_fileHandle
                                                                      << ", blockhandle:" << task->m_blockHandle);
    const int result = m_pSession->SendShareData(task->m_fileHandle, task->m_blockHandle, task->m_frame.data(),
                                                 static_cast<DWORD>(task->m_frame.size()), FALSE);
    // The return value of SendShareData is treated as the confirmation, and this call is what
    // keeps an upload moving: it records the block, reports progress and queues the next batch.
    SendShareDataConfirm(task->m_fileHandle, task->m_blockHandle, result);
}

void CFTComponent::SendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult)
{
    KW_INFO_TRACE("CFTComponent::SendShareDataConfirm, filehandle:" << aFileHandle << ", blockhandle:" << aBlockHandle
                                                                    << ", result:" << aResult);
    CFTUploadItem* upload = FindUpload(aFileHandle);
    if (upload != nullptr) {
        DWORD percent = 0;
        // Stays a failure if the block was refused and GiveBack doesn't accept it either; the
        // upload is then reported as failed.
        int outcome = kFTFailure;
        if (aResult == 0) {
            outcome = upload->MarkBlockSent(aBlockHandle, percent);
        } else if (upload->GiveBack(aBlockHandle)) {
            // A refused push goes back to the untouched blocks and is read and queued again at once, so that the
            // batches that wait for every fourth confirmation keep going.
            KW_WARNING_TRACE("CFTComponent::SendShareDataConfirm, push again, filehandle:"
                             << aFileHandle << ", blockhandle:" << aBlockHandle);
            QueueNextBlocks(*upload, 1, "CFTComponent::SendShareDataConfirm");
            // A local marker for a block that was queued again: none of the branches below
            // applies, so no status is reported.
            outcome = -1;
        }
        const DWORD sent = upload->CountSentBlocks();
        // Progress counts confirmed blocks, not queued ones, and rounds down: 5 of 8 blocks give
        // 62.
        const DWORD share = static_cast<DWORD>(double(sent) / double(upload->m_blockCount) * 100.0);
        if (outcome == 0) {
            Status(aFileHandle, kFTFinished, share);
            // Naming the last block tells the receivers that the whole file can now be pulled.
            CFTPduFileStatus status(EncodeFileName(upload->m_path), aFileHandle,
                                    static_cast<int>(upload->LastBlockHandle()));
            SendPdu(status, m_dataTarget);
            KW_INFO_TRACE("CFTComponent::SendShareDataConfirm, finished, filehandle:" << aFileHandle);
        } else if (outcome == kFTMore) {
            Status(aFileHandle, kFTRunning, share);
            if (m_pSession != nullptr && sent % kFTBatch == 0) {
                // Both values are read before QueueNextBlocks takes more blocks and changes them.
                const DWORD first = upload->FirstUntouched();
                const DWORD untouched = upload->CountUntouched();
                KW_INFO_TRACE("CFTComponent::SendShareDataConfirm, done:" << sent << ", continue:"
                                                                          << std::min(untouched, kFTBatch));
                // With nothing untouched, the remaining blocks are already queued and only their
                // confirmations are awaited.
                if (untouched != 0) {
                    // Announces the block just before the first untouched one: if blocks 0 to 7
                    // have been taken, first is 8 and the status says 7. The next batch is queued
                    // after that.
                    CFTPduFileStatus status(EncodeFileName(upload->m_path), aFileHandle, static_cast<int>(first - 1));
                    SendPdu(status, m_dataTarget);
                    QueueNextBlocks(*upload, kFTBatch, "CFTComponent::SendShareDataConfirm");
                }
            }
        } else if (outcome != -1) {
            Status(aFileHandle, kFTFailed, 0);
        }
    }
    KW_INFO_TRACE("CFTComponent::SendShareDataConfirm() Process Out!");
}

void CFTComponent::OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult)
{
    // Only logs. The work was done when RunSendPump passed on the direct result; doing it here too
    // would count a block twice.
    KW_INFO_TRACE("CFTComponent::OnSendShareDataConfirm, filehandle:" << aFileHandle << ", blockhandle:" << aBlockHandle
                                                                      << ", result:" << aResult);
}

void CFTComponent::RunRetrievePump()
{
    if (m_pSession == nullptr || m_state != kFTStateEnrolled)
        return;
    // Runs on every tick, even with an empty queue: a download whose answer got lost has no task
    // left, and only this check can revive it.
    CheckPullsInFlight();
    std::unique_ptr<CFTTaskItem> task = PopTask(m_retrieveQueue);
    if (task == nullptr)
        return;
    KW_INFO_TRACE("CFTComponent::OnTimer, pop a recv task item, filehandle=" << task->m_fileHandle
                                                                             << ", blockhandle=" << task->m_blockHandle
                                                                             << ", queue size:" << RetrieveQueueSize());
    CFTDownloadItem* download = FindDownload(task->m_fileHandle);
    if (download == nullptr || download->m_open == 0)
        return;
    const ULONGLONG now = GetTickCount64();
    if (now < download->m_notBefore) {
        // Still pausing after empty answers: the task waits its turn again.
        PushTask(m_retrieveQueue, std::move(task));
        return;
    }
    KW_INFO_TRACE("CFTComponent::OnTimer, RetrieveShareData, filehandle:" << task->m_fileHandle
                                                                          << ", blockhandle:" << task->m_blockHandle);
    // Set before the request goes out, because OnRetrieveShareDataConfirm rejects any answer, even
    // one delivered during the call, while this flag is off.
    download->m_inFlight = true;
    download->m_askedAt = now;
    m_pSession->RetrieveShareData(task->m_fileHandle, task->m_blockHandle, 1, CQuenSID(2));
}

void CFTComponent::CheckPullsInFlight()
{
    const ULONGLONG now = GetTickCount64();
    for (auto& download : m_downloads) {
        if (download->m_valid == 0 || download->m_open == 0 || !download->m_inFlight)
            continue;
        // The wait doubles with each timeout in a row and stops growing at eight times the base:
        // 1, 2, 4, then 8.
        const ULONGLONG timeout = ULONGLONG(kFTPullTimeoutMs) << std::min<DWORD>(download->m_timeouts, 3);
        if (now - download->m_askedAt < timeout)
            continue;
        // From here a late answer to the old pull is ignored until the repeated pull has been
        // sent.
        download->m_inFlight = false;
        // The counter returns to 0 with any accepted answer, even an empty one, so only an
        // unbroken silence ends the download.
        if (++download->m_timeouts > kFTMaxRetries) {
            FailDownload(*download, "no answer to a pull");
            continue;
        }
        const DWORD next = download->m_lastWritten == kFTNoBlock ? download->m_startBlock : download->m_lastWritten + 1;
        KW_WARNING_TRACE("CFTComponent::OnTimer, pull timed out, filehandle:" << download->m_fileHandle
                                                                              << ", blockhandle:" << next);
        // The service keeps the unanswered pull pending and would swallow the same pull again: it goes first.
        m_pSession->CancelRetriveData(download->m_fileHandle, next, 1);
        PushRetrieve(*download, next, "CFTComponent::OnTimer");
    }
}

void CFTComponent::FailDownload(CFTDownloadItem& aDownload, const char* aWhy)
{
    KW_ERROR_TRACE("CFTComponent::OnRetrieveShareDataConfirm, Receive File Failed, filehandle:"
                   << aDownload.m_fileHandle << ", " << aWhy);
    // Outstanding pulls are withdrawn before the file is closed. The item itself stays in
    // m_downloads, which lets CheckPullsInFlight call this while it walks the list.
    if (m_pSession != nullptr)
        m_pSession->CancelAllRetriveData(aDownload.m_fileHandle, TRUE);
    aDownload.AbortFile();
    Status(aDownload.m_fileHandle, kFTFailed, 0);
}

void CFTComponent::OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData)
{
    CFTDownloadItem* download = FindDownload(aFileHandle);
    // Only the block this node asked for, of a download it is receiving, is taken.
    if (download == nullptr || download->m_open == 0 || !download->m_inFlight) {
        KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm, not asked for, filehandle:"
                      << aFileHandle << ", blockhandle:" << aBlockHandle);
        return;
    }
    const DWORD expected = download->m_lastWritten == kFTNoBlock ? download->m_startBlock : download->m_lastWritten + 1;
    // An answer for another block, such as a repeat of one already written, is dropped with the
    // flag left on, so the awaited block can still arrive.
    if (aBlockHandle != expected) {
        KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm, not asked for, filehandle:"
                      << aFileHandle << ", blockhandle:" << aBlockHandle);
        return;
    }
    // Even an empty answer settles the pull and shows that the service responds, so the timeout
    // count starts over.
    download->m_inFlight = false;
    download->m_timeouts = 0;
    if (aLength == 0 || aData == nullptr) {
        KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm Error, filehandle:"
                      << aFileHandle << ", blockhandle:" << aBlockHandle << ", length:" << aLength);
        // Not pushed yet: asked again after a pause that doubles, up to a bound of answers in a row.
        if (++download->m_empty > kFTMaxEmpty) {
            FailDownload(*download, "the block never came");
            return;
        }
        // The division makes the pause double at every fourth empty answer: 1 to 3 wait one pump
        // interval, 4 to 7 two, 8 to 11 four. The shift stops at 8 and the result at
        // kFTEmptyPauseMaxMs.
        const ULONGLONG pause =
            std::min<ULONGLONG>(ULONGLONG(kFTPumpMs) << std::min<DWORD>(download->m_empty / 4, 8), kFTEmptyPauseMaxMs);
        download->m_notBefore = GetTickCount64() + pause;
        PushRetrieve(*download, aBlockHandle, "CFTComponent::OnRetrieveShareDataConfirm");
        return;
    }
    // Data has come, so the count of empty answers in a row and the pause both end.
    download->m_empty = 0;
    download->m_notBefore = 0;
    KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm, filehandle:" << aFileHandle << ", blockhandle:"
                                                                          << aBlockHandle << ", length:" << aLength);
    uint32_t raw = 0;
    // The length is tested first, so an oversized frame never reaches the unpacking. On success
    // m_work holds the raw block and raw its length.
    if (aLength > kFTMaxFrame ||
        !FTOpenBlockFrame(m_pack, reinterpret_cast<const unsigned char*>(aData), aLength, m_work.get(), raw)) {
        KW_ERROR_TRACE("CFTComponent::OnRetrieveShareDataConfirm, retrieved share data is error, please check it, "
                       "filehandle:"
                       << aFileHandle << ", blockhandle:" << aBlockHandle << ", length:" << aLength);
        // A damaged block is asked for again under the same handle and without a pause; only
        // damage several times in a row gives the download up.
        if (++download->m_damaged > kFTMaxRetries) {
            FailDownload(*download, "damaged block");
            return;
        }
        PushRetrieve(*download, aBlockHandle, "CFTComponent::OnRetrieveShareDataConfirm");
        return;
    }
    download->m_damaged = 0;
    DWORD percent = 0;
    // Returns 0 once the file is complete and kFTMore while blocks are still due; other values are
    // failures.
    const int written = download->WriteBlock(aBlockHandle, m_work.get(), raw, percent);
    if (written == 0) {
        Status(aFileHandle, kFTFinished, percent);
        KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm, finished, filehandle:" << aFileHandle);
    } else if (written == kFTMore) {
        Status(aFileHandle, kFTRunning, percent);
        // The next block is requested only after this one was written. That keeps a single pull
        // per download and makes "last written plus one" a valid way to find the expected block
        // everywhere else.
        if (m_pSession != nullptr && aBlockHandle + 1 <= download->LastBlockHandle())
            PushRetrieve(*download, aBlockHandle + 1, "CFTComponent::OnRetrieveShareDataConfirm");
    } else {
        Status(aFileHandle, kFTFailed, percent);
        KW_INFO_TRACE("CFTComponent::OnRetrieveShareDataConfirm, Receive File Failed, filehandle:" << aFileHandle);
    }
}

void CFTComponent::Status(DWORD aFileHandle, DWORD aStatus, DWORD aPercent)
{
    // Without a notify object the report is dropped; transfers run on regardless.
    if (m_pNotify != nullptr)
        m_pNotify->OnTransferStatus(aFileHandle, aStatus, aPercent);
}

void CFTComponent::Attention()
{
    // Release clears this pointer, after which the call has no effect.
    if (m_pContainer != nullptr) {
        m_pContainer->OnComponentNotify(1, nullptr);
    }
}
