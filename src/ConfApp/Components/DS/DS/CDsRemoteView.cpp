/*
 * Connects the application's documents to a conference session in both directions. Received bytes
 * go through TranslatePDU and the dispatcher to ApplyUnit, whose handlers change the document
 * model and raise commands on it. Local changes arrive as commands in OnCmdMessage and
 * OnDocNotify, which build units and hand them to the session. Page contents travel separately as
 * numbered blocks, and blocks that cannot be sent or requested yet wait in two queues. The queues
 * are flushed in UploadMyDataToServer, which runs when the server's enrol information arrives. The
 * session client, the ready flag and one crypt buffer are shared by nearly all of these paths.
 */
#include "CDsRemoteView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDsApplication.h"
#include "CDsBlankPageObject.h"
#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsIDObject.h"
#include "CDsImfObject.h"
#include "CDsMemArchive.h"
#include "CDsPage.h"
#include "CDsPptProvider.h"
#include "CPackLib.h"
#include "DsCommands.h"
#include "DsCreateObject.h"
#include "DsPackedRecord.h"
#include "DsPduAll.h"
#include "DsPduDispatcher.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "ZMMemArchive.h"

namespace {

// Read through GetOpt. A nonzero value is copied to kOptShareDataEncrypt at enrolment, and
// annotation bodies consult it again for each unit.
constexpr DWORD kOptConferenceEncrypts = 4354;
constexpr DWORD kOptShareDataEncrypt = 4356;
constexpr uint32_t kDsPageDataEngine = 512;
// AttachState hands over exactly this many bytes from the page's change state pointer, so a
// non-null state must be at least 8 bytes long.
constexpr uint32_t kDsEngineStateLength = 8;
// Counted in bytes of UTF-8, not in characters.
constexpr uint32_t kDsTitleMax = 256;

// The dispatcher's sink: it hands every unit read whole back to the view with its source.
class CDsUnitSink : public IDsPduSink
{
public:
    // The sink lives on the stack of TranslatePDU and keeps a plain reference to the view, so it
    // must not be kept beyond the Dispatch call it is made for.
    CDsUnitSink(CDsRemoteView& aView, uint32_t aSource) : m_View(aView), m_nSource(aSource) {}
    void OnDsPdu(CDsPduBase& aPdu, CZMArchive& aArchive, const CDsPduEnrollServerInfo* aEnroll) override
    {
        // A non-null aEnroll means the unit came inside the server's enrol information. The view
        // receives that as a flag plus the data type, with 0 as the type for live units.
        m_View.ApplyUnit(aPdu, aArchive, m_nSource, aEnroll != nullptr,
                         aEnroll != nullptr ? aEnroll->GetDataType() : 0);
    }
    // The unit's contents are not looked at. What counts is who sent it, which ApplyDiscard
    // checks.
    void OnSubConfTransfer(const CDsPduBase&) override { m_View.ApplyDiscard(m_nSource); }

private:
    CDsRemoteView& m_View;
    uint32_t m_nSource;
};

bool IsAnnotationType(uint32_t aType)
{
    // Both ends are included, so 161 and 169 pass while 160 and 170 do not. Handle_Pdu_Annotation
    // refuses a new annotation outside this range before it builds any object.
    return aType >= 161 && aType <= 169;
}

// Titles are held in the local code page but sent as UTF-8. There is no direct conversion between
// the two, so the text goes through UTF-16, and each half is called twice, first for the size and
// then for the bytes.
std::string ToUtf8(const std::string& aLocal)
{
    if (aLocal.empty())
        return std::string();
    int n = MultiByteToWideChar(CP_ACP, 0, aLocal.data(), static_cast<int>(aLocal.size()), nullptr, 0);
    // A failed size query gives 0 here, which leaves both buffers empty and makes the result an
    // empty string.
    std::u16string wide(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, aLocal.data(), static_cast<int>(aLocal.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(m, 0)), '\0');
    if (m > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}

// Counterpart of ToUtf8 for received titles. It fills both forms, m_wstrTitle in UTF-16 and
// m_strTitle in the local code page.
void SetTitleFromUtf8(CDsDocument* aDoc, const CKwString& aTitle)
{
    // At most 256 bytes of what a peer sends.
    std::string utf8(aTitle.c_str(), std::min<size_t>(aTitle.length(), kDsTitleMax));
    // Both titles are emptied before any early return, so a title that is empty or cannot be
    // converted never leaves the text of an earlier announcement behind.
    aDoc->m_wstrTitle.clear();
    aDoc->m_strTitle.clear();
    if (utf8.empty())
        return;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return;
    aDoc->m_wstrTitle.assign(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), aDoc->m_wstrTitle.data(), n);
    // The local form is derived from the wide one. If this step fails, the wide title stays set
    // and the local one stays empty.
    int m = WideCharToMultiByte(CP_ACP, 0, aDoc->m_wstrTitle.data(), n, nullptr, 0, nullptr, nullptr);
    if (m <= 0)
        return;
    aDoc->m_strTitle.assign(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, aDoc->m_wstrTitle.data(), n, aDoc->m_strTitle.data(), m, nullptr, nullptr);
}

// IsPresentationName is a method of a document, so a throwaway document carrying just the title is
// built to ask it. The probe is never given to the document manager.
bool TitleNamesPresentation(const std::string& aTitle)
{
    CDsDocument probe(0, 0, aTitle);
    return probe.IsPresentationName();
}

} // namespace

// The crypt buffer is allocated once, zeroed, and reused for every annotation body that is
// encrypted or decrypted.
CDsRemoteView::CDsRemoteView(CDsApplication* aOwner)
    : m_pOwner(aOwner), m_Sink(this), m_pCryptBuffer(new uint8_t[kDsCryptBufferSize]())
{}

CDsRemoteView::~CDsRemoteView()
{
    // Passing null gives back the reference that the view still holds on the session client.
    SetSessionClient(nullptr);
}

// Keeps the rule that the view owns exactly one reference on a non-null m_pSessionClient. Every
// change of that pointer has to go through here, or the count goes wrong.
void CDsRemoteView::SetSessionClient(ISessionClient* aClient)
{
    // Setting the same client again must not touch the count, since the view already holds its one
    // reference.
    if (aClient == m_pSessionClient)
        return;
    // The new client is referenced before the old one is released, so an object kept alive through
    // the old client cannot vanish in between.
    if (aClient != nullptr)
        aClient->AddReference();
    if (m_pSessionClient != nullptr)
        m_pSessionClient->ReleaseReference();
    m_pSessionClient = aClient;
}

uint32_t CDsRemoteView::OwnNode() const
{
    return m_pOwner->m_nNodeID;
}

uint32_t CDsRemoteView::BroadcastDest() const
{
    return m_pOwner->m_nBroadcastDest;
}

// A null document has no owner, so callers may pass the result of a lookup without testing it
// first.
bool CDsRemoteView::IsOwner(const CDsDocument* aDoc) const
{
    return aDoc != nullptr && aDoc->m_nOwnerNode == OwnNode();
}

// Turns a unit into bytes, with an optional raw tail behind it. HandleAnnotation uses the tail for
// the object body, which ApplyUnit reads back as whatever follows the unit in the archive.
std::string CDsRemoteView::Encode(CDsPduBase& aPdu, const uint8_t* aExtra, uint32_t aExtraLength)
{
    CZMMemArchive archive(4096);
    aPdu.SerializeToArchive(archive);
    if (aExtra != nullptr && aExtraLength > 0)
        archive.Write(aExtra, aExtraLength);
    // The string serves as a byte buffer and may hold zero bytes, so it is built with an explicit
    // length and must be sent by size, not as C text.
    return std::string(reinterpret_cast<const char*>(archive.GetBuffer()), archive.GetArchiveSize());
}

// Returns 0 on success, -1 without a session client, and otherwise the session's own error. The
// ready flag is not tested here; HandleNewDocument does that itself because it queues what cannot
// go out.
int CDsRemoteView::SendTo(uint32_t aDst, const std::string& aBytes)
{
    if (m_pSessionClient == nullptr)
        return -1;
    CQuenSID dst(0);
    dst.SetId(aDst);
    return m_pSessionClient->SendData(dst, static_cast<DATA_Priority>(0), 1, static_cast<DWORD>(aBytes.size()),
                                      aBytes.data());
}

// Holds a unit for a node whose user id is not known yet. OnQueryUserID sends it once the session
// answers the query.
void CDsRemoteView::Park(uint32_t aNode, const std::string& aBytes)
{
    // Stored before the query is made, so an answer delivered from inside QueryUserID would
    // already find the unit in the list.
    m_Parked.push_back(std::make_unique<CDsParkedUnit>(aNode, aBytes));
    if (m_pSessionClient != nullptr)
        m_pSessionClient->QueryUserID(CQuenSID(aNode));
}

// Returns 0 when there is no session client or the session refuses, so callers must treat 0 as no
// handle.
uint32_t CDsRemoteView::AllocFileHandle()
{
    DWORD handle = 0;
    // The handle is set back to 0 on failure, in case the call wrote to it before it failed.
    if (m_pSessionClient != nullptr && m_pSessionClient->AllocFileHandle(handle) != 0)
        handle = 0;
    return handle;
}

// ---- the session's events

void CDsRemoteView::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnEnrollConfirm. nResult = "
                  << aResult << ", userid = " << aUserID.GetBuffer() << ", ServerID = " << aServerID.GetBuffer());
    // A failed enrolment leaves the owner's server id and ready flag as they were.
    if (aResult != 0)
        return;
    m_pOwner->m_nServerID = aServerID.GetBuffer();
    // Together with a non-null client this flag lets RequestBlock and SendOrQueueBlock talk to the
    // session at once. Until then they put their work in the queues.
    m_pOwner->m_bReady = 1;
    if (m_pSessionClient == nullptr) {
        KW_ERROR_TRACE("CDsRemoteView::OnEnrollConfirm. m_pSessionClient = " << static_cast<void*>(m_pSessionClient));
        return;
    }
    // Starts at 0, so encryption counts as off if GetOpt does not fill the value in.
    DWORD encrypts = 0;
    m_pSessionClient->GetOpt(kOptConferenceEncrypts, &encrypts);
    // The conference's value is passed on unchanged. When it is 0 the share data option is not
    // touched at all.
    if (encrypts != 0)
        m_pSessionClient->SetOpt(kOptShareDataEncrypt, &encrypts);
}

void CDsRemoteView::OnDetach(int aReason)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnDetach. nReason = " << aReason);
    // Cleared first, so block requests and sends made from here on are queued. The pending queues
    // and the parked units are kept for the next enrolment.
    m_pOwner->m_bReady = 0;
    m_pOwner->m_nBroadcastDest = 0;
    m_pOwner->m_nBroadcastDestCopy = 0;
    m_pOwner->m_nAllUserChannel = 0;
    // UploadMyDataToServer chooses what to announce by the server flags, and after a detach the
    // flags of the old enrolment no longer describe what a server holds.
    m_pOwner->m_DocMgr.ClearServerFlags();
    // Has to come before SetSessionClient, which gives up the reference and clears the pointer
    // this call needs.
    if (m_pSessionClient != nullptr)
        (void)m_pSessionClient->OpenWith(nullptr);
    SetSessionClient(nullptr);
}

void CDsRemoteView::OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aUserID)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnQueryUserID. nodeid = " << aNodeID.GetBuffer()
                                                                            << ", userid = " << aUserID.GetBuffer());
    // Several units may be parked for one node, so the whole list is walked and not just the first
    // match. Units for other nodes stay and wait for their own answer.
    for (auto it = m_Parked.begin(); it != m_Parked.end();) {
        if ((*it)->Match(aNodeID.GetBuffer(), aUserID)) {
            (*it)->Send(m_pSessionClient);
            // erase returns the element after the removed one, so the iterator is advanced only in
            // the other branch; doing both would skip a unit.
            it = m_Parked.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- encryption of annotation bodies

int CDsRemoteView::EncryptData(const uint8_t* aIn, uint32_t aLength, uint32_t& aOutLength)
{
    // Zeroed before any check, so each failing return leaves the caller with a length of 0. On
    // success the output lies in m_pCryptBuffer and lasts until the next encryption or decryption.
    aOutLength = 0;
    // The capacity goes to the session; an input whose padded output might not fit is refused before.
    if (m_pSessionClient == nullptr || aLength > kDsCryptBufferSize - kDsCipherBlock)
        return KW_ERROR_INVALID_ARG;
    // Passed in as the room available and read back as the number of bytes written.
    DWORD out = kDsCryptBufferSize;
    int rv = m_pSessionClient->EncryptData(reinterpret_cast<const char*>(aIn), aLength,
                                           reinterpret_cast<char*>(m_pCryptBuffer.get()), out);
    // A call that reports success but claims more bytes than the buffer holds is turned into a
    // failure, so no caller copies past the end.
    if (rv != 0 || out > kDsCryptBufferSize)
        return rv != 0 ? rv : KW_ERROR_FAILURE;
    aOutLength = out;
    return 0;
}

// Works like EncryptData and writes to the same buffer, so a result must be copied before either
// method runs again. Here the input may fill the whole buffer, because no room for padding has to
// be kept back.
int CDsRemoteView::DecryptData(const uint8_t* aIn, uint32_t aLength, uint32_t& aOutLength)
{
    aOutLength = 0;
    if (m_pSessionClient == nullptr || aLength > kDsCryptBufferSize)
        return KW_ERROR_INVALID_ARG;
    DWORD out = kDsCryptBufferSize;
    int rv = m_pSessionClient->DecryptData(reinterpret_cast<const char*>(aIn), aLength,
                                           reinterpret_cast<char*>(m_pCryptBuffer.get()), out);
    if (rv != 0 || out > kDsCryptBufferSize)
        return rv != 0 ? rv : KW_ERROR_FAILURE;
    aOutLength = out;
    return 0;
}

// ---- incoming units

int CDsRemoteView::TranslatePDU(uint32_t aSource, const uint8_t* aData, uint32_t aLength)
{
    // Returns -1 only for a null buffer. Otherwise it returns 1 even when individual units were
    // refused or ignored, so the result says nothing about whether the document model changed.
    if (aData == nullptr)
        return -1;
    // The view counts as busy for the whole dispatch, during which the handlers raise commands and
    // may send units of their own.
    m_bIdle = 0;
    CDsUnitSink sink(*this, aSource);
    CDsPduDispatcher::Dispatch(aData, aLength, sink);
    m_bIdle = 1;
    return 1;
}

void CDsRemoteView::ApplyDiscard(uint32_t aSource)
{
    // Only the server, the host or the presenter may empty everyone's documents.
    const uint32_t presenter = m_pOwner->QueryPresenter();
    // A presenter or host id of 0 means none is known, so those two ids are compared only when
    // they are nonzero.
    const bool allowed = aSource == m_pOwner->m_nServerID || (presenter != 0 && aSource == presenter) ||
                         (m_pOwner->m_nHostID != 0 && aSource == m_pOwner->m_nHostID);
    if (!allowed) {
        KW_ERROR_TRACE("CDsRemoteView::TranslatePDU. sub-conference transfer refused, source = " << aSource);
        return;
    }
    m_pOwner->DiscardAllDocuments();
}

// Every unit passes through here, whether live or unpacked from enrol information. The casts below
// rely on the object's class matching the type it reports. Units with a body behind them must
// leave the archive at the start of the next unit.
void CDsRemoteView::ApplyUnit(CDsPduBase& aPdu, CZMArchive& aArchive, uint32_t aSource, bool aFromEnroll,
                              int aEnrollType)
{
    const WORD type = aPdu.GetPduType();
    if (aFromEnroll) {
        // Documents and pages in data type 1, annotations in data type 2; anything else ends the walk.
        const bool fits = (aEnrollType == 1 &&
                           (type == DS_PDU_PD_PAGE || type == DS_PDU_PD_DOCUMENT_V25 || type == DS_PDU_PD_PAGE_V25)) ||
                          (aEnrollType == 2 && type == DS_PDU_ANNOTATION);
        if (!fits) {
            // Moving to the end leaves nothing for the dispatcher to read, which stops the walk
            // through this enrol information.
            aArchive.Seek(CZMArchive::ZM_SEEK_END, 0);
            return;
        }
    }
    switch (type) {
    // Reached only for the enrol unit itself. Inside enrol data this type fails the check above,
    // so the upload cannot be started from there.
    case DS_PDU_ENROLL_SERVER_INFO:
        KW_INFO_TRACE("TranslatePDU, DS_PDU_TYPE_ENROLL_SERVERINFO, enter");
        Handle_Pdu_EnrollServerInfo(static_cast<CDsPduEnrollServerInfo&>(aPdu));
        KW_INFO_TRACE("TranslatePDU, DS_PDU_TYPE_ENROLL_SERVERINFO, end");
        break;
    case DS_PDU_PD_PAGE:
        Handle_Pdu_Page(static_cast<CDsPduPDPage&>(aPdu), aFromEnroll, false);
        break;
    // Both page units share one handler through their common base. The last argument only affects
    // which trace lines are written.
    case DS_PDU_PD_PAGE_V25:
        Handle_Pdu_Page(static_cast<CDsPduPDPage&>(aPdu), aFromEnroll, true);
        break;
    case DS_PDU_PD_DOCUMENT_V25:
        Handle_Pdu_Document(static_cast<CDsPduPDDocumentV25&>(aPdu), aFromEnroll);
        break;
    case DS_PDU_SYNC_V25:
        Handle_Pdu_SyncV25(static_cast<CDsPduSyncV25&>(aPdu), aSource);
        break;
    // The object body is not part of the unit; it follows in the archive with no length of its own
    // here. All remaining bytes are therefore taken as a candidate body, and the handler reports
    // how many it really used.
    case DS_PDU_ANNOTATION: {
        auto& unit = static_cast<CDsPduAnnotation&>(aPdu);
        const LONG at = aArchive.Tell();
        const uint32_t rest = aArchive.GetRemaining();
        std::vector<uint8_t> bytes(rest);
        if (rest > 0) {
            aArchive.Read(bytes.data(), rest);
            // Reading moved the position to the end, so it is put back to the start of the body
            // before any of the paths below decide where to go on.
            aArchive.Seek(CZMArchive::ZM_SEEK_BEGIN, at);
        }
        DWORD encrypts = 0;
        if (m_pSessionClient != nullptr)
            m_pSessionClient->GetOpt(kOptConferenceEncrypts, &encrypts);
        uint32_t consumed = 0;
        // Only action 1 carries an object body. Deleting and clearing use just the fields of the
        // unit, so there is nothing to decrypt for them.
        if (encrypts == 1 && unit.GetAction() == 1) {
            uint32_t plain = 0;
            if (DecryptData(bytes.data(), rest, plain) != 0) {
                KW_ERROR_TRACE((aFromEnroll ? "CDsRemoteView::Handle_Pdu_EnrollServerInfo. DecryptData Error"
                                            : "CDsRemoteView::TranslatePDU. DecryptData Error"));
                // The next unit's place is unknown after a body that could not be read.
                aArchive.Seek(CZMArchive::ZM_SEEK_END, 0);
                return;
            }
            // The plain bytes are copied out because the crypt buffer is shared, and handling the
            // annotation runs view code that could lead to another encryption.
            std::vector<uint8_t> clear(m_pCryptBuffer.get(), m_pCryptBuffer.get() + plain);
            Handle_Pdu_Annotation(unit, clear.data(), plain, &consumed);
        } else {
            Handle_Pdu_Annotation(unit, bytes.data(), rest, &consumed);
        }
        // For an unencrypted body starting at 20 with 100 bytes left, an object that used 30 of
        // them puts the next unit at 50. An action without a body reports 0, and reading goes on
        // at 20. The minimum keeps the position inside the archive.
        aArchive.Seek(CZMArchive::ZM_SEEK_BEGIN, at + static_cast<LONG>(std::min(consumed, rest)));
        break;
    }
    default:
        break;
    }
}

// The enrol header is only logged. Its arrival is the signal that the server is ready to hear
// which local documents and pages it lacks.
void CDsRemoteView::Handle_Pdu_EnrollServerInfo(CDsPduEnrollServerInfo& aPdu)
{
    KW_INFO_TRACE("CDsRemoteView::Handle_Pdu_EnrollServerInfo, Data Type: "
                  << static_cast<unsigned>(aPdu.GetDataType()) << ", " << static_cast<unsigned>(aPdu.GetAttention())
                  << ", Count: " << aPdu.GetDataCount() << ", Length: " << aPdu.GetDataLength());
    UploadMyDataToServer();
}

// Actions handled are 1 to announce a document, 3 to close it, 4 to switch to it and 5 to drop it.
// Inside enrol information only 1 and 3 have an effect, since the other two describe a live
// change.
void CDsRemoteView::Handle_Pdu_Document(CDsPduPDDocumentV25& aPdu, bool aFromEnroll)
{
    CDsDocMgr& mgr = m_pOwner->m_DocMgr;
    const uint32_t id = aPdu.GetDocumentID();
    CDsDocument* doc = mgr.FindDocument(id);
    switch (aPdu.GetAction()) {
    case 1: {
        if (aFromEnroll)
            KW_INFO_TRACE("Handle_Pdu_Document_Ex, enter, docid: " << id);
        // A document may be announced again, for example after a new enrolment. The existing
        // object is then kept, with its pages, and just its fields are overwritten.
        if (doc == nullptr)
            doc = mgr.CreateDocument(id, 0, std::string());
        doc->m_nOwnerNode = aPdu.GetUserNodeID();
        // Marks the document as someone else's. UploadMyDataToServer skips it for that reason, and
        // OnRetrieveShareDataConfirm fits some of its page bodies to the announced page size.
        doc->m_bLocal = 0;
        doc->m_bReceived = 1;
        const uint32_t presenter = m_pOwner->QueryPresenter();
        const uint32_t type = static_cast<uint32_t>(aPdu.GetDocType());
        doc->SetDocID(id);
        doc->SetType(type);
        SetTitleFromUtf8(doc, aPdu.GetTitle());
        // Must follow SetTitleFromUtf8, because the test reads the local title that was set there.
        const bool ppt = TitleNamesPresentation(doc->m_strTitle);
        if (type == kDsDocWhiteboard) {
            doc->m_bWhiteboard = 1;
            m_pOwner->RegisterViews(doc);
            doc->SetCurrentPage(1);
            doc->m_nFitMode = ppt ? 1 : 2;
        } else {
            doc->m_bWhiteboard = 0;
            doc->m_nPageTotal = aPdu.GetPageTotalCount();
            m_pOwner->RegisterViews(doc);
            // A presentation title gives mode 1 whatever the type is. Otherwise type 9 gives mode
            // 0, and every other type here gives mode 2.
            doc->m_nFitMode = ppt ? 1 : (type == 9 ? 0 : 2);
        }
        doc->m_nDocParam = aPdu.GetDocParam();
        KW_INFO_TRACE((aFromEnroll ? "CDsRemoteView::Handle_Pdu_Document_Ex. DocID = "
                                   : "CDsRemoteView::Handle_Pdu_Document. DocID = ")
                      << id << ", Docname = " << doc->m_strTitle << " this=" << static_cast<void*>(this));
        // Raised last, once type, title, page total and fit mode are in place, so that whoever
        // handles the command sees a finished document.
        CDsDocCmd cmd(CMD_PDU_DOC_NEW);
        cmd.m_nDocID = id;
        cmd.m_pObject = doc;
        if (aFromEnroll) {
            cmd.m_nParam = 0;
            cmd.m_nFlag = 1;
        } else {
            // The parameter is 0 when the announcement comes from the presenter and all ones
            // otherwise. With no presenter known it is all ones too. Enrolled documents always get
            // 0, together with a flag of 1.
            cmd.m_nParam = presenter != 0 && presenter == aPdu.GetUserNodeID() ? 0 : 0xFFFFFFFFu;
        }
        doc->OnCommand(cmd);
        if (aFromEnroll) {
            // The first bit records that the server holds this document.
            doc->m_nServerFlags |= 1;
            KW_INFO_TRACE("Handle_Pdu_Document_Ex, exit");
        }
        break;
    }
    case 3: {
        if (doc == nullptr)
            break;
        CDsDocCmd cmd(CMD_PDU_DOC_CLOSE);
        cmd.m_nDocID = id;
        // For a close, the unit's parameter is the id of the next document, and the command
        // carries it in its page number field. OnCmdMessage reads a local close command in the
        // same way.
        cmd.m_nPageNo = aPdu.GetDocParam();
        if (aFromEnroll) {
            // A close inside enrol information needs neither cancelling nor a new sync, so only
            // the command is raised.
            doc->OnCommand(cmd);
            break;
        }
        KW_INFO_TRACE("CDsRemoteView::Handle_Pdu_Document. CloseDocID  = " << id << ", NextID = " << aPdu.GetDocParam()
                                                                           << " this=" << static_cast<void*>(this));
        KW_INFO_TRACE("Start to handle doc close pdu");
        // Ownership is read before the command, because closing may destroy the document. After
        // OnCommand just the id and this flag are used, never doc.
        const bool owner = IsOwner(doc);
        doc->OnCommand(cmd);
        KW_INFO_TRACE("End to handle doc close pdu");
        if (m_pSessionClient != nullptr) {
            // Everyone stops fetching the closed document's blocks, but just the owner was
            // offering them and so has shares to cancel.
            m_pSessionClient->CancelAllRetriveData(id, 1);
            if (owner)
                m_pSessionClient->CancelAllShareData(id);
        }
        // Looked up after the close, so it is the document now in front. The presenter reports its
        // position to the server alone, not to all participants.
        CDsDocument* master = m_pOwner->GetMasterDoc();
        if (m_pOwner->IsPresenter() && master != nullptr && master->GetCurrentPage() != nullptr) {
            CDsPduSyncV25 sync(2, master->GetDocID(), static_cast<UINT>(master->GetCurrentPageNo()), 2);
            sync.SetPageType(1);
            FillPosition(sync, master, master->GetCurrentPage());
            AttachState(sync, master->GetCurrentPage());
            SendTo(m_pOwner->m_nServerID, Encode(sync));
        }
        KW_INFO_TRACE("End to handle doc close pdu, exit");
        break;
    }
    case 4: {
        if (doc == nullptr || aFromEnroll)
            break;
        // The parameter is a page number here, and 0 means the sender had no current page, as in
        // HandleChangeDocument. The document then keeps its own page.
        if (aPdu.GetDocParam() != 0)
            doc->SetCurrentPage(static_cast<int>(aPdu.GetDocParam()));
        // Raised even when no page was given. OnCmdMessage fetches the page's blocks only if the
        // number is above 0.
        CDsDocCmd cmd(CMD_PDU_DOC_SWITCH);
        cmd.m_nDocID = id;
        cmd.m_pObject = doc;
        cmd.m_nParam = aPdu.GetDocParam();
        cmd.m_pData = aPdu.GetDependsData();
        cmd.m_nDataLength = aPdu.GetDependsDataLength();
        doc->OnCommand(cmd);
        break;
    }
    case 5:
        // Removes the document directly, without raising a close command.
        if (doc != nullptr && !aFromEnroll)
            m_pOwner->RemoveDocument(id);
        break;
    default:
        break;
    }
}

// Action 1 adds a page and action 4 switches to one. A page is useful only inside a known
// document, so the document's announcement must have come first; a page for an unknown id is
// logged and dropped.
void CDsRemoteView::Handle_Pdu_Page(CDsPduPDPage& aPdu, bool aFromEnroll, bool aV25)
{
    const char* name = aFromEnroll ? (aV25 ? "CDsRemoteView::Handle_Pdu_Page_Ex_V25" : "CDsRemoteView::Handle_Pdu_Page")
                                   : (aV25 ? "CDsRemoteView::Handle_Pdu_Page_V25" : "CDsRemoteView::Handle_Pdu_Page");
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aPdu.GetDocumentID());
    if (doc == nullptr) {
        KW_WARNING_TRACE(name << ". Unknonw Document Page. DocID = " << aPdu.GetDocumentID());
        return;
    }
    if (aFromEnroll && aV25)
        KW_INFO_TRACE("Handle_Pdu_Page_Ex_V25, enter, docid: " << aPdu.GetDocumentID()
                                                               << ", pageno: " << aPdu.GetPageID()
                                                               << ", length: " << aPdu.GetDependsDataLength());
    if (aPdu.GetAction() == 1) {
        // Taken before CreatePage, so that below 0 still means this was the document's first page.
        const size_t before = doc->GetPageCount();
        // Enrol information can repeat pages that are already here, so the page is looked up first
        // and reused. A live unit always stands for a new page.
        CDsPage* page = aFromEnroll ? doc->GetPage(static_cast<int>(aPdu.GetPageID())) : nullptr;
        if (page == nullptr)
            page = doc->CreatePage();
        // Enrolled documents open on page 1. For live ones the first page to arrive is made
        // current further down, once its contents are set.
        if (aFromEnroll && aPdu.GetPageID() == 1)
            doc->SetCurrentPage(1);
        // These bytes are the page's own description, written by BroadcastPage with
        // SerializeToArchive, so the two sides must stay in step.
        if (aPdu.GetDependsData() != nullptr) {
            CDsMemArchive description(aPdu.GetDependsData(), aPdu.GetDependsDataLength());
            page->SerializeFromArchive(description);
        }
        // A whiteboard has no page body to retrieve, and Handle_RequstBlockData returns early for
        // it. The blank object is therefore created locally.
        if (doc->GetType() == kDsDocWhiteboard) {
            int test = 0;
            if (!aFromEnroll) {
                const uint32_t presenter = m_pOwner->QueryPresenter();
                // Gives 0 when the page comes from the presenter and 1 from anyone else or when no
                // presenter is known. Enrolled pages keep 0.
                test = presenter != 0 && presenter == aPdu.GetUserNodeID() ? 0 : 1;
            }
            page->PushBlock(new CDsBlankPageObject(), true, test, 1);
        }
        if (!aFromEnroll && before == 0)
            doc->SetCurrentPage(page->GetPageNo());
        CDsDocCmd cmd(aFromEnroll ? CMD_PDU_DOC_PAGE_NEW_EX : CMD_PDU_DOC_PAGE_NEW);
        cmd.m_nDocID = doc->GetDocID();
        cmd.m_nPageNo = static_cast<uint32_t>(page->GetPageNo());
        cmd.m_pObject = page;
        doc->OnCommand(cmd);
        // Keeps UploadMyDataToServer from announcing a page that the server itself supplied.
        if (aFromEnroll)
            page->SetServerFlags(1);
    } else if (aPdu.GetAction() == 4 && !aFromEnroll) {
        // The document's current page is not changed here. The command carries the page, and the
        // unit's extra data, to the handlers.
        CDsPage* page = doc->GetPage(static_cast<int>(aPdu.GetPageID()));
        if (page != nullptr) {
            CDsDocCmd cmd(CMD_PDU_DOC_PAGE_SWITCHTO);
            cmd.m_nDocID = doc->GetDocID();
            cmd.m_nPageNo = static_cast<uint32_t>(page->GetPageNo());
            cmd.m_pObject = page;
            cmd.m_pData = aPdu.GetDependsData();
            cmd.m_nDataLength = aPdu.GetDependsDataLength();
            doc->OnCommand(cmd);
        }
    }
    if (aFromEnroll && aV25)
        KW_INFO_TRACE("Handle_Pdu_Page_Ex_V25, exit");
}

// Document and page are looked up first, but a missing page does not stop action 1 at once. The
// object still has to be read so that the caller learns how long it was.
void CDsRemoteView::Handle_Pdu_Annotation(CDsPduAnnotation& aPdu, const uint8_t* aObject, uint32_t aLength,
                                          uint32_t* aConsumed)
{
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aPdu.GetDocID());
    CDsPage* page = doc != nullptr ? doc->GetPage(static_cast<int>(aPdu.GetPageID())) : nullptr;
    switch (aPdu.GetAction()) {
    case 1: {
        if (!IsAnnotationType(aPdu.GetAnnoType()) || aObject == nullptr)
            return;
        CDsMemArchive archive(aObject, aLength);
        // The object's class is chosen from the body, not from the unit. The next test requires
        // the two types to agree before anything else is read into it.
        std::unique_ptr<CDsIDObject> object(CreateDsObject(archive));
        if (!object || object->GetObjType() != aPdu.GetAnnoType())
            return;
        const int read = object->SerializeFromArchive(archive);
        // Reported before the page is tested, so an annotation for an unknown page is still
        // stepped over. The returns above leave the caller's count as it was.
        if (aConsumed != nullptr)
            *aConsumed = static_cast<uint32_t>(archive.GetPosition());
        if (read == 0 || page == nullptr)
            return;
        // The page takes over the object; until this line any return destroys it.
        page->AddObject(object.release());
        CDsDocCmd cmd(CMD_PDU_DOC_ANNOTATION);
        cmd.m_nDocID = doc->GetDocID();
        cmd.m_pObject = page;
        doc->SendToViews(cmd, this);
        break;
    }
    case 2:
        if (page != nullptr) {
            // Identified by the serial that HandleDeleteAnnotation sent, so the unit's annotation
            // type plays no part.
            page->RemoveObject(aPdu.GetAnnoID());
            CDsDocCmd cmd(CMD_PDU_DOC_ANNOTATION);
            cmd.m_nDocID = doc->GetDocID();
            cmd.m_pObject = page;
            doc->SendToViews(cmd, this);
        }
        break;
    // Action 3 clears the annotations of one user and 7 those of everybody. Both pass the sender's
    // node id. The clearing itself is left to the handlers of the command.
    case 3:
    case 7:
        if (page != nullptr) {
            CDsDocCmd cmd(aPdu.GetAction() == 3 ? CMD_PDU_DOC_PAGE_CLEAR_MYANNOTATION
                                                : CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION);
            cmd.m_nDocID = doc->GetDocID();
            cmd.m_pObject = page;
            cmd.m_nParam = aPdu.GetUserNodID();
            doc->OnCommand(cmd);
        }
        break;
    default:
        break;
    }
}

// Reads back the zoom value that FillPosition writes. 0 means fit mode 2, while 1 or anything
// above 999 means mode 1. A percentage from the table is taken as it stands, so 150 sets mode 0
// and a factor of 1.5. One outside the table, such as 110, falls back to mode 2. Negative values
// and 401 to 999 change nothing.
void CDsRemoteView::ApplyZoom(CDsDocument* aDoc, int aZoom)
{
    static const int kSteps[] = {25, 50, 75, 100, 125, 150, 175, 200, 300, 400};
    if (aZoom == 0) {
        aDoc->m_nFitMode = 2;
    } else if (aZoom == 1 || aZoom > 999) {
        aDoc->m_nFitMode = 1;
    } else if (aZoom > 0 && aZoom <= 400) {
        if (std::find(std::begin(kSteps), std::end(kSteps), aZoom) != std::end(kSteps)) {
            aDoc->m_nFitMode = 0;
            aDoc->m_dZoom = aZoom / 100.0;
        } else {
            aDoc->m_nFitMode = 2;
        }
    }
}

// Action 1 shows a page, 3 asks for the presenter's position, and 4 and 5 deliver one. Action 2,
// which this view also sends, is not acted on when received.
void CDsRemoteView::Handle_Pdu_SyncV25(CDsPduSyncV25& aPdu, uint32_t aSource)
{
    KW_INFO_TRACE("CDsRemoteView::Handle_Pdu_SyncV25.pdu_action = "
                  << static_cast<unsigned>(aPdu.GetAction()) << ", pdu.GetDocParam() = " << aPdu.GetDocParam()
                  << ", DocId = " << aPdu.GetDocumentID() << ", PageNo = " << aPdu.GetPageNo());
    CDsDocMgr& mgr = m_pOwner->m_DocMgr;
    // Builds the one command that all the showing actions share. For a presentation m_pObject
    // holds raw state bytes and m_nParam their length, while for other types it holds the page.
    // OnDocNotify has to test the type before it casts.
    auto raise = [&](CDsDocument* aDoc, CDsPage* aPage, int aPageNo) {
        CDsDocCmd cmd(CMD_PDU_VIEW_SYNCV25);
        cmd.m_nDocID = aDoc->GetDocID();
        cmd.m_nPageNo = static_cast<uint32_t>(aPageNo);
        // The unit's parameter travels as the flag. A value of 4 makes OnDocNotify prefetch the
        // other pages as well.
        cmd.m_nFlag = aPdu.GetDocParam();
        if (aDoc->GetType() == kDsDocPresentation) {
            cmd.m_pObject = aPdu.GetDependsData();
            cmd.m_nParam = aPdu.GetDependsDataLength();
        } else {
            cmd.m_pObject = aPage;
        }
        aDoc->OnCommand(cmd);
    };
    switch (aPdu.GetAction()) {
    case 1: {
        CDsDocument* doc = mgr.FindDocument(aPdu.GetDocumentID());
        int number = static_cast<int>(aPdu.GetPageNo());
        // If the named document is not here, the first document is shown at page 1 instead. The
        // requested number belongs to the missing document and would mean nothing in this one.
        if (doc == nullptr) {
            doc = mgr.GetFirstDocument();
            number = 1;
        }
        CDsPage* page = doc != nullptr ? doc->GetPage(number) : nullptr;
        if (page != nullptr)
            raise(doc, page, number);
        break;
    }
    // The question names a document, but the answer always describes the master document, because
    // that is what the participants should be looking at.
    case 3: {
        CDsDocument* master = m_pOwner->GetMasterDoc();
        CDsPage* page = master != nullptr ? master->GetCurrentPage() : nullptr;
        if (page == nullptr)
            break;
        // A presentation's state comes from its provider. The answer leaves through
        // OnGetCurrentPageInfo, where kind 3 broadcasts a sync with action 5.
        if (master->GetType() == kDsDocPresentation) {
            m_pOwner->GetPptProvider()->GetCurrentPageInfo(3);
            break;
        }
        CDsPduSyncV25 answer(4, master->GetDocID(), static_cast<UINT>(master->GetCurrentPageNo()), 3);
        answer.SetPageType(1);
        FillPosition(answer, master, page);
        AttachState(answer, page);
        // Sent to the asker alone, since nobody else requested it.
        SendTo(aSource, Encode(answer));
        break;
    }
    case 4:
    case 5: {
        CDsDocument* doc = mgr.FindDocument(aPdu.GetDocumentID());
        if (doc == nullptr)
            break;
        // The page is not looked up here, because a presentation is driven by the state bytes in
        // the unit. Rotation, scrolling and zoom are left alone.
        if (doc->GetType() == kDsDocPresentation) {
            raise(doc, nullptr, static_cast<int>(aPdu.GetPageNo()));
            break;
        }
        CDsPage* page = doc->GetPage(static_cast<int>(aPdu.GetPageNo()));
        if (page == nullptr)
            break;
        // Rotation, scroll position and zoom are stored before the command is raised, so handlers
        // that redraw already use the new position.
        page->SetRotation(static_cast<int>(aPdu.GetAngle()));
        doc->m_nScrollX = aPdu.GetHScrollBar();
        doc->m_nScrollY = aPdu.GetVScrollBar();
        ApplyZoom(doc, aPdu.GetZoomFactor());
        raise(doc, page, page->GetPageNo());
        break;
    }
    default:
        break;
    }
}

// ---- the upload after the server's enrol information

void CDsRemoteView::BroadcastPage(CDsPage* aPage)
{
    // The page must belong to a document; HandleNewPage checks that and UploadMyDataToServer takes
    // its pages from one. The unit carries the body's block number, so receivers can fetch the
    // content separately.
    CDsDocument* doc = aPage->GetDocument();
    CDsPduPDPageV25 unit(1, static_cast<UINT>(aPage->GetPageNo()), aPage->GetPageBodyBlock(), doc->GetDocID(),
                         static_cast<UINT>(aPage->GetWidth()), static_cast<UINT>(aPage->GetHeight()), 0);
    unit.SetUserNodeID(OwnNode());
    // Declared outside the call that uses it, so its bytes still exist when the unit is broadcast.
    CDsMemArchive description;
    aPage->SerializeToArchive(description);
    unit.SetDependsDataInfo(description.Written().data(), static_cast<DWORD>(description.Written().size()), 1);
    if (m_pSessionClient != nullptr)
        Broadcast(unit);
}

// Brings the server up to date after enrolment, in a fixed order: documents and their pages, then
// queued blocks, then the presenter's position. A position sent earlier could name a document or
// page the others have not heard of.
void CDsRemoteView::UploadMyDataToServer()
{
    CDsDocMgr& mgr = m_pOwner->m_DocMgr;
    if (mgr.GetCount() == 0)
        return;
    KW_INFO_TRACE("CDsRemoteView::UploadMyDataToServer, enter, doc count: " << mgr.GetCount());
    // The loop may remove documents from the manager, which would invalidate an iterator over its
    // own list. It therefore runs over a copy of the pointers.
    std::vector<CDsDocument*> docs;
    for (const auto& doc : mgr.Documents())
        docs.push_back(doc.get());
    for (CDsDocument* doc : docs) {
        // Documents received from others are for their owners to announce.
        if (doc->m_bLocal == 0)
            continue;
        const uint32_t server = doc->m_nServerFlags;
        const uint32_t state = doc->m_nState;
        // With flag 1 and state 2 or 3 the server still lists a document that is closed here, so a
        // close is sent. With flag 0 and state 2 the server never had it, and removing it locally
        // is enough. With flag 0 and state 1 it is announced, followed by its pages.
        if (server == 1 && (state == 2 || state == 3)) {
            HandleCloseDocument(doc, nullptr);
            continue;
        }
        if (server == 0 && state == 2) {
            m_pOwner->RemoveDocument(doc->GetDocID());
            continue;
        }
        if (server != 1 && state == 1)
            HandleNewDocument(doc);
        KW_INFO_TRACE("CDsRemoteView::UploadMyDataToServer, page count: " << doc->GetPageCount());
        for (const auto& page : doc->Pages())
            if (page->GetServerFlags() != 1)
                BroadcastPage(page.get());
    }
    // Blocks queued while offline go out now that their documents have been announced.
    FlushPending();
    CDsDocument* master = m_pOwner->GetMasterDoc();
    // Just the presenter decides what the others see, and without a current page there is no
    // position to report.
    if (m_pOwner->IsPresenter() && master != nullptr && master->GetCurrentPage() != nullptr) {
        CDsPduSyncV25 sync(2, master->GetDocID(), static_cast<UINT>(master->GetCurrentPageNo()), 1);
        FillPosition(sync, master, master->GetCurrentPage());
        AttachState(sync, master->GetCurrentPage());
        Broadcast(sync);
    }
    KW_INFO_TRACE("CDsRemoteView::UploadMyDataToServer, exit");
}

// Sends and retrieves that fail stay in their queue in the same order and are tried again at the
// next flush. Without a session client every attempt counts as failed, so no block is lost.
void CDsRemoteView::FlushPending()
{
    for (auto it = m_PendingSends.begin(); it != m_PendingSends.end();) {
        if (it->m_nKind == 1) {
            // The documents themselves were announced again above.
            KW_INFO_TRACE("CDsRemoteView::OnEnrollConfirm. SendData. Share data. Length = " << it->m_Bytes.size());
            it = m_PendingSends.erase(it);
            continue;
        }
        KW_INFO_TRACE("CDsRemoteView::OnEnrollConfirm. SendShareData. Share data. FileHandle = "
                      << it->m_nFile << ", BlockID = " << it->m_nBlock << ", Length = " << it->m_Bytes.size());
        int rv = m_pSessionClient == nullptr
                     ? -1
                     : m_pSessionClient->SendShareData(it->m_nFile, it->m_nBlock, it->m_Bytes.data(),
                                                       static_cast<DWORD>(it->m_Bytes.size()), 1);
        // Removal and stepping on share one expression: erase already yields the next entry, while
        // a kept entry has to be passed explicitly.
        it = rv == 0 ? m_PendingSends.erase(it) : std::next(it);
    }
    for (auto it = m_PendingRetrieves.begin(); it != m_PendingRetrieves.end();) {
        // Uses the priority stored for later, which need not be the one the caller wanted at the
        // time of the request.
        int rv = m_pSessionClient == nullptr
                     ? -1
                     : m_pSessionClient->RetrieveShareData(it->m_nFile, it->m_nBlock, 1, CQuenSID(it->m_nPriority));
        it = rv == 0 ? m_PendingRetrieves.erase(it) : std::next(it);
    }
}

// ---- blocks

void CDsRemoteView::RequestBlock(uint32_t aFile, uint32_t aBlock, uint32_t aPriority, uint32_t aQueuedPriority)
{
    // Takes two priorities, one for a request made now and one to store if it has to wait. A
    // request the session refuses is queued in the same way as one made before enrolment, so
    // callers never handle failure themselves.
    if (m_pOwner->m_bReady == 0 || m_pSessionClient == nullptr) {
        m_PendingRetrieves.push_back({aFile, aBlock, aQueuedPriority});
        return;
    }
    if (m_pSessionClient->RetrieveShareData(aFile, aBlock, 1, CQuenSID(aPriority)) != 0)
        m_PendingRetrieves.push_back({aFile, aBlock, aQueuedPriority});
}

// Asks for everything a page still lacks in order to be shown: first its blocks, then either the
// presentation data or the page body. Pages being shown are fetched as urgent and others as high,
// but if the request has to be queued it is stored as urgent in both cases.
void CDsRemoteView::Handle_RequstBlockData(CDsPage* aPage)
{
    CDsDocument* doc = aPage != nullptr ? aPage->GetDocument() : nullptr;
    KW_INFO_TRACE("CDsRemoteView::Handle_RequstBlockData. Funtion Enter. pPage = "
                  << static_cast<void*>(aPage) << ", pPageNo = " << (aPage != nullptr ? aPage->GetPageNo() : 0)
                  << ", Doc = " << static_cast<void*>(doc));
    // Whiteboards draw on a locally made blank object, and a page that already has its body needs
    // nothing more.
    if (aPage == nullptr || (doc != nullptr && doc->GetType() == kDsDocWhiteboard) || aPage->GetPageBody() != nullptr)
        return;
    // The document id doubles as the file handle in the session, which is how
    // OnRetrieveShareDataConfirm finds the document again.
    const uint32_t file = doc != nullptr ? doc->GetDocID() : 0;
    const bool current =
        doc != nullptr && doc->GetCurrentPage() != nullptr && doc->GetCurrentPageNo() == aPage->GetPageNo();
    for (CDsBlock* block : aPage->Blocks()) {
        // Pages may share blocks, so one that was filled earlier is not fetched again.
        if (block == nullptr || block->HasData())
            continue;
        KW_INFO_TRACE((current ? "CDsRemoteView::Handle_RequstBlockData. RetrieveShareData. RETRIEVE_SHARE_URGENT. "
                                 "Share data.FileHandle = "
                               : "CDsRemoteView::Handle_RequstBlockData. RetrieveShareData.RETRIEVE_SHARE_HIGH. Share "
                                 "data. FileHandle = ")
                      << file << ", BlockID = " << block->GetID() << ", Doc = " << static_cast<void*>(doc));
        RequestBlock(file, block->GetID(), current ? kDsRetrieveUrgent : kDsRetrieveHigh, kDsRetrieveUrgent);
    }
    if (doc == nullptr) {
        KW_ERROR_TRACE("CDsRemoteView::Handle_RequstBlockData. No Find Doc");
        return;
    }
    if (doc->GetType() == kDsDocPresentation) {
        // A presentation page never waits for a body block. Its page data, kept after the engine
        // has taken it, is the sign that the content arrived.
        if (!aPage->GetPageData().empty()) {
            KW_INFO_TRACE("PptTrace: CDsRemoteView::Handle_RequstBlockData. Already have Ppt Data");
            return;
        }
        // Page 1 is urgent as well as the current page, but only once the document has a current
        // page at all.
        const bool urgent = doc->GetCurrentPage() != nullptr && (current || aPage->GetPageNo() == 1);
        KW_INFO_TRACE("PptTrace: " << (urgent ? "CDsRemoteView::Handle_RequstBlockData. PPT Data. RetrieveShareData. "
                                                "RETRIEVE_SHARE_URGENT. Page Body. FileHandle = "
                                              : "CDsRemoteView::Handle_RequstBlockData. RetrieveShareData. "
                                                "RETRIEVE_SHARE_HIGH. Page Body. FileHandle = ")
                                   << file << ", BlockID = " << aPage->GetPageDataBlock()
                                   << ", Doc = " << static_cast<void*>(doc));
        RequestBlock(file, aPage->GetPageDataBlock(), urgent ? kDsRetrieveUrgent : kDsRetrieveHigh, kDsRetrieveUrgent);
        return;
    }
    KW_INFO_TRACE((current ? "CDsRemoteView::Handle_RequstBlockData. RetrieveShareData. RETRIEVE_SHARE_URGENT. Page "
                             "Body. FileHandle = "
                           : "CDsRemoteView::Handle_RequstBlockData. RetrieveShareData. RETRIEVE_SHARE_HIGH. Page "
                             "Body. FileHandle = ")
                  << file << ", BlockID = " << aPage->GetBodyBlockID() << ", Doc = " << static_cast<void*>(doc));
    RequestBlock(file, aPage->GetBodyBlockID(), current ? kDsRetrieveUrgent : kDsRetrieveHigh, kDsRetrieveUrgent);
}

// Same job as Handle_RequstBlockData, for pages fetched ahead of need. Priority depends on the
// distance from the page being shown, and a queued block or body keeps that priority instead of
// turning urgent.
void CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage(CDsPage* aPage, int aCurrentPageNo)
{
    CDsDocument* doc = aPage != nullptr ? aPage->GetDocument() : nullptr;
    if (aPage == nullptr)
        return;
    KW_INFO_TRACE("CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. Funtion Enter. pPage = "
                  << static_cast<void*>(aPage) << ", pPageNo = " << aPage->GetPageNo()
                  << ", Doc = " << static_cast<void*>(doc) << ", nCurrentPageID = " << aCurrentPageNo);
    // With page 10 showing, pages 5 to 15 are high and the rest normal. For other documents
    // PrefetchAll passes 0, so their pages 1 to 5 are high.
    const uint32_t distance = std::abs(aPage->GetPageNo() - aCurrentPageNo) < 6 ? kDsRetrieveHigh : kDsRetrieveNormal;
    const uint32_t file = doc != nullptr ? doc->GetDocID() : 0;
    // Compares the page itself rather than its number, so a page that is current in its own
    // document is urgent even when aCurrentPageNo refers to something else.
    const bool current = doc != nullptr && doc->GetCurrentPage() == aPage;
    for (CDsBlock* block : aPage->Blocks()) {
        if (block == nullptr || block->HasData())
            continue;
        const uint32_t priority = current ? kDsRetrieveUrgent : distance;
        KW_INFO_TRACE("CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. RetrieveShareData. Share data. "
                      "FileHandle = "
                      << file << ", BlockID = " << block->GetID() << ", Doc = " << static_cast<void*>(doc)
                      << ", nPriority = " << priority);
        RequestBlock(file, block->GetID(), priority, priority);
    }
    if (doc == nullptr) {
        KW_ERROR_TRACE("CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. No Find Doc");
        return;
    }
    if (doc->GetType() == kDsDocPresentation) {
        if (!aPage->GetPageData().empty()) {
            KW_INFO_TRACE("PptTrace: CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. Already have Ppt Data");
            return;
        }
        // Urgent is kept for the current page and page 1. Everything is merely high while the
        // document has no current page. Distance does not count for presentation data.
        const bool high = doc->GetCurrentPage() == nullptr || (!current && aPage->GetPageNo() != 1);
        KW_INFO_TRACE("PptTrace: CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. RetrieveShareData. "
                      << (high ? "RETRIEVE_SHARE_HIGH" : "RETRIEVE_SHARE_URGENT") << ". Page Body. FileHandle = "
                      << file << ", BlockID = " << aPage->GetPageDataBlock() << ", Doc = " << static_cast<void*>(doc));
        RequestBlock(file, aPage->GetPageDataBlock(), high ? kDsRetrieveHigh : kDsRetrieveUrgent, kDsRetrieveUrgent);
        return;
    }
    // A current page number of 0 means none is shown, so no page may match it.
    const bool urgent = doc->GetCurrentPageNo() != 0 && doc->GetCurrentPageNo() == aPage->GetPageNo();
    const uint32_t priority = urgent ? kDsRetrieveUrgent : distance;
    KW_INFO_TRACE("CDsRemoteView::Handle_RequestBlockDataExceptCurrentPage. RetrieveShareData. Page Body. "
                  "FileHandle = "
                  << file << ", BlockID = " << aPage->GetBodyBlockID() << ", nPriority = " << priority);
    RequestBlock(file, aPage->GetBodyBlockID(), priority, priority);
}

void CDsRemoteView::OnRequestPageData(uint32_t aDocID, uint32_t aPageNo)
{
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aDocID);
    CDsPage* page = doc != nullptr ? doc->GetPage(static_cast<int>(aPageNo)) : nullptr;
    if (page == nullptr)
        return;
    KW_INFO_TRACE("CDsRemoteView::OnRequestPageData. RetrieveShareData. RETRIEVE_SHARE_URGENT. Page Body. "
                  "FileHandle = "
                  << aDocID << ", PageNo = " << aPageNo << ", BlockID = " << page->GetPageDataBlock());
    // The id is used directly as the file handle. The request is made whether or not the page
    // already holds data.
    RequestBlock(aDocID, page->GetPageDataBlock(), kDsRetrieveUrgent, kDsRetrieveUrgent);
}

// Fetches all pages that are not on show, in every document except whiteboards.
void CDsRemoteView::PrefetchAll(CDsPage* aPage)
{
    CDsDocument* own = aPage->GetDocument();
    for (const auto& doc : m_pOwner->m_DocMgr.Documents()) {
        if (doc->GetType() == kDsDocWhiteboard)
            continue;
        if (doc.get() == own) {
            // In the shown page's own document the current page is left out, since OnDocNotify has
            // just requested the page it shows. Without a current page there is nothing to measure
            // distance from, so the document is skipped.
            if (doc->GetCurrentPage() == nullptr)
                continue;
            for (const auto& page : doc->Pages())
                if (page->GetPageNo() != doc->GetCurrentPageNo())
                    Handle_RequestBlockDataExceptCurrentPage(page.get(), doc->GetCurrentPageNo());
        } else {
            for (const auto& page : doc->Pages())
                Handle_RequestBlockDataExceptCurrentPage(page.get(), 0);
        }
    }
}

// aSent becomes true only when the session accepted the block. A queued block reports false, so
// the caller does not mark it as sent.
void CDsRemoteView::SendOrQueueBlock(uint32_t aFile, uint32_t aBlock, const std::string& aBytes, bool aFirst,
                                     bool& aSent)
{
    aSent = false;
    if (m_pOwner->m_bReady == 1 && m_pSessionClient != nullptr) {
        int rv = m_pSessionClient->SendShareData(aFile, aBlock, aBytes.data(), static_cast<DWORD>(aBytes.size()), 1);
        // Marks the block as the first to be delivered. This is done whatever the send returned,
        // so it does not depend on the queue.
        if (aFirst)
            m_pSessionClient->SetFirstShareData(aFile, aBlock);
        if (rv == 0) {
            aSent = true;
            return;
        }
    }
    CDsPendingSend pending;
    // Kind 0 is block data, which FlushPending sends later. Kind 1 is a document announcement,
    // which it discards because the upload announces documents afresh.
    pending.m_nKind = 0;
    pending.m_nFile = aFile;
    pending.m_nBlock = aBlock;
    pending.m_Bytes = aBytes;
    m_PendingSends.push_back(std::move(pending));
}

// Hands over whatever has not been sent yet: the blocks, then the page body, then the presentation
// data. The sent marks make repeated calls harmless for parts the session has already taken.
void CDsRemoteView::UploadPageBlocks(CDsPage* aPage)
{
    CDsDocument* doc = aPage->GetDocument();
    const uint32_t file = doc->GetDocID();
    const bool master = m_pOwner->GetMasterDoc() == doc;
    bool sent = false;
    for (CDsBlock* block : aPage->Blocks()) {
        if (block == nullptr || block->IsSent())
            continue;
        CDsMemArchive archive;
        block->WriteData(archive);
        std::string bytes(archive.Written().begin(), archive.Written().end());
        // Any block of the master document is marked as first, since the others are probably
        // waiting for it. The body below is held to a stricter test and must also belong to the
        // current page.
        SendOrQueueBlock(file, block->GetID(), bytes, master, sent);
        if (sent)
            block->SetSent();
    }
    if (CDsIDObject* body = aPage->GetPageBody(); body != nullptr && !aPage->IsBodySent()) {
        CDsMemArchive archive;
        body->SerializeToArchive(archive);
        std::string bytes(archive.Written().begin(), archive.Written().end());
        SendOrQueueBlock(file, aPage->GetBodyBlockID(), bytes, master && doc->GetCurrentPage() == aPage, sent);
        if (sent)
            aPage->SetBodySent();
    }
    if (!aPage->GetPageData().empty() && !aPage->IsPageDataSent()) {
        KW_INFO_TRACE("Compress PPT Data, size: " << aPage->GetPageData().size());
        CDsMemArchive archive;
        // Packed with the same library that OnRetrieveShareDataConfirm uses to unpack it, so both
        // ends have to change together.
        DsWritePackedRecord(archive, aPage->GetPageData().data(), static_cast<uint32_t>(aPage->GetPageData().size()),
                            DsPagePackLib());
        std::string bytes(archive.Written().begin(), archive.Written().end());
        SendOrQueueBlock(file, aPage->GetPageDataBlock(), bytes, false, sent);
        if (sent)
            aPage->SetPageDataSent();
    }
}

// The block number alone does not say what arrived, so it is matched in turn. In a presentation it
// must be some page's data block. Elsewhere it is first compared with the page bodies and then
// looked up among the document's shared blocks.
void CDsRemoteView::OnRetrieveShareDataConfirm(uint32_t aFile, uint32_t aBlock, const uint8_t* aData, uint32_t aLength)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnRetrieveShareDataConfirm. dwFileHandle = "
                  << aFile << ", dwBlockHandle = " << aBlock << ", lpData = " << static_cast<const void*>(aData)
                  << ", dwLength = " << aLength);
    if (aData == nullptr || aLength == 0)
        return;
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aFile);
    if (doc == nullptr) {
        KW_ERROR_TRACE(" CDsRemoteView::OnRetrieveShareDataConfirm. Unknown doc data retrieved. dwFileHandle = "
                       << aFile << ", dwBlockHandle = " << aBlock);
        return;
    }
    if (doc->GetType() == kDsDocPresentation) {
        CDsPage* page = nullptr;
        for (const auto& p : doc->Pages())
            if (p->GetPageDataBlock() == aBlock)
                page = p.get();
        if (page == nullptr)
            return;
        CDsMemArchive archive(aData, aLength);
        std::vector<uint8_t> data;
        // Data that cannot be unpacked is dropped and the page data stays empty, so a later
        // request will fetch it again.
        if (DsReadPackedRecord(archive, data, DsPagePackLib()) == 0)
            return;
        page->SetPageDataBlock(aBlock);
        page->SetPageData(kDsPageDataEngine, data.data(), static_cast<uint32_t>(data.size()));
        // The engine takes the data; the page keeps it only as the mark that it came.
        CDsPptProvider* host = m_pOwner->GetPptProvider();
        // Without an engine the data simply stays stored on the page.
        if (host->HasEngine()) {
            host->ImportPageData(doc->GetDocID(), static_cast<uint32_t>(page->GetPageNo()), data.data(),
                                 static_cast<uint32_t>(data.size()));
            CDsDocument* master = m_pOwner->GetMasterDoc();
            // The engine is told to show the page only if it is the one on screen, and only after
            // the import above has given it the content.
            if (master == doc && page->GetPageNo() == doc->GetCurrentPageNo())
                host->PageChange(doc->GetDocID(), static_cast<uint32_t>(page->GetPageNo()), page->GetPageChangeState());
        }
        return;
    }
    CDsPage* page = nullptr;
    for (const auto& p : doc->Pages())
        if (p->GetBodyBlockID() == aBlock)
            page = p.get();
    if (page != nullptr) {
        KW_INFO_TRACE("CDsRemoteView::OnRetrieveShareDataConfirm. pDsPage = " << static_cast<void*>(page)
                                                                              << ", PageNo = " << page->GetPageNo());
        // Only the page shown takes its body now; another asks again when it is shown.
        if (doc->GetCurrentPage() != page)
            return;
        CDsMemArchive archive(aData, aLength);
        std::unique_ptr<CDsIDObject> object(CreateDsObject(archive));
        if (!object) {
            KW_ERROR_TRACE(" CDsRemoteView::OnRetrieveShareDataConfirm. Unknown Object Data Retrieved");
            return;
        }
        KW_INFO_TRACE(
            "CDsRemoteView::OnRetrieveShareDataConfirm. pDsIDObject->GetObjType() = " << object->GetObjType());
        // This object type draws through the application's shared engine. The engine is attached
        // and reset for the page before the object is read, so that reading can already use it.
        if (object->GetObjType() == kDsBodyImf) {
            static_cast<CDsImfObject*>(object.get())->SetEngine(&m_pOwner->m_ImfEngine, page);
            m_pOwner->m_ImfEngine.ResetEngine(page);
            if (object->SerializeFromArchive(archive) == 0)
                return;
        } else {
            KW_INFO_TRACE("CDsRemoteView::OnRetrieveShareDataConfirm. Page Width = "
                          << page->GetWidth() << ", Page Height = " << page->GetHeight());
            if (object->SerializeFromArchive(archive) == 0)
                return;
            // Size is set after reading, because reading could overwrite it. It applies to types 4
            // and 5 in documents from others, whose announced page size decides the layout. Local
            // documents keep the size read from the object.
            if (doc->m_bLocal == 0 && (object->GetObjType() == 4 || object->GetObjType() == 5))
                object->SetSize(page->GetWidth(), page->GetHeight());
        }
        CDsDocument* master = m_pOwner->GetMasterDoc();
        // Gives 1 when at least two documents are open and this one is not the master. With a
        // single document it is 0 even if no master has been chosen.
        const int background = m_pOwner->m_DocMgr.GetCount() >= 2 && (master == nullptr || master != doc) ? 1 : 0;
        // The page takes ownership here, once the object has been read completely. All earlier
        // returns destroy the object.
        page->PushBlock(object.release(), true, background, 1);
        return;
    }
    CDsBlock* block = doc->FindBlock(aBlock);
    if (block == nullptr) {
        KW_INFO_TRACE("CDsRemoteView::OnRetrieveShareDataConfirm. Can not get block record");
        return;
    }
    CDsMemArchive archive(aData, aLength);
    if (!block->ReadData(archive))
        return;
    // A shared block may have been the last piece the shown page was waiting for, so the page gets
    // a chance to build its object. Other pages are left until they are shown.
    CDsPage* current = doc->GetCurrentPage();
    if (current != nullptr && current->IsComplete() == 0)
        current->PreparePageObject();
}

// ---- outgoing announcements

void CDsRemoteView::FillPosition(CDsPduSyncV25& aPdu, const CDsDocument* aDoc, const CDsPage* aPage)
{
    // Writes the position in the form ApplyZoom understands. Mode 2 is sent as 0, mode 1 as 1, and
    // any other mode as a percentage, so a factor of 1.5 becomes 150.
    aPdu.SetAngle(static_cast<UINT>(aPage->GetRotation()));
    int zoom = aDoc->m_nFitMode == 2 ? 0 : aDoc->m_nFitMode == 1 ? 1 : static_cast<int>(aDoc->m_dZoom * 100);
    aPdu.SetZoomFactor(zoom);
    aPdu.SetHScrollBar(aDoc->m_nScrollX);
    aPdu.SetVScrollBar(aDoc->m_nScrollY);
}

void CDsRemoteView::AttachState(CDsPduSyncV25& aPdu, const CDsPage* aPage)
{
    // A page without a change state sends its unit with no extra data.
    if (aPage != nullptr && aPage->GetPageChangeState() != nullptr)
        aPdu.SetDependsDataInfo(aPage->GetPageChangeState(), kDsEngineStateLength, 1);
}

void CDsRemoteView::HandleNewDocument(CDsDocument* aDoc)
{
    KW_INFO_TRACE("CDsRemoteView::HandleNewDocument. pDoc = "
                  << static_cast<void*>(aDoc) << ", DocID = " << (aDoc != nullptr ? aDoc->GetDocID() : 0u)
                  << ", m_pSessionClient = " << static_cast<void*>(m_pSessionClient));
    if (m_pSessionClient == nullptr || aDoc == nullptr)
        return;
    // The title goes out as UTF-8 and is read by SetTitleFromUtf8 on the other side, which makes
    // it independent of each machine's local code page.
    CDsPduPDDocumentV25 unit(1, OwnNode(), aDoc->GetDocID(), aDoc->m_nDocParam, static_cast<int>(aDoc->GetType()),
                             CKwString(ToUtf8(aDoc->m_strTitle).c_str()));
    unit.SetPageTotalCount(aDoc->m_nPageTotal);
    const std::string bytes = Encode(unit);
    // Starting with a failure value means that not being ready and a refused send end in the same
    // place, the queue below.
    int rv = -1;
    if (m_pOwner->m_bReady == 1) {
        rv = SendTo(BroadcastDest(), bytes);
        if (rv != 0)
            KW_WARNING_TRACE("CDsRemoteView::HandleNewDocument. SendData Failed. dest_id = "
                             << BroadcastDest() << ", PDU Size  = " << bytes.size());
    }
    if (rv != 0) {
        CDsPendingSend pending;
        pending.m_nKind = 1;
        pending.m_nFile = BroadcastDest();
        pending.m_Bytes = bytes;
        m_PendingSends.push_back(std::move(pending));
    }
}

// Also runs with no session client, since OnDocNotify lets new pages through in that case. The
// blocks are then queued, and BroadcastPage sends nothing.
void CDsRemoteView::HandleNewPage(CDsPage* aPage)
{
    CDsDocument* doc = aPage != nullptr ? aPage->GetDocument() : nullptr;
    KW_INFO_TRACE("CDsRemoteView::HandleNewPage. pPage = "
                  << static_cast<void*>(aPage) << ", PageNo = " << (aPage != nullptr ? aPage->GetPageNo() : 0)
                  << ", m_pSessionClient = " << static_cast<void*>(m_pSessionClient));
    if (doc == nullptr)
        return;
    // Contents go first, so that a receiver who reacts to the page announcement by requesting its
    // blocks asks for something already handed to the session.
    UploadPageBlocks(aPage);
    BroadcastPage(aPage);
    // Page 1 of a new document is also what the presenter shows, so the others are brought to it.
    // The sync switch can turn this off.
    if (m_pOwner->IsPresenter() && aPage->GetPageNo() == 1 && m_pOwner->m_bSyncSwitch != 0) {
        CDsPduSyncV25 sync(2, doc->GetDocID(), 1, 1);
        FillPosition(sync, doc, aPage);
        AttachState(sync, aPage);
        Broadcast(sync);
    }
}

// Runs when another document comes to the front. Fetching missing content concerns every
// participant, while telling the others is for the presenter.
void CDsRemoteView::HandleChangeDocument(CDsDocument* aDoc)
{
    KW_INFO_TRACE("CDsRemoteView::HandleChangeDocument. DocID = " << (aDoc != nullptr ? aDoc->GetDocID() : 0u));
    if (aDoc == nullptr)
        return;
    CDsPage* current = aDoc->GetCurrentPage();
    // The owner moves the body of the page now shown to the front of what it shares.
    if (IsOwner(aDoc) && m_pOwner->GetMasterDoc() == aDoc && current != nullptr && m_pSessionClient != nullptr)
        m_pSessionClient->SetFirstShareData(aDoc->GetDocID(), current->GetBodyBlockID());
    if (current != nullptr)
        Handle_RequstBlockData(current);
    if (!m_pOwner->IsPresenter() || m_pSessionClient == nullptr)
        return;
    // The provider has to be asked for the state first. The same kind of switch unit is then sent
    // from OnGetCurrentPageInfo, under kind 1.
    if (aDoc->GetType() == kDsDocPresentation) {
        m_pOwner->GetPptProvider()->GetCurrentPageInfo(1);
        return;
    }
    // A page number of 0 tells receivers to keep their own current page.
    CDsPduPDDocumentV25 unit(4, OwnNode(), aDoc->GetDocID(), current != nullptr ? aDoc->GetCurrentPageNo() : 0);
    if (m_pOwner->m_bSyncSwitch != 0)
        Broadcast(unit);
}

void CDsRemoteView::HandleCloseDocument(CDsDocument* aDoc, CDsDocument* aNext)
{
    KW_INFO_TRACE("CDsRemoteView::HandleCloseDocument. DocID = " << (aDoc != nullptr ? aDoc->GetDocID() : 0u));
    if (m_pSessionClient == nullptr || aDoc == nullptr)
        return;
    // The shares are kept while the document is part of a sub-conference, where it is still in
    // use.
    if (!m_pOwner->IsInSubConference(aDoc->GetDocID()))
        m_pSessionClient->CancelAllShareData(aDoc->GetDocID());
    // The next document's id tells receivers what to show instead; 0 means there is none.
    // Handle_Pdu_Document passes it on with its close command.
    CDsPduPDDocumentV25 unit(3, OwnNode(), aDoc->GetDocID(), aNext != nullptr ? aNext->GetDocID() : 0);
    Broadcast(unit);
    // Follows the close, so the others leave the old document before they are given a position in
    // the next one.
    if (m_pOwner->IsPresenter() && aNext != nullptr && aNext->GetCurrentPage() != nullptr) {
        CDsPduSyncV25 sync(2, aNext->GetDocID(), static_cast<UINT>(aNext->GetCurrentPageNo()), 1);
        FillPosition(sync, aNext, aNext->GetCurrentPage());
        AttachState(sync, aNext->GetCurrentPage());
        Broadcast(sync);
    }
}

// Serves page changes made here as well as page switches received from others. Fetching the page
// is done in both cases, but only the presenter passes the change on.
void CDsRemoteView::HandleDocPageChange(CDsPage* aPage, const CDsDocCmd& aCmd)
{
    CDsDocument* doc = aPage != nullptr ? aPage->GetDocument() : nullptr;
    KW_INFO_TRACE("CDsRemoteView::HandleDocPageChange. nPageNO = " << (aPage != nullptr ? aPage->GetPageNo() : 0));
    if (doc == nullptr)
        return;
    CDsPage* current = doc->GetCurrentPage();
    if (IsOwner(doc) && current != nullptr && m_pSessionClient != nullptr)
        m_pSessionClient->SetFirstShareData(doc->GetDocID(), current->GetBodyBlockID());
    Handle_RequstBlockData(aPage);
    if (!m_pOwner->IsPresenter() || m_pSessionClient == nullptr)
        return;
    CDsPduPDPageV25 unit(4, static_cast<UINT>(aPage->GetPageNo()), 0, doc->GetDocID(), 0, 0, 0);
    unit.SetUserNodeID(OwnNode());
    // m_pObject counts as state bytes only when m_nParam gives a length. In the switch command
    // raised by Handle_Pdu_Page the same field holds a CDsPage.
    if (aCmd.m_pObject != nullptr && aCmd.m_nParam > 0)
        unit.SetDependsDataInfo(static_cast<const BYTE*>(aCmd.m_pObject), aCmd.m_nParam, 1);
    if (m_pOwner->m_bSyncSwitch != 0)
        Broadcast(unit);
}

// A new annotation belongs to the current page of the master document. The unit goes out in plain
// form with the object's bytes behind it, and only those bytes are encrypted, so receivers can
// read document, page and type without decrypting.
void CDsRemoteView::HandleAnnotation(CDsIDObject* aObject)
{
    KW_INFO_TRACE("CDsRemoteView::HandleAnnotation. pAnno = " << static_cast<void*>(aObject) << ", m_pSessionClient = "
                                                              << static_cast<void*>(m_pSessionClient));
    CDsDocument* doc = m_pOwner->GetMasterDoc();
    if (doc == nullptr || aObject == nullptr)
        return;
    CDsPage* page = doc->GetCurrentPage();
    if (page == nullptr) {
        KW_ERROR_TRACE("CDsRemoteView::HandleAnnotation. Current Page Is NULL. pDoc = " << static_cast<void*>(doc));
        return;
    }
    CDsPduAnnotation unit(aObject->GetObjType(), 1, static_cast<UINT>(page->GetPageNo()), doc->GetDocID(),
                          aObject->GetSerial(), OwnNode(), 0);
    CDsMemArchive body;
    aObject->SerializeToArchive(body);
    const std::vector<uint8_t>& plain = body.Written();
    DWORD encrypts = 0;
    if (m_pSessionClient != nullptr)
        m_pSessionClient->GetOpt(kOptConferenceEncrypts, &encrypts);
    if (encrypts != 0) {
        uint32_t length = 0;
        if (EncryptData(plain.data(), static_cast<uint32_t>(plain.size()), length) != 0) {
            KW_ERROR_TRACE("CDsRemoteView::HandleAnnotation. EncryptData Error");
            // If encryption fails, nothing is sent at all. Falling through would send the
            // annotation in plain form to an encrypted conference.
            return;
        }
        // Encode copies the crypt buffer into its own string, so the next encryption can reuse the
        // buffer.
        SendTo(BroadcastDest(), Encode(unit, m_pCryptBuffer.get(), length));
        return;
    }
    SendTo(BroadcastDest(), Encode(unit, plain.data(), static_cast<uint32_t>(plain.size())));
}

void CDsRemoteView::HandleDeleteAnnotation(const CDsAnnotationRemoved* aRemoved)
{
    KW_INFO_TRACE(
        "CDsRemoteView::HandleDeleteAnnotation. AnnoID  = " << (aRemoved != nullptr ? aRemoved->m_nSerial : 0u));
    CDsDocument* doc = m_pOwner->GetMasterDoc();
    if (doc == nullptr || aRemoved == nullptr)
        return;
    if (aRemoved->m_pPage == nullptr) {
        KW_ERROR_TRACE("CDsRemoteView::HandleAnnotation. Current Page Is NULL. pDoc = " << static_cast<void*>(doc));
        return;
    }
    // Type 0 is enough for a deletion, since receivers find the object by its serial. The page
    // comes from the removal record and not from the current page, which may have changed.
    CDsPduAnnotation unit(0, 2, static_cast<UINT>(aRemoved->m_pPage->GetPageNo()), doc->GetDocID(), aRemoved->m_nSerial,
                          OwnNode(), 0);
    Broadcast(unit);
}

// aFlag is only logged. aMineOnly chooses between action 3, which clears the sender's annotations,
// and 7, which clears them all.
void CDsRemoteView::HandleClearAnnotation(CDsPage* aPage, uint32_t aFlag, bool aMineOnly)
{
    KW_INFO_TRACE((aMineOnly ? "CDsRemoteView::HandleClearMyAnnotation. nFlag = "
                             : "CDsRemoteView::HandleClearAnnotation. nFlag = ")
                  << aFlag);
    if (aPage == nullptr)
        return;
    CDsDocument* doc = aPage->GetDocument();
    // Besides a null pointer this catches a document that is no longer the one registered under
    // its id, so no clearing is announced for something already removed.
    if (doc == nullptr || m_pOwner->m_DocMgr.FindDocument(doc->GetDocID()) != doc) {
        KW_ERROR_TRACE("CDsRemoteView::HandleClearAnnotation. Owner doc is null");
        return;
    }
    if (m_pSessionClient == nullptr)
        return;
    CDsPduAnnotation unit(0, aMineOnly ? 3 : 7, static_cast<UINT>(aPage->GetPageNo()), doc->GetDocID(), 0, OwnNode(),
                          1);
    Broadcast(unit);
}

void CDsRemoteView::Create_Pdu_SyncV25(CDsDocument* aDoc, uint32_t aParam)
{
    CDsPage* page = aDoc != nullptr ? aDoc->GetCurrentPage() : nullptr;
    if (page == nullptr)
        return;
    // The presenter publishes its position, and so does anyone who passes 2. Everybody else asks
    // the presenter instead, and the answer arrives in Handle_Pdu_SyncV25 as action 4 or 5.
    if (m_pOwner->IsPresenter() || aParam == 2) {
        if (aDoc->GetType() == kDsDocPresentation) {
            m_pOwner->GetPptProvider()->GetCurrentPageInfo(3);
            return;
        }
        CDsPduSyncV25 sync(5, aDoc->GetDocID(), static_cast<UINT>(aDoc->GetCurrentPageNo()), 2);
        FillPosition(sync, aDoc, page);
        sync.SetPageType(1);
        Broadcast(sync);
        return;
    }
    const uint32_t presenter = m_pOwner->QueryPresenter();
    if (presenter == 0)
        return;
    KW_INFO_TRACE(
        "Create_Pdu_SyncV25.pdu_action == " << 3 << ", m_pSessionClient = " << static_cast<void*>(m_pSessionClient));
    CDsPduSyncV25 request(3, aDoc->GetDocID(), static_cast<UINT>(aDoc->GetCurrentPageNo()), 3);
    // The request cannot be sent directly, as only the presenter's node id is known. It waits
    // until the session reports the matching user id.
    Park(presenter, Encode(request));
    KW_INFO_TRACE("Create_Pdu_SyncV25.pdu_action == SYNC_Request END");
}

void CDsRemoteView::OnGetCurrentPageInfo(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState, uint32_t aLength,
                                         uint32_t aKind)
{
    // Delivers the engine state that was asked for through GetCurrentPageInfo. Kind 1 comes from
    // HandleChangeDocument and becomes a document switch, subject to the sync switch. Kind 3 comes
    // from a sync request and is broadcast without that test. Other kinds are ignored.
    if (aKind == 1) {
        if (m_pOwner->m_DocMgr.FindDocument(aDocID) == nullptr)
            return;
        CDsPduPDDocumentV25 unit(4, OwnNode(), aDocID, aPageNo);
        unit.SetDependsDataInfo(aState, aLength, 1);
        if (m_pOwner->m_bSyncSwitch != 0) {
            KW_INFO_TRACE("PptTrace: CDsRemoteView::OnGetCurrentPageInfo. DocM_SwitchTo. dwID = " << aDocID);
            Broadcast(unit);
        }
    } else if (aKind == 3) {
        CDsPduSyncV25 sync(5, aDocID, aPageNo, 2);
        sync.SetDependsDataInfo(aState, aLength, 1);
        Broadcast(sync);
    }
}

void CDsRemoteView::SendSubConfTransfer(const std::vector<uint32_t>& aDocs, const std::string& aFirst, uint32_t aFirstA,
                                        uint32_t aFirstB, const std::string& aSecond, uint32_t aSecondA,
                                        uint32_t aSecondB)
{
    CDsPduSubConfTransferV25 unit;
    // Ids that match no open document are left out. The unit is sent even if none remain.
    for (uint32_t id : aDocs)
        if (m_pOwner->m_DocMgr.FindDocument(id) != nullptr)
            unit.m_DocumentIds.push_back(id);
    unit.m_strFirstText = CKwString(aFirst.c_str());
    // The four pair values are sent as 16 bits each, so callers must keep them at or below 65535.
    unit.m_wFirstPair1 = static_cast<WORD>(aFirstA);
    unit.m_wFirstPair2 = static_cast<WORD>(aFirstB);
    unit.m_strSecondText = CKwString(aSecond.c_str());
    unit.m_wSecondPair1 = static_cast<WORD>(aSecondA);
    unit.m_wSecondPair2 = static_cast<WORD>(aSecondB);
    Broadcast(unit);
}

// ---- commands of the documents

void CDsRemoteView::OnCmdMessage(CDsDocCmd& aCmd)
{
    // What m_pObject points to depends entirely on the command code, so each case must cast to the
    // type its sender stored. Codes not listed are ignored.
    CDsDocMgr& mgr = m_pOwner->m_DocMgr;
    switch (aCmd.m_nCode) {
    case CMD_DOC_NEW_DOC:
        HandleNewDocument(static_cast<CDsDocument*>(aCmd.m_pObject));
        break;
    case CMD_DOC_CLOSE:
        // For a close, m_nPageNo holds the id of the next document. If that lookup finds nothing,
        // the document is closed without a successor.
        if (CDsDocument* doc = mgr.FindDocument(aCmd.m_nDocID))
            HandleCloseDocument(doc, mgr.FindDocument(aCmd.m_nPageNo));
        break;
    case CMD_DOC_PAGE_CLEAR_ANNOTATION:
        HandleClearAnnotation(static_cast<CDsPage*>(aCmd.m_pObject), aCmd.m_nParam, false);
        break;
    case CMD_DOC_VIEW_SYNC:
        Create_Pdu_SyncV25(static_cast<CDsDocument*>(aCmd.m_pObject), aCmd.m_nParam);
        break;
    case CMD_DOC_PAGE_CLEAR_MYANNOTATION:
        HandleClearAnnotation(static_cast<CDsPage*>(aCmd.m_pObject), aCmd.m_nParam, true);
        break;
    case CMD_PDU_DOC_SWITCH: {
        auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
        // A page number of 0 means the switch named no page, so nothing is fetched.
        if (doc != nullptr && static_cast<int>(aCmd.m_nParam) > 0)
            if (CDsPage* page = doc->GetPage(static_cast<int>(aCmd.m_nParam)))
                Handle_RequstBlockData(page);
        break;
    }
    default:
        break;
    }
}

void CDsRemoteView::OnDocNotify(CDsDocCmd& aCmd)
{
    // A new page is let through without a client because its blocks can be queued for the next
    // enrolment. The other notifications have nothing to do without a session.
    if (m_pSessionClient == nullptr && aCmd.m_nCode != CMD_DOC_NEW_PAGE)
        return;
    CDsDocMgr& mgr = m_pOwner->m_DocMgr;
    switch (aCmd.m_nCode) {
    case CMD_DOC_NEW_PAGE:
        HandleNewPage(static_cast<CDsPage*>(aCmd.m_pObject));
        break;
    case CMD_DOC_CHANGE:
        HandleChangeDocument(static_cast<CDsDocument*>(aCmd.m_pObject));
        break;
    case CMD_DOC_PAGE_CHANGE:
        if (CDsDocument* doc = mgr.FindDocument(aCmd.m_nDocID))
            if (CDsPage* page = doc->GetPage(static_cast<int>(aCmd.m_nPageNo)))
                HandleDocPageChange(page, aCmd);
        break;
    case CMD_DOC_PAGE_ANNOTATION:
        HandleAnnotation(static_cast<CDsIDObject*>(aCmd.m_pObject));
        break;
    case CMD_DOC_PAGE_ANNOTATION_DELETE:
        HandleDeleteAnnotation(static_cast<const CDsAnnotationRemoved*>(aCmd.m_pObject));
        break;
    case CMD_PDU_DOC_PAGE_NEW: {
        auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
        // Each participant draws a whiteboard page locally, so there is nothing to fetch for it.
        if (page != nullptr && page->GetDocument() != nullptr && page->GetDocument()->GetType() != kDsDocWhiteboard)
            Handle_RequstBlockData(page);
        break;
    }
    case CMD_PDU_DOC_PAGE_SWITCHTO:
        HandleDocPageChange(static_cast<CDsPage*>(aCmd.m_pObject), aCmd);
        break;
    case CMD_PDU_VIEW_SYNCV25: {
        CDsPage* page = nullptr;
        if (CDsDocument* doc = mgr.FindDocument(aCmd.m_nDocID)) {
            // Handle_Pdu_SyncV25 stores state bytes in m_pObject for a presentation. Casting them
            // to a page would be wrong, so the page is found by its number instead.
            if (doc->GetType() != kDsDocPresentation)
                page = static_cast<CDsPage*>(aCmd.m_pObject);
            else
                page = doc->GetPage(static_cast<int>(aCmd.m_nPageNo));
        } else {
            page = static_cast<CDsPage*>(aCmd.m_pObject);
        }
        if (page == nullptr)
            break;
        // The shown page is requested before any prefetching, so its urgent request is first in
        // line.
        Handle_RequstBlockData(page);
        if (aCmd.m_nFlag == 4)
            PrefetchAll(page);
        break;
    }
    default:
        break;
    }
}

// ---- the sink

void CDsSessionSink::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID, const CQuenSID&)
{
    // The last argument of the session's callback is not passed on, as the view needs just the
    // result and the two ids.
    m_pView->OnEnrollConfirm(aResult, aUserID, aServerID);
}

void CDsSessionSink::OnDetach(int aReason)
{
    m_pView->OnDetach(aReason);
}

void CDsSessionSink::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster*)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnRosterUpdateIndication. dwNumber = " << aCount);
}

void CDsSessionSink::OnUpdateResource(WORD aCount, CUpdateResource*)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnUpdateResource. dwNumber = " << aCount);
}

void CDsSessionSink::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnChannelUpdate. dwNumber = " << aCount);
    // Channels are kept by the application and not by the view, and the broadcast destination used
    // for sending is read from there.
    m_pView->m_pOwner->OnChannelUpdate(aCount, aChannels);
}

void CDsSessionSink::OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD aNewStatus)
{
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnUserStatus. newStatus = " << aNewStatus);
}

void CDsSessionSink::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                                   const char* aData)
{
    // The sender's id goes along with the bytes, because ApplyDiscard decides by it and a position
    // request is answered to it.
    m_pView->TranslatePDU(aSrcID.GetBuffer(), reinterpret_cast<const uint8_t*>(aData), aLength);
}

void CDsSessionSink::OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aQueriedID)
{
    m_pView->OnQueryUserID(aNodeID, aQueriedID);
}

void CDsSessionSink::OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult)
{
    // Nothing but a trace. Blocks are marked as sent by the return value of SendShareData, not by
    // this confirmation.
    KW_INFO_TRACE("CDsRemoteView::CDsSessionSink::OnSendShareDataConfirm. dwFileHandle = "
                  << aFileHandle << ", dwBlockHandle = " << aBlockHandle << ", nResult = " << aResult);
}

void CDsSessionSink::OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData)
{
    // The session passes the length before the data, while the view expects the data first.
    m_pView->OnRetrieveShareDataConfirm(aFileHandle, aBlockHandle, reinterpret_cast<const uint8_t*>(aData), aLength);
}
