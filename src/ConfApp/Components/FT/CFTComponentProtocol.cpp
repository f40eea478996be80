// The file transfer units as the component fills, sends and handles them, and the operations of the main window.
#include <filesystem>
#include <system_error>

#include "CFTComponent.h"
#include "CFTContainer.h"
#include "FTPduAll.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"

namespace {

// Gives the raw bytes of the UTF-16 text, two for each code unit. The length is passed explicitly
// because plain Latin letters have a zero byte in them, which would end a C string early: "ab"
// gives 4 bytes.
CKwString PlainBytes(const std::u16string& aText)
{
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

std::string ProtocolText(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// Participants are compared by the node part of their ids, so two ids that differ elsewhere still
// count as the same participant.
DWORD NodeOf(const CQuenSID& aId)
{
    return aId.GetNodeId().GetBuffer();
}

} // namespace

// Without a session the answer is kFTNotEnrolled, and a unit that can't be written gives
// kFTFailure. Otherwise the session's own result is passed on. In this code only the two cancel
// methods return it to their callers.
int CFTComponent::SendPdu(const CFTPdu& aPdu, const CQuenSID& aDst)
{
    if (m_pSession == nullptr)
        return kFTNotEnrolled;
    // The block gets exactly the length the unit reports, so GetStreamLength must cover everything
    // StreamTo writes. The stream's state is checked before anything is sent, so a half-written
    // unit doesn't go out.
    CKwMessageBlock block(aPdu.GetStreamLength());
    CKwByteStream stream(block);
    aPdu.StreamTo(stream);
    if (!stream.IsGood())
        return kFTFailure;
    // SendData takes one contiguous buffer, so the chain is flattened first. The named local keeps
    // those bytes alive for the whole call.
    const CKwString bytes = block.FlattenChained();
    return m_pSession->SendData(aDst, DATA_PRIORITY_HIGH, 2, static_cast<DWORD>(bytes.size()), bytes.data());
}

// One announcement serves a new share, a share restored in OnShareFile and the answer to a search
// in OnResponseSearchFile. The name field carries the full path, which IsOwnShare relies on when
// it compares names. The size travels as 32 bits.
void CFTComponent::SendShareRequest(const CFTUploadItem& aUpload)
{
    CFTPduShareFileRequest request(EncodeFileName(aUpload.m_path), EncodeFileName(aUpload.m_description),
                                   static_cast<DWORD>(aUpload.m_fileSize), aUpload.m_fileHandle, kFTBlockSize,
                                   aUpload.m_startBlock, aUpload.m_blockCount, m_own.GetUserId(), m_own.GetImUserName(),
                                   0);
    SendPdu(request, m_allChannel);
}

// Decodes one unit and hands it to its handler. The handlers get the sender the session reports,
// not one read from the unit, and their ownership checks rest on that difference. Empty data and
// units that can't be decoded are dropped without a trace line.
void CFTComponent::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                                 const char* aData)
{
    if (aData == nullptr || aLength == 0)
        return;
    // The block only borrows the session's buffer (DONT_DELETE), so decoding has to finish within
    // this call.
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    std::unique_ptr<CFTPdu> pdu(CFTPdu::StreamFrom(block));
    if (pdu == nullptr)
        return;
    // The casts below hold only as long as StreamFrom makes the class that belongs to the reported
    // type. A new unit type needs both its class there and its case here.
    switch (pdu->GetPduType()) {
    case FT_PDU_SHARE_FILE_REQUEST:
        OnShareFile(aSrcID, static_cast<const CFTPduShareFileRequest&>(*pdu));
        break;
    case FT_PDU_SHARE_FILE_RESPONSE:
        OnAcceptFile(aSrcID, static_cast<const CFTPduShareFileResponse&>(*pdu));
        break;
    case FT_PDU_FILE_STATUS:
        OnFileStatus(aSrcID, static_cast<const CFTPduFileStatus&>(*pdu));
        break;
    case FT_PDU_SEARCH_FILE_RESPONSE:
        OnResponseSearchFile(aSrcID, static_cast<const CFTPduSearchFileResponse&>(*pdu));
        break;
    // These two are known types with nothing to do here. They have their own case so that they
    // don't raise the unknown type warning.
    case FT_PDU_FILE_BLOCK:
    case FT_PDU_SEARCH_FILE_REQUEST:
        break;
    default:
        KW_WARNING_TRACE("CFTComponent::OnReceiveData, Unknown PduType:" << pdu->GetPduType());
        break;
    }
}

// Offers a local file to the whole channel. The cheap refusals come first (no session, path
// already listed, bad size), so a refused file uses up no handle. The upload is recorded before
// the announcement is sent, so an answer or an echo of the request finds it.
int CFTComponent::FTShareFile(const std::u16string& aPath, const std::u16string& aDescription)
{
    if (m_pSession == nullptr)
        return kFTNoSession;
    if (FindUploadByPath(aPath) != nullptr)
        return kFTAgain;
    uint64_t size = 0;
    const int checked = CheckFileSize(aPath, size);
    if (checked == kFTTooLarge) {
        KW_ERROR_TRACE("CFTComponent::FTShareFile, the file size is out of max size, filename = "
                       << ProtocolText(aPath) << ", filesize = " << size);
        return kFTTooLarge;
    }
    if (checked != 0)
        return checked;
    DWORD handle = 0;
    if (m_pSession->AllocFileHandle(handle) != 0) {
        KW_INFO_TRACE("CFTComponent::FTShareFile, AllocFileHandle Error!");
        return kFTFailure;
    }
    KW_INFO_TRACE("CFTComponent::FTShareFile, filehandle = " << handle << ", filename = " << ProtocolText(aPath));
    m_uploads.push_back(std::make_unique<CFTUploadItem>(aPath, aDescription, handle, size, kFTBlockSize));
    // IsOwnShare looks for this exact pair of handle and path. Without the entry, an echo of this
    // announcement could not be recognised as a share made here.
    m_ownShares.emplace_back(handle, aPath);
    // The reference points to the object held by the unique_ptr, so it stays good even if the
    // vector grows and moves its pointers.
    const CFTUploadItem& upload = *m_uploads.back();
    if (m_pNotify != nullptr)
        m_pNotify->OnShareAdded(aPath, aDescription, handle, size);
    DWORD option = handle;
    m_pSession->SetOpt(kFTOptFileHandle, &option);
    // Only the announcement goes out here. Blocks are queued later, when OnAcceptFile sees the
    // first acceptance.
    SendShareRequest(upload);
    KW_INFO_TRACE("CFTComponent::FTShareFile, send PduShareFileRequest,filehandle = "
                  << handle << ", filesize = " << size << ", userid = " << m_own.GetUserId().GetBuffer()
                  << ", BlockCount = " << upload.m_blockCount);
    return 0;
}

// Answers an offer found by its sharer and file name. aFileHandle is filled for a refusal as well
// as for an acceptance, but is left untouched when kFTNoSession or kFTUnknown is returned.
int CFTComponent::FTAcceptFile(const CQuenSID& aSharer, const std::u16string& aFileName, bool aAccept,
                               const std::u16string& aSavePath, DWORD& aFileHandle)
{
    if (m_pSession == nullptr)
        return kFTNoSession;
    CFTDownloadItem* download = FindDownload(aSharer.GetBuffer(), aFileName);
    if (download == nullptr)
        return kFTUnknown;
    aFileHandle = download->m_fileHandle;
    // A result of 0 means accepted; OnAcceptFile on the other side takes anything else as a
    // refusal.
    CFTPduShareFileResponse response(EncodeFileName(download->m_fileName), download->m_fileHandle,
                                     aAccept ? 0 : kFTFailure, CKwString());
    SendPdu(response, download->m_sharer);
    KW_INFO_TRACE("CFTComponent::FTAcceptFile, send PduShareFileResponse, filehandle = "
                  << download->m_fileHandle << ", savefilename =" << ProtocolText(aSavePath)
                  << ", src_userid = " << download->m_sharer.GetBuffer());
    // A refusal ends with the answer. For an acceptance the target file is opened before the first
    // blocks are asked for, so that data finds its file when it arrives.
    if (aAccept && m_pSession != nullptr) {
        KW_INFO_TRACE("CFTComponent::FTAcceptFile, filehandle = " << download->m_fileHandle);
        download->OpenForWrite(aSavePath);
        DWORD option = download->m_fileHandle;
        m_pSession->SetOpt(kFTOptFileHandle, &option);
        PushRetrieve(*download, download->m_startBlock, "CFTComponent::FTAcceptFile");
    }
    return 0;
}

// A path that isn't shared gives 0, since there is nothing to cancel.
int CFTComponent::CancelShareByPath(const std::u16string& aPath)
{
    CFTUploadItem* upload = FindUploadByPath(aPath);
    return upload != nullptr ? FTCancelShareFile(*upload) : 0;
}

// Withdraws a share from everyone. The item stays in m_uploads with m_valid at 0, which makes
// ExecutePendingUploads pass over it, while its entry in m_ownShares goes, so a late echo of the
// request no longer counts as an own share.
int CFTComponent::FTCancelShareFile(CFTUploadItem& aUpload)
{
    KW_INFO_TRACE("CFTComponent::FTCancelShareFile, filehandle = " << aUpload.m_fileHandle
                                                                   << ", filename = " << ProtocolText(aUpload.m_path));
    if (m_pSession != nullptr)
        m_pSession->CancelAllShareData(aUpload.m_fileHandle);
    aUpload.m_valid = 0;
    // The loop must stop right after the erase, because erasing invalidates the iterator.
    for (auto it = m_ownShares.begin(); it != m_ownShares.end(); ++it) {
        if (it->first == aUpload.m_fileHandle) {
            m_ownShares.erase(it);
            break;
        }
    }
    CFTPduFileStatus status(EncodeFileName(aUpload.m_path), aUpload.m_fileHandle, kFTReasonWithdrawn);
    // The return value speaks only for the notice. Without a session it is kFTNotEnrolled,
    // although the share is already withdrawn locally.
    return SendPdu(status, m_allChannel);
}

// Gives up one download. Unlike a withdrawal, the notice goes to the sharer alone. The session
// stops retrieving before the file is aborted, and the order should stay that way so that the
// transfer isn't still running for a file already given up.
int CFTComponent::FTCancelFile(CFTDownloadItem& aDownload)
{
    KW_INFO_TRACE("CFTComponent::FTCancelFile, filehandle = " << aDownload.m_fileHandle);
    if (m_pSession != nullptr)
        m_pSession->CancelAllRetriveData(aDownload.m_fileHandle, TRUE);
    aDownload.AbortFile();
    CFTPduFileStatus status(EncodeFileName(aDownload.m_fileName), aDownload.m_fileHandle, kFTReasonCancelled);
    return SendPdu(status, aDownload.m_sharer);
}

// True only if the user name, the node, the handle together with its path, and the size on disk
// all agree. If a file was announced with 5000 bytes and now has 5200, or is gone, the request is
// not treated as an own share.
bool CFTComponent::IsOwnShare(const CQuenSID& aSrc, const CFTPduShareFileRequest& aPdu,
                              const std::u16string& aName) const
{
    if (aPdu.GetUserNameA() != m_own.GetImUserName())
        return false;
    // Only a share this process made in this meeting, announced from this node: a name and a path in a unit
    // from anybody else never make this node push a local file.
    if (NodeOf(aSrc) != NodeOf(m_own.GetUserId()))
        return false;
    bool made = false;
    for (const auto& own : m_ownShares)
        made = made || (own.first == aPdu.GetFileHandle() && own.second == aName);
    if (!made)
        return false;
    // The error_code overload reports a missing or unreadable file instead of throwing. The error
    // must be tested before the size, which has no meaning after a failure.
    std::error_code error;
    const auto size = std::filesystem::file_size(KwPlatformToNativePath(ProtocolText(aName).c_str()), error);
    return !error && size == aPdu.GetFileSize();
}

// Sorts a share request into three cases: an own share coming back, a first offer from somebody
// else, and a repeated offer for a known handle. The own case is settled first, because it may
// restore an upload, while the other two only touch downloads.
void CFTComponent::OnShareFile(const CQuenSID& aSrc, const CFTPduShareFileRequest& aPdu)
{
    const std::u16string name = DecodeFileName(aPdu.GetFileName());
    const std::u16string description = DecodeFileName(aPdu.GetFileDescription());
    const DWORD handle = aPdu.GetFileHandle();
    if (IsOwnShare(aSrc, aPdu, name)) {
        KW_INFO_TRACE("CFTComponent::OnShareFile, It's mine, filehandle = " << handle
                                                                            << ", filename = " << ProtocolText(name));
        // FTShareFile lists its upload before sending, so the normal echo ends here. The code
        // below runs only when the handle is in m_ownShares but no upload carries it any more; it
        // then builds the item again.
        if (FindUpload(handle) != nullptr)
            return;
        m_uploads.push_back(
            std::make_unique<CFTUploadItem>(name, description, handle, aPdu.GetFileSize(), kFTBlockSize));
        CFTUploadItem& upload = *m_uploads.back();
        if (m_pNotify != nullptr)
            m_pNotify->OnShareAdded(name, description, handle, upload.m_fileSize);
        DWORD option = handle;
        if (m_pSession != nullptr)
            m_pSession->SetOpt(kFTOptFileHandle, &option);
        SendShareRequest(upload);
        KW_INFO_TRACE("CFTComponent::OnShareFile, send PduShareFileRequest,filehandle = "
                      << handle << ", filesize = " << upload.m_fileSize
                      << ", userid = " << m_own.GetUserId().GetBuffer());
        // A restored upload starts its first batch at once, without waiting for an acceptance as a
        // new share does.
        QueueNextBlocks(upload, kFTBatch, "CFTComponent::OnShareFile");
        return;
    }
    // A request from this node that failed the test above is dropped here, so the node does not
    // offer its own file to itself as a download.
    if (NodeOf(aSrc) == NodeOf(m_own.GetUserId()))
        return;
    // The sharer is who sent the offer; a unit naming another participant as its source is forged.
    if (NodeOf(aPdu.GetSrcID()) != NodeOf(aSrc)) {
        KW_WARNING_TRACE("CFTComponent::OnShareFile, source differs from the sender, filehandle = "
                         << handle << ", src = " << aPdu.GetSrcID().GetBuffer() << ", sender = " << aSrc.GetBuffer());
        return;
    }
    // Status messages and lookups go by handle alone, so one handle must not name an upload and a
    // download at once.
    if (FindUpload(handle) != nullptr) {
        KW_WARNING_TRACE("CFTComponent::OnShareFile, existed file in uploads, filehandle = "
                         << handle << ", filename = " << ProtocolText(name));
        return;
    }
    CFTDownloadItem* download = FindDownload(handle);
    if (download == nullptr) {
        const DWORD count = aPdu.GetBlockCount();
        // The announced count must be what the size needs, so that the last block ends the file.
        const uint64_t needed = (uint64_t(aPdu.GetFileSize()) + kFTBlockSize - 1) / kFTBlockSize;
        // The division rounds up. With blocks of 1000 bytes, a file of 2500 bytes needs (2500 +
        // 999) / 1000 = 3 blocks, so a count of 2 or 4 is refused. An empty file is refused too,
        // and start plus count must fit in 32 bits so that block handles don't wrap. The sums are
        // done in 64 bits, or they could wrap before the comparison.
        if (aPdu.GetFileSize() == 0 || count != needed ||
            uint64_t(aPdu.GetStartBlockHandle()) + count > 0xFFFFFFFFull) {
            KW_WARNING_TRACE("CFTComponent::OnShareFile, bad sizes, filehandle = "
                             << handle << ", filesize = " << aPdu.GetFileSize() << ", blockcount = " << count);
            return;
        }
        // The item must be in the list before the window is told, because accepting the offer
        // looks it up there.
        m_downloads.push_back(std::make_unique<CFTDownloadItem>(aPdu.GetSrcID(), name, handle, aPdu.GetFileSize(),
                                                                aPdu.GetStartBlockHandle(), count));
        KW_INFO_TRACE("CFTComponent::OnShareFile, filehandle = " << handle << ", filename = " << ProtocolText(name)
                                                                 << ", startblockhandle=" << aPdu.GetStartBlockHandle()
                                                                 << ", blockcount=" << count);
        Attention();
        if (m_pNotify != nullptr)
            m_pNotify->OnFileOffered(aPdu.GetSrcID(), name, description, aPdu.GetFileSize());
        return;
    }
    // A known handle stays with the node that offered it first. Without this test another
    // participant could take over a running download by reusing its handle.
    if (NodeOf(download->m_sharer) != NodeOf(aSrc)) {
        KW_WARNING_TRACE("CFTComponent::OnShareFile, offer again from another participant, filehandle = "
                         << handle << ", sender = " << aSrc.GetBuffer());
        return;
    }
    // The node is the same, but the rest of the id may have changed, so later answers go to the id
    // from the newest offer.
    download->m_sharer = aPdu.GetSrcID();
    if (m_pNotify != nullptr)
        m_pNotify->OnFileOffered(aPdu.GetSrcID(), name, description, aPdu.GetFileSize());
    // A download that is valid, open and incomplete is accepted again without asking the user,
    // which prompts the sharer to send. With no open file, only the notice above goes out and the
    // choice is left to the user.
    if (m_pSession != nullptr && download->m_valid != 0 && download->m_open != 0 && !download->IsComplete()) {
        CFTPduShareFileResponse response(EncodeFileName(name), handle, 0, CKwString());
        SendPdu(response, download->m_sharer);
        KW_INFO_TRACE("CFTComponent::OnShareFile, send PduShareFileResponse, filehandle = "
                      << handle << ", src_userid = " << download->m_sharer.GetBuffer());
    }
    KW_WARNING_TRACE("CFTComponent::OnShareFile, get same sharefile's pdu again, filehandle = "
                     << handle << ", filename = " << ProtocolText(name));
}

void CFTComponent::OnAcceptFile(const CQuenSID& aSrc, const CFTPduShareFileResponse& aPdu)
{
    const std::u16string name = DecodeFileName(aPdu.GetFileName());
    const bool accepted = aPdu.GetResult() == 0;
    KW_INFO_TRACE("CFTComponent::OnAcceptFile, filehandle = " << aPdu.GetFileHandle() << ", userid = "
                                                              << aSrc.GetBuffer() << ", bAccept = " << accepted);
    // The window hears of the answer before the upload is looked up, so it gets the notice even
    // for a handle that is no longer listed.
    if (m_pNotify != nullptr)
        m_pNotify->OnFileAnswered(aSrc.GetBuffer(), name, accepted ? 1 : 0, aPdu.GetFileHandle());
    CFTUploadItem* upload = FindUpload(aPdu.GetFileHandle());
    if (upload == nullptr) {
        KW_INFO_TRACE("CFTComponent::OnAcceptFile, pFile = 0");
        return;
    }
    // Only an acceptance that finds the upload untouched starts the first batch. Later
    // acceptances, from other receivers for example, are just logged, so the start isn't queued
    // again for each of them.
    if (accepted && upload->IsUntouched()) {
        if (QueueNextBlocks(*upload, kFTBatch, "CFTComponent::OnAcceptFile") == 0)
            KW_INFO_TRACE("CFTComponent::OnAcceptFile, RequestBlocks num = 0");
        return;
    }
    KW_INFO_TRACE("CFTComponent::OnAcceptFile, bValid = " << upload->m_valid
                                                          << " bRaw = " << (upload->IsUntouched() ? 1 : 0));
}

// Handles two reasons and ignores others. A withdrawal comes from a sharer and concerns a download
// here; a cancellation comes from a receiver and concerns an upload here.
void CFTComponent::OnFileStatus(const CQuenSID& aSrc, const CFTPduFileStatus& aPdu)
{
    const std::u16string name = DecodeFileName(aPdu.GetFileName());
    const DWORD handle = aPdu.GetFileHandle();
    const DWORD reason = static_cast<DWORD>(aPdu.GetReason());
    if (reason == kFTReasonWithdrawn) {
        CFTDownloadItem* download = FindDownload(handle);
        // Only the sharer withdraws its file.
        if (download != nullptr && NodeOf(download->m_sharer) != NodeOf(aSrc)) {
            KW_WARNING_TRACE("CFTComponent::OnFileStatus, withdrawal from another participant, filehandle = "
                             << handle << ", sender = " << aSrc.GetBuffer());
            return;
        }
        Attention();
        if (m_pNotify != nullptr)
            m_pNotify->OnFileWithdrawn(aSrc.GetBuffer(), name);
        if (download != nullptr) {
            // The item stays in the list but is marked invalid, so a repeated offer in OnShareFile
            // doesn't accept it again by itself.
            download->m_valid = 0;
            download->AbortFile();
        }
        if (handle != kFTNoBlock)
            Status(handle, kFTWithdrawn, 0);
    } else if (reason == kFTReasonCancelled) {
        // Only the status is shown. The upload stays valid and its queue is left alone, since one
        // receiver giving up says nothing about the others.
        if (handle != kFTNoBlock && FindUpload(handle) != nullptr)
            Status(handle, kFTCancelled, 0);
    }
}

// Takes the answer to a search and brings the transfer back into step: an upload is announced
// again, and a download is either accepted again or ended. The handle alone links the answer to
// its item.
void CFTComponent::OnResponseSearchFile(const CQuenSID&, const CFTPduSearchFileResponse& aPdu)
{
    const DWORD handle = aPdu.GetFileHandle();
    const WORD result = aPdu.GetResult();
    if (aPdu.GetFileType() == kFTTypeUpload) {
        KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, filehandle:"
                      << handle << ", filetype:FT_TYPE_UPLOAD, result:" << result);
        CFTUploadItem* upload = FindUpload(handle);
        if (upload != nullptr) {
            SendShareRequest(*upload);
            KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, send PduShareFileRequest,filehandle = "
                          << handle << ", filesize = " << upload->m_fileSize
                          << ", userid = " << m_own.GetUserId().GetBuffer());
        }
        return;
    }
    if (aPdu.GetFileType() != kFTTypeDownload) {
        KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, filehandle:" << handle << ", filetype:" << aPdu.GetFileType()
                                                                        << ", result:" << result);
        return;
    }
    KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, filehandle:" << handle << ", filetype:FT_TYPE_DOWNLOAD, result:"
                                                                    << result);
    CFTDownloadItem* download = FindDownload(handle);
    if (download == nullptr)
        return;
    if (result == 0) {
        // Asks again only while blocks are missing. kFTNoBlock means nothing has been written yet
        // and is tested separately, because it is a marker and not a position. With a last block
        // handle of 102, a last written block of 101 asks again and 102 does not.
        if (download->m_open != 0 && m_pSession != nullptr && !download->IsComplete() &&
            (download->m_lastWritten == kFTNoBlock || download->m_lastWritten < download->LastBlockHandle())) {
            CFTPduShareFileResponse response(EncodeFileName(download->m_fileName), handle, 0, CKwString());
            SendPdu(response, download->m_sharer);
            KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, send PduShareFileResponse, filehandle = "
                          << handle << ", src_userid = " << download->m_sharer.GetBuffer());
        }
    } else if (result == 1) {
        // Result 1 ends the download just as a withdrawal does: invalid, file aborted, status
        // kFTWithdrawn. Other non-zero results change nothing.
        download->m_valid = 0;
        download->AbortFile();
        Status(handle, kFTWithdrawn, 0);
        KW_INFO_TRACE("CFTComponent::OnResponseSearchFile, File Not Exist, handle = " << handle);
    }
}

// Asks the data target about each upload still valid. The answers arrive in OnResponseSearchFile,
// which announces the upload again. Here the path goes out as raw UTF-16 bytes, not through
// EncodeFileName.
void CFTComponent::ExecutePendingUploads()
{
    for (auto& upload : m_uploads) {
        if (upload->m_valid == 0)
            continue;
        CFTPduSearchFileRequest request(PlainBytes(upload->m_path), upload->m_fileHandle, WORD(kFTTypeUpload));
        SendPdu(request, m_dataTarget);
        KW_INFO_TRACE("CFTComponent::ExecutePendingUploads, SendPdu, type = FT_TYPE_UPLOAD, filehandle = "
                      << upload->m_fileHandle);
    }
}

void CFTComponent::ScheduleResearch()
{
    // With no downloads listed, no timer is started. The interval is cut to whole seconds, so 2500
    // ms would become 2.
    if (!m_downloads.empty())
        m_researchTimer.Schedule(this, CKwTimeValue(long(kFTResearchMs / 1000)), 1);
}
