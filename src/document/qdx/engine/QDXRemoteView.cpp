/*
 * Translates between document commands and encoded units in both directions. Outgoing, a command
 * becomes a unit that is encoded in memory and handed to the sink; some units are also fed back
 * into this engine. Incoming bytes are decoded by type and passed to a handler, which typically
 * finds the document and gives it a command naming this view as the source. Documents and pages
 * that arrive are created here first, within limits on document count and page bytes. A document's
 * unit must come before its pages, since a page for an unknown document is dropped.
 */
#include "engine/QDXRemoteView.h"

#include <cstdio>

#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXFileArchive.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "engine/QDXPdu.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"

namespace {
// Room for the folder, ".qdx" and the terminator in a 260-character path.
constexpr size_t kMaxBaseName = 120;
} // namespace

// Works in a fixed order: last path part, replacement of characters, removal of "..", cut,
// fallback. "x/a:b.ppt" becomes "a_b.ppt".
std::string QDXSanitiseDocumentName(const std::string& aName)
{
    size_t sep = aName.find_last_of("\\/");
    std::string base = sep == std::string::npos ? aName : aName.substr(sep + 1);
    std::string out;
    // Read as unsigned, since UTF-8 bytes from 0x80 up could be negative as plain char and would
    // then fall under the c < 0x20 test.
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            out += '_';
        else
            out += char(c);
    }
    // The search restarts from the front after each replacement, so dots that become neighbours
    // are caught too: "...." turns into "_.." and then "__". Each pass shortens the text by one,
    // so the loop ends.
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find(".."))
        out.replace(at, 2, "_");
    if (out.size() > kMaxBaseName) {
        // 120 bytes of name, 4 of ".qdx" and the terminator leave 135 of the 260 for the folder.
        // If a three-byte character starts at 119, the cut moves back from 120 to 119 and drops it
        // whole.
        size_t cut = kMaxBaseName;
        // Never through a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        QDXTrace("CQDXRemoteView::HandleNewDocPdu.name cut to %u bytes", unsigned(cut));
    }
    // A name that ends in a separator leaves nothing after the last path part, and "." would name
    // the folder itself.
    if (out.empty() || out == ".")
        out = "document";
    return out;
}

// Encodes once and uses the same bytes for the sink and, with aLoopBack, for this engine. The
// bytes belong to the local archive, so a sink that needs them after its call returns must copy
// them.
void CQDXRemoteView::SendUnit(CQDXPduBase& aUnit, bool aLoopBack)
{
    CQDXMemArchive archive;
    aUnit.Encode(archive);
    if (m_pSink != nullptr)
        m_pSink->OnPduProcess(0, int(archive.GetLength()), archive.GetBuffer());
    // Feeding the unit back runs the same handler as a peer's unit would. It happens even without
    // a sink, but only while the engine may control.
    if (aLoopBack && m_pEngine != nullptr && m_pEngine->GetCanControl())
        ProcessUnit(0, int(archive.GetLength()), archive.GetBuffer());
}

// The command code decides what the untyped object pointer is: a document, a page or raw bytes.
// The casts cannot check this, so a sender must pair code and object correctly. Codes without a
// case send nothing.
void CQDXRemoteView::HandleCmdMessage(CQDXCmdBase* aCmd)
{
    if (aCmd == nullptr)
        return;
    switch (aCmd->code) {
    case CMD_DOC_NEW: {
        CQDXDocument* document = static_cast<CQDXDocument*>(aCmd->object);
        if (m_pSink == nullptr || document == nullptr)
            return;
        CQDXPduNewDoc unit(DWORD(aCmd->docId), document->GetPath(), WORD(document->GetPageCount()));
        // Not looped back: the document already exists here, as does the page in the next case.
        SendUnit(unit, false);
        break;
    }
    case CMD_PAGE_NEW: {
        CQDXPage* page = static_cast<CQDXPage*>(aCmd->object);
        if (m_pSink == nullptr || page == nullptr)
            return;
        // The page is serialised in full to memory first, because the unit carries it as one
        // counted block of bytes.
        CQDXMemArchive data;
        page->SerializeToArchive(data);
        CQDXPduNewPage unit(DWORD(aCmd->docId), page->GetPageNo());
        unit.SetData(data.GetBuffer(), data.GetLength());
        SendUnit(unit, false);
        break;
    }
    case CMD_DOC_END: {
        CQDXPduEndDoc unit(DWORD(aCmd->docId));
        SendUnit(unit, true);
        break;
    }
    case CMD_DOC_ACTIVE:
    case CMD_DOC_CLOSE: {
        CQDXPduTypeDocument unit(DWORD(aCmd->docId), aCmd->code == CMD_DOC_ACTIVE ? 1 : 3);
        SendUnit(unit, true);
        break;
    }
    case CMD_PAGE_CHANGE: {
        CQDXPduPageChange unit(DWORD(aCmd->docId), WORD(aCmd->pageNo));
        // Here the object is a plain buffer and value its length in bytes. Without both, the unit
        // goes out with an empty data part, which HandlePageChangePdu turns back into null and 0.
        if (aCmd->value > 0 && aCmd->object != nullptr)
            unit.SetData(aCmd->object, DWORD(aCmd->value));
        SendUnit(unit, true);
        break;
    }
    case CMD_PAGE_REQUEST: {
        CQDXPduPageRequest unit(DWORD(aCmd->docId), WORD(aCmd->pageNo));
        SendUnit(unit, false);
        break;
    }
    default:
        break;
    }
}

int CQDXRemoteView::ProcessUnit(int aFlag, int aLength, const void* aData)
{
    (void)aFlag;
    if (aData == nullptr)
        return -1;
    if (aLength <= 0)
        return 0;
    CQDXMemArchive archive(aData, DWORD(aLength), false);
    CQDXPduBase head;
    if (!head.Decode(archive)) {
        QDXTrace("CQDXRemoteView::ProcessUnit.unit of %d bytes dropped", aLength);
        return 0;
    }
    // The head was read only to choose the class; each unit's Decode reads it again, so it has to
    // start from the first byte.
    archive.Seek(0, 0);
    bool whole = true;
    switch (head.m_wType) {
    case QDX_PDU_NEWDOC: {
        CQDXPduNewDoc unit;
        // The assignment is intended: the handler runs only for a unit decoded to its end, and the
        // result is kept for the log line after the switch.
        if ((whole = unit.Decode(archive)))
            HandleNewDocPdu(unit);
        break;
    }
    case QDX_PDU_NEWPAGE: {
        CQDXPduNewPage unit;
        if ((whole = unit.Decode(archive)))
            HandleNewPagePdu(unit);
        break;
    }
    case QDX_PDU_ENDDOC: {
        CQDXPduEndDoc unit;
        if ((whole = unit.Decode(archive)))
            HandleEndDocPdu(unit);
        break;
    }
    case QDX_PDU_TYPEDOCUMENT: {
        CQDXPduTypeDocument unit;
        if ((whole = unit.Decode(archive)))
            HandleTypeDocumentPdu(unit);
        break;
    }
    case QDX_PDU_PAGECHANGE: {
        CQDXPduPageChange unit;
        if ((whole = unit.Decode(archive)))
            HandlePageChangePdu(unit);
        break;
    }
    case QDX_PDU_GETCURRENTPAGEINFO: {
        CQDXPduGetCurrentPageInfo unit;
        if ((whole = unit.Decode(archive)))
            HandleGetCurrentPageInfoPdu(unit);
        break;
    }
    // A type without a case leaves whole true, so it is ignored without a log line.
    default:
        break;
    }
    if (!whole)
        QDXTrace("CQDXRemoteView::ProcessUnit.unit type %u of %d bytes is not whole, dropped", unsigned(head.m_wType),
                 aLength);
    return 0;
}

void CQDXRemoteView::HandleNewDocPdu(CQDXPduNewDoc& aUnit)
{
    CQDXDocList* list = m_pEngine->GetDocList();
    // Id 0 is never accepted, and a repeated unit for a document already listed changes nothing.
    if (aUnit.m_dwDocId == 0 || list->Find(int(aUnit.m_dwDocId)) != nullptr)
        return;
    // A peer may not fill this node with documents.
    if (list->GetCount() >= kQDXMaxRemoteDocuments) {
        QDXTrace("CQDXRemoteView::HandleNewDocPdu.docid:%ld refused, %u documents held", long(aUnit.m_dwDocId),
                 unsigned(list->GetCount()));
        return;
    }
    QDXStampImportTemp();
    QDXPptZlibUtil::CreateQDXTempPath(2);
    // The peer's name becomes a base name under this user's own folder, and the document keeps no save path.
    char root[260];
    // Without a temp root the path is just the file name, with no folder in front.
    if (!QDXGetTempRoot(root, sizeof(root)))
        root[0] = 0;
    char path[260];
    std::snprintf(path, sizeof(path), "%s%s.qdx", root, QDXSanitiseDocumentName(aUnit.m_name).c_str());
    CQDXDocument* document = new CQDXDocument;
    // Until the list accepts the document it belongs to this method, so a refusal has to delete it
    // here.
    if (!list->Add(int(aUnit.m_dwDocId), document, path)) {
        delete document;
        return;
    }
    document->SetNoSavePath(true);
    document->SetEngine(m_pEngine);
    // The announced page count goes in before the engine and the document's own views hear of the
    // new document.
    document->GetDocumentHeader()->m_dwPageCount = aUnit.m_wPageCount;
    m_pEngine->AttachDocument(document);
    CQDXCmdBase cmd(CMD_DOC_NEW, kQDXCmdCategory);
    cmd.docId = int(aUnit.m_dwDocId);
    cmd.object = document;
    document->OnCmdMessageFromView(this, &cmd);
}

// Accepts a page only if its document is known, it has data, its status is still "out" and its
// bytes fit the document's limit. The tests run in that order, so a repeated page is dropped
// before it is charged against the limit.
void CQDXRemoteView::HandleNewPagePdu(CQDXPduNewPage& aUnit)
{
    QDXTrace("CQDXRemoteView::HandleNewPagePdu.docid:%ld", long(aUnit.m_dwDocId));
    CQDXDocument* document = m_pEngine->FindDocument(int(aUnit.m_dwDocId));
    if (document == nullptr)
        return;
    if (aUnit.m_data.empty()) {
        QDXTrace("CQDXRemoteView::HandleNewPagePdu.docid:%ld,page length is zero.", long(aUnit.m_dwDocId));
        return;
    }
    if (document->GetPageStatus(aUnit.m_wPageNo) != QDX_PAGE_STATUS_OUT) {
        QDXTrace("CQDXRemoteView::HandleNewPagePdu.docid:%ld,pageno : %ld, page status not QDX_PAGE_STATUS_OUT ",
                 long(aUnit.m_dwDocId), long(aUnit.m_wPageNo));
        return;
    }
    if (!document->ReservePageBytes(aUnit.m_data.size())) {
        QDXTrace("CQDXRemoteView::HandleNewPagePdu.docid:%ld,pageno : %ld, refused: %u bytes over the limit",
                 long(aUnit.m_dwDocId), long(aUnit.m_wPageNo), unsigned(aUnit.m_data.size()));
        return;
    }
    char folder[260];
    char dataPath[320] = {};
    if (QDXGetTempPath(folder, 2)) {
        // Document id, page number, tick count and a running counter together keep the names of
        // two copies apart.
        std::snprintf(dataPath, sizeof(dataPath), "%sdoc%ld.page%d.%08x.%lu.data", folder, long(aUnit.m_dwDocId),
                      int(aUnit.m_wPageNo), unsigned(GetTickCount()), static_cast<unsigned long>(QDXNextTempCounter()));
        CQDXFileArchive copy;
        // CREATE_NEW fails if the file already exists. Clearing the path then keeps the deletion
        // at the end from removing a file that was not created here.
        if (copy.OpenFile(dataPath, CREATE_NEW))
            copy.Write(aUnit.m_data.data(), DWORD(aUnit.m_data.size()));
        else
            dataPath[0] = 0;
    }
    // The page is parsed from the unit's bytes in memory, not from the file copy.
    CQDXMemArchive data(aUnit.m_data.data(), DWORD(aUnit.m_data.size()), false);
    CQDXPage* page = document->NewPage(aUnit.m_wPageNo);
    if (page != nullptr) {
        QDXTrace("CQDXRemoteView::HandleNewPagePdu.SetWorkingPage.pageno:%ld.doc:%08lx", long(aUnit.m_wPageNo),
                 static_cast<unsigned long>(ULONG_PTR(document)));
        document->SetLoadingPage(page);
        page->SerializeFromArchive(data);
        // The page keeps the number the unit gave it, whatever its header claims.
        page->GetPageHeader()->m_wPageNo = aUnit.m_wPageNo;
        // Comes after the number is put right and before the command, so whoever receives
        // CMD_PAGE_NEW gets a page that is finished.
        document->FinishPage(aUnit.m_wPageNo);
        CQDXCmdBase cmd(CMD_PAGE_NEW, kQDXCmdCategory);
        cmd.docId = int(aUnit.m_dwDocId);
        cmd.pageNo = aUnit.m_wPageNo;
        cmd.object = page;
        document->OnCmdMessageFromView(this, &cmd);
    }
    if (dataPath[0] != 0)
        QDXDeleteFile(dataPath);
}

void CQDXRemoteView::HandleEndDocPdu(CQDXPduEndDoc& aUnit)
{
    m_pEngine->FindDocument(int(aUnit.m_dwDocId));
}

void CQDXRemoteView::HandleTypeDocumentPdu(CQDXPduTypeDocument& aUnit)
{
    CQDXDocument* document = m_pEngine->FindDocument(int(aUnit.m_dwDocId));
    // States 1 and 3 are the two that HandleCmdMessage sends for activating and closing; anything
    // else is dropped.
    if (document == nullptr || (aUnit.m_bState != 1 && aUnit.m_bState != 3))
        return;
    CQDXCmdBase cmd(aUnit.m_bState == 1 ? CMD_DOC_ACTIVE : CMD_DOC_CLOSE, kQDXCmdCategory);
    cmd.docId = int(aUnit.m_dwDocId);
    document->OnCmdMessageFromView(this, &cmd);
}

void CQDXRemoteView::HandlePageChangePdu(CQDXPduPageChange& aUnit)
{
    QDXTrace("CQDXRemoteView::HandlePageChangePdu.DOCID:%ld,PageNo:%ld", long(aUnit.m_dwDocId), long(aUnit.m_wPageNo));
    CQDXDocument* document = m_pEngine->FindDocument(int(aUnit.m_dwDocId));
    if (document == nullptr)
        return;
    CQDXCmdBase cmd(CMD_PAGE_CHANGE, kQDXCmdCategory);
    cmd.docId = int(aUnit.m_dwDocId);
    cmd.pageNo = aUnit.m_wPageNo;
    // Points into the unit, which ProcessUnit destroys after this call, so a receiver that keeps
    // the data must copy it.
    cmd.object = aUnit.m_data.empty() ? nullptr : aUnit.m_data.data();
    cmd.value = int(aUnit.m_data.size());
    document->OnCmdMessageFromView(this, &cmd);
}

void CQDXRemoteView::HandleGetCurrentPageInfoPdu(CQDXPduGetCurrentPageInfo& aUnit)
{
    QDXTrace("CQDXRemoteView::HandleGetCurrentPageInfoPdu");
    CQDXDocument* document = m_pEngine->GetCurrentDocument();
    if (document == nullptr) {
        QDXTrace("CQDXRemoteView::HandleGetCurrentPageInfoPdu.current doc is null");
        return;
    }
    CQDXPage* page = document->GetCurrentPage();
    if (page == nullptr) {
        QDXTrace("CQDXRemoteView::HandleGetCurrentPageInfoPdu.current page is null");
        return;
    }
    // Sent as a memory image with sizeof, so the layout of QDXPageChangeData is part of the unit's
    // form. The three trailing bytes are set to zero to give them a defined value.
    QDXPageChangeData data{page->m_dwStep, page->m_bNext, {0, 0, 0}};
    // The request's number, held in m_dwDocId, goes back as the parameter; the document id in the
    // answer is that of the current document.
    CQDXPduCurrentPageInfo unit(DWORD(document->GetDocumentId()), page->GetPageNo(), aUnit.m_dwDocId);
    unit.SetData(&data, sizeof(data));
    SendUnit(unit, false);
}
