/*
 * Holds a document's pages and annotation pages in m_records and its shared objects in separate
 * tables. A page is built as the working page: NewPage creates it, AddObject fills it, and
 * FinishPage files it and saves it to its temporary file. For viewing, ChangeToPage makes a filed
 * page current, reloading it from that file if needed, while the page being left gives up its
 * objects. Pages without a record are requested through the views. Commands the views leave
 * unhandled end in HandleCmdMessage, which passes them on to the engine.
 */
#include "engine/QDXDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/QDXAnnotationPage.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXPage.h"
#include "engine/QDXRemoteView.h"
#include "engine/QDXShareObject.h"
#include "records/QDXIDObject.h"
#include "util/QDXTrace.h"

CQDXDocument::CQDXDocument()
    : m_pHeaderRecord(new CQDXRecord(this)), m_pEndRecord(new CQDXRecord(this)), m_pHeader(new CQDXDocumentHeader(this))
{
    m_pHeaderRecord->m_head = QDXObjectHead{kQDXRecordHeader, m_pHeader->m_wBlockLength, 0};
    m_pEndRecord->m_head = QDXObjectHead{kQDXRecordEnd, 0, 0};
}

CQDXDocument::~CQDXDocument()
{
    DetachFromViews(this);
    DeleteRecords();
    if (m_pWorkingPage != nullptr && FindPageRecord(m_pWorkingPage->GetPageNo(), kQDXRecordPage) != m_pWorkingPage)
        delete m_pWorkingPage;
    if (m_pWorkingAnnotation != nullptr &&
        FindPageRecord(int(m_pWorkingAnnotation->GetId()), kQDXRecordAnnotation) != m_pWorkingAnnotation)
        delete m_pWorkingAnnotation;
    for (CQDXShareObject* share : m_shareObjects)
        delete share;
    delete m_pHeader;
    delete m_pHeaderRecord;
    delete m_pEndRecord;
}

void CQDXDocument::DeleteRecords()
{
    for (CQDXRecord* record : m_records)
        delete record;
    m_records.clear();
    // These pointers may refer to records just deleted, so they are cleared with them. The shared
    // object tables are left alone.
    m_pCurrentPage = nullptr;
    m_pLoadingPage = nullptr;
    m_pCurrentAnnotation = nullptr;
    m_nPageBytes = 0;
}

int CQDXDocument::GetDocumentId()
{
    if (m_pEngine == nullptr || m_pEngine->GetDocList() == nullptr)
        return 0;
    return m_pEngine->GetDocList()->FindId(this);
}

void CQDXDocument::SetPath(const char* aPath)
{
    const char* path = aPath != nullptr ? aPath : "";
    size_t n = std::strlen(path);
    if (n >= sizeof(m_szPath)) {
        // A longer name is cut where a character ends (never inside a UTF-8 sequence), and said once.
        static bool said = false;
        if (!said) {
            said = true;
            QDXTrace("CQDXDocument::SetPath.cut to %u bytes:%.64s", unsigned(sizeof(m_szPath) - 1), path);
        }
        n = sizeof(m_szPath) - 1;
        // path[n] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
        // back: if the limit fell on the last byte of "a" plus a three-byte character, n would go
        // from 3 to 1 and only "a" would be kept.
        while (n > 0 && (static_cast<unsigned char>(path[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(m_szPath, path, n);
    m_szPath[n] = 0;
}

// Charges aBytes to the document's page budget, checking the limit for one request and the limit
// for the running total. A refusal leaves the total as it was; DeleteRecords sets it back to zero.
bool CQDXDocument::ReservePageBytes(uint64_t aBytes)
{
    if (aBytes > kQDXMaxPageBytes || m_nPageBytes + aBytes > kQDXMaxDocumentPageBytes)
        return false;
    m_nPageBytes += aBytes;
    return true;
}

// On true the document owns the record; on false it stays with the caller, which has to dispose of
// it as FinishPage does.
bool CQDXDocument::AddRecord(CQDXRecord* aRecord)
{
    if (aRecord == nullptr)
        return false;
    BYTE kind = aRecord->GetKind();
    // Shared tables live in their own list, one for each table index.
    if (kind == kQDXRecordShare) {
        CQDXShareObject* share = static_cast<CQDXShareObject*>(aRecord);
        if (FindShareObject(share->GetTableIndex()) != nullptr)
            return false;
        m_shareObjects.push_back(share);
        return true;
    }
    if (kind != kQDXRecordPage && kind != kQDXRecordAnnotation)
        return false;
    // A page and its annotation page carry the same number, so uniqueness is tested on number and
    // kind together.
    if (FindPageRecord(int(aRecord->GetId()), kind) != nullptr)
        return false;
    m_records.push_back(aRecord);
    return true;
}

CQDXRecord* CQDXDocument::FindPageRecord(int aPageNo, BYTE aKind)
{
    for (CQDXRecord* record : m_records) {
        // Only the low 16 bits count, as page numbers are stored as words: 65537 would match page
        // 1.
        if (WORD(record->GetId()) == WORD(aPageNo) && record->GetKind() == aKind)
            return record;
    }
    return nullptr;
}

// A negative aN gives the first page record in stored order; otherwise the result is the page
// numbered aN + 1, so 2 finds page 3, or null if it has no record.
CQDXPage* CQDXDocument::GetNextPageRecord(int aN)
{
    for (CQDXRecord* record : m_records) {
        if (record->GetKind() != kQDXRecordPage)
            continue;
        if (aN < 0 || WORD(record->GetId()) == WORD(aN + 1))
            return static_cast<CQDXPage*>(record);
    }
    return nullptr;
}

int CQDXDocument::GetPageCount()
{
    // A count in the header wins, as it can include pages that have not arrived yet.
    if (m_pHeader->m_dwPageCount != 0)
        return int(m_pHeader->m_dwPageCount);
    int count = 0;
    int highest = 0;
    for (CQDXRecord* record : m_records) {
        if (record->GetKind() == kQDXRecordPage) {
            ++count;
            highest = std::max(highest, int(WORD(record->GetId())));
        }
    }
    // Without a header count the highest number covers gaps: with only pages 2 and 5 filed the
    // count is 2, the highest is 5, and the result is 5.
    return std::max(count, highest);
}

int CQDXDocument::GetPageStatus(int aPageNo)
{
    CQDXRecord* record = FindPageRecord(aPageNo, kQDXRecordPage);
    if (record == nullptr)
        return QDX_PAGE_STATUS_OUT;
    // Memory is tested first, so a page that is both loaded and on file reports as in memory. OUT
    // means there is no record at all; EMPTY means a record with neither flag set.
    if (record->m_bInMemory)
        return QDX_PAGE_STATUS_MEMORY;
    return record->m_bOnLocalFile ? QDX_PAGE_STATUS_LOCAL : QDX_PAGE_STATUS_EMPTY;
}

// Starts a new working page together with its annotation page, discarding unfinished ones that
// were never filed. The document keeps ownership of the page it returns.
CQDXPage* CQDXDocument::NewPage(int aPageNo)
{
    QDXTrace("CQDXDocument::NewPage.PAGENO:%ld", long(aPageNo));
    CQDXPage* page = new CQDXPage(this);
    // The number is kept twice, in the page header and in the record head that FindPageRecord
    // compares, and both must agree.
    page->GetPageHeader()->m_wPageNo = WORD(aPageNo);
    page->m_head.id = DWORD(WORD(aPageNo));
    page->GenerateTempPageFile();
    if (m_pWorkingAnnotation != nullptr &&
        FindPageRecord(int(m_pWorkingAnnotation->GetId()), kQDXRecordAnnotation) != m_pWorkingAnnotation)
        delete m_pWorkingAnnotation;
    m_pWorkingAnnotation = new CQDXAnnotationPage(this);
    m_pWorkingAnnotation->m_head.id = DWORD(WORD(aPageNo));
    if (m_pWorkingPage != nullptr && FindPageRecord(m_pWorkingPage->GetPageNo(), kQDXRecordPage) != m_pWorkingPage)
        delete m_pWorkingPage;
    // Cleared first because SetWorkingPage writes flags into the previous working page, which may
    // just have been deleted.
    m_pWorkingPage = nullptr;
    SetWorkingPage(page);
    return page;
}

// Files the working page under aPageNo, which replaces the number given to NewPage. If that number
// is already taken the page is deleted, so a pointer kept from NewPage must not be used after a
// false result.
bool CQDXDocument::FinishPage(int aPageNo)
{
    QDXTrace("CQDXDocument::FinishPage.PageNo:%ld", long(aPageNo));
    CQDXPage* page = m_pWorkingPage;
    if (page == nullptr)
        return false;
    page->GetPageHeader()->m_wPageNo = WORD(aPageNo);
    page->m_head.id = DWORD(WORD(aPageNo));
    if (!AddRecord(page)) {
        delete page;
        m_pWorkingPage = nullptr;
        return false;
    }
    if (m_pWorkingAnnotation != nullptr) {
        // The annotation page is either owned by m_records from here on or deleted, so the working
        // pointer is dropped in both cases.
        if (!AddRecord(m_pWorkingAnnotation))
            delete m_pWorkingAnnotation;
        m_pWorkingAnnotation = nullptr;
    }
    // Cleared directly, because SetWorkingPage(nullptr) would mark the page as being on file
    // before SaveToTempPageFile has run.
    m_pWorkingPage = nullptr;
    QDXTrace("CQDXDocument::FinishPage.SetWorkingPage.PageNo:%ld", long(aPageNo));
    page->m_bInMemory = 1;
    page->SaveToTempPageFile();
    // Dropping the pointer first keeps SetLoadingPage from switching off the in-memory flag just
    // set on this page; a different loading page does get its flags changed.
    if (m_pLoadingPage == page)
        m_pLoadingPage = nullptr;
    SetLoadingPage(nullptr);
    return true;
}

DWORD CQDXDocument::AddObject(CQDXIDObject* aObject, int aMode, int aFlag, CQDXPage* aPage)
{
    // An explicit page wins over the working page. With neither, nothing is added and 0 is
    // returned.
    CQDXPage* page = aPage != nullptr ? aPage : m_pWorkingPage;
    if (page == nullptr)
        return 0;
    return page->AddObject(aObject, aMode, aFlag);
}

// Makes aPage current and frees the objects of the page being left. Nothing is written here:
// coming back to that page relies on its temporary file. Passing the page that is already current
// changes nothing.
void CQDXDocument::SetCurrentPage(CQDXPage* aPage)
{
    if (aPage != m_pCurrentPage && m_pCurrentPage != nullptr) {
        m_pCurrentPage->m_bOnLocalFile = 1;
        m_pCurrentPage->m_bInMemory = 0;
        m_pCurrentPage->ClearAllObjects();
    }
    m_pCurrentPage = aPage;
}

// Unlike SetCurrentPage, this only changes the flags of the page being replaced and leaves its
// objects in place.
void CQDXDocument::SetWorkingPage(CQDXPage* aPage)
{
    if (aPage != m_pWorkingPage && m_pWorkingPage != nullptr) {
        m_pWorkingPage->m_bOnLocalFile = 1;
        m_pWorkingPage->m_bInMemory = 0;
    }
    m_pWorkingPage = aPage;
}

// The order of precedence is an explicitly set reading page, then the page being loaded, then the
// current one. This is how code running during LoadFromTempPageFile gets the page being filled
// rather than the one on view.
CQDXPage* CQDXDocument::GetReadingPage() const
{
    if (m_pReadingPage != nullptr)
        return m_pReadingPage;
    return m_pLoadingPage != nullptr ? m_pLoadingPage : m_pCurrentPage;
}

void CQDXDocument::SetLoadingPage(CQDXPage* aPage)
{
    if (aPage != m_pLoadingPage && m_pLoadingPage != nullptr) {
        m_pLoadingPage->m_bOnLocalFile = 1;
        m_pLoadingPage->m_bInMemory = 0;
    }
    m_pLoadingPage = aPage;
}

void CQDXDocument::SendPageRequest(int aPageNo)
{
    // The command lives on the stack, so a view must not keep its address after Notify returns.
    CQDXCmdBase cmd(CMD_PAGE_REQUEST, kQDXCmdCategory);
    cmd.docId = GetDocumentId();
    cmd.pageNo = aPageNo;
    NotifyViews(nullptr, &cmd);
}

// Returns false when the page has no record; it is then requested and the current page stays.
// Asking for the page already current returns true at once and keeps its animation step.
bool CQDXDocument::ChangeToPage(int aPageNo)
{
    QDXTrace("CQDXDocument::ChangeToPage(). %ld", long(aPageNo));
    if (m_pCurrentPage != nullptr && m_pCurrentPage->GetPageNo() == aPageNo)
        return true;
    CQDXPage* page = static_cast<CQDXPage*>(FindPageRecord(aPageNo, kQDXRecordPage));
    if (page == nullptr) {
        QDXTrace("CQDXDocument::ChangeToPage(). %ld.not imported", long(aPageNo));
        SendPageRequest(aPageNo);
        return false;
    }
    if (m_pCurrentPage != nullptr) {
        // The page being left goes back to before its first step, so it starts afresh when it is
        // shown again.
        m_pCurrentPage->m_dwStep = 0xFFFFFFFFu;
        m_pCurrentPage->m_bNext = 0;
    }
    if (page->m_bInMemory) {
        SetCurrentPage(page);
    } else if (page->m_bOnLocalFile) {
        // Leftover objects are removed before loading, so that the file's contents are not added
        // to them.
        page->ClearAllObjects();
        QDXTrace("CQDXDocument::ChangeToPage.SetWorkingPageForReading.PAGENO:%ld.doc:%08lx", long(aPageNo),
                 static_cast<unsigned long>(ULONG_PTR(this)));
        // Set before the load so that GetReadingPage can answer with this page while its file is
        // read.
        SetLoadingPage(page);
        page->LoadFromTempPageFile();
        // Cleared directly, since SetLoadingPage(nullptr) would mark the freshly loaded page as
        // not in memory.
        if (m_pLoadingPage == page)
            m_pLoadingPage = nullptr;
        SetCurrentPage(page);
    } else {
        QDXTrace("CQDXDocument::ChangeToPage.SetWorkingPageForReading.PAGENO:%ld.page not in memory and not in local",
                 long(aPageNo));
    }
    m_pCurrentAnnotation = static_cast<CQDXAnnotationPage*>(FindPageRecord(aPageNo, kQDXRecordAnnotation));
    // Neighbours without a record are requested ahead of time: on page 5 of 10 these are 4 and 6,
    // while page 1 has no previous page and the last page no next one.
    if (aPageNo > 1 && FindPageRecord(aPageNo - 1, kQDXRecordPage) == nullptr)
        SendPageRequest(aPageNo - 1);
    if (aPageNo < GetPageCount() && FindPageRecord(aPageNo + 1, kQDXRecordPage) == nullptr)
        SendPageRequest(aPageNo + 1);
    return true;
}

// Goes one page on, or to page 1 when none is current, and does nothing on the last page. The
// change itself is left to the remote view's command handling; without an engine or remote view an
// available page is not switched to.
void CQDXDocument::NextPage()
{
    QDXTrace("CQDXDocument::NextPage().");
    int target;
    if (m_pCurrentPage != nullptr) {
        QDXTrace("CQDXDocument::NextPage().pagecount:%ld,currentpage:%ld", long(GetPageCount()),
                 long(m_pCurrentPage->GetPageNo()));
        if (m_pCurrentPage->GetPageNo() == GetPageCount())
            return;
        target = m_pCurrentPage->GetPageNo() + 1;
    } else {
        QDXTrace("CQDXDocument::NextPage().currentpage is null");
        target = 1;
    }
    if (GetPageStatus(target) != QDX_PAGE_STATUS_OUT) {
        QDXTrace("CQDXDocument::NextPage().switchtopage:%ld", long(target));
        if (m_pEngine != nullptr && m_pEngine->GetRemoteView() != nullptr) {
            CQDXCmdBase cmd(CMD_PAGE_CHANGE, kQDXCmdCategory);
            cmd.docId = GetDocumentId();
            cmd.pageNo = target;
            m_pEngine->GetRemoteView()->HandleCmdMessage(&cmd);
        }
    } else {
        QDXTrace("CQDXDocument::NextPage().%ld not exists.", long(target));
        SendPageRequest(target);
    }
}

// Unlike NextPage, this changes the page itself and then tells the views, sending the step data
// along. With no current page it aims for page 1.
void CQDXDocument::PreviousPage()
{
    QDXTrace("CQDXDocument::PreviousPage().");
    if (m_pCurrentPage != nullptr && m_pCurrentPage->GetPageNo() == 1)
        return;
    int target = m_pCurrentPage != nullptr ? m_pCurrentPage->GetPageNo() - 1 : 1;
    if (GetPageStatus(target) == QDX_PAGE_STATUS_OUT) {
        QDXTrace("CQDXDocument::NextPage().%ld not exists.", long(target));
        SendPageRequest(target);
        return;
    }
    ChangeToPage(target);
    QDXPageChangeData data{};
    // Read after ChangeToPage, so the step and next flag are those of the page that is current by
    // then.
    data.step = m_pCurrentPage != nullptr ? m_pCurrentPage->m_dwStep : 0xFFFFFFFFu;
    data.next = m_pCurrentPage != nullptr ? m_pCurrentPage->m_bNext : 0;
    CQDXCmdBase cmd(CMD_PAGE_CHANGE, kQDXCmdCategory);
    cmd.docId = GetDocumentId();
    cmd.pageNo = target;
    cmd.object = &data;
    // The size travels in value, and HandleCmdMessage checks it before it reads the data.
    cmd.value = sizeof(data);
    NotifyViews(nullptr, &cmd);
}

void CQDXDocument::HandleCmdMessage(CQDXCmdBase* aCmd)
{
    QDXTrace("CQDXDocument::HandleCmdMessage");
    if (aCmd == nullptr)
        return;
    switch (aCmd->code) {
    case CMD_PAGE_CHANGE:
        QDXTrace("CQDXDocument::HandleCmdMessage.CMD_PAGE_CHANGE.pageno:%ld", long(aCmd->pageNo));
        ChangeToPage(aCmd->pageNo);
        // The step data is optional: NextPage sends none, and a block smaller than the 8-byte
        // structure is ignored.
        if (aCmd->value != 0 && aCmd->object != nullptr && aCmd->value >= int(sizeof(QDXPageChangeData))) {
            const QDXPageChangeData* data = static_cast<const QDXPageChangeData*>(aCmd->object);
            QDXTrace("CQDXDocument::HandleCmdMessage.CMD_PAGE_CHANGE.pageno:%ld,step:%ld", long(aCmd->pageNo),
                     long(int32_t(data->step)));
            if (m_pCurrentPage != nullptr) {
                // Applied after ChangeToPage, because the values belong to the page that has just
                // become current.
                m_pCurrentPage->m_dwStep = data->step;
                m_pCurrentPage->m_bNext = data->next;
            }
        }
        break;
    case CMD_ANNOT_ADD:
        // Without a current annotation page the document adds nothing, but the command still goes
        // on to the engine below.
        if (m_pCurrentAnnotation != nullptr && aCmd->object != nullptr)
            m_pCurrentAnnotation->AddObject(static_cast<CQDXIDObject*>(aCmd->object), false);
        break;
    case CMD_ANNOT_DELETE:
        // Deletion goes by object id, so the object passed in need not be the stored instance.
        if (m_pCurrentAnnotation != nullptr && aCmd->object != nullptr)
            m_pCurrentAnnotation->DeleteObject(static_cast<CQDXIDObject*>(aCmd->object)->GetObjectId());
        break;
    default:
        break;
    }
    // The engine is the last stop and sees any command, including codes not covered above, that
    // nobody has marked as handled.
    if (aCmd->handled == 0 && m_pEngine != nullptr)
        m_pEngine->OnCmdMessage(aCmd);
}

CQDXShareObject* CQDXDocument::FindShareObject(WORD aTableIndex)
{
    for (CQDXShareObject* share : m_shareObjects) {
        if (share->GetTableIndex() == aTableIndex)
            return share;
    }
    return nullptr;
}

// Looks up the table first and then the id within it; null means that either one is absent.
CQDXIDObject* CQDXDocument::GetSharedObject(DWORD aId, WORD aTableIndex)
{
    CQDXShareObject* share = FindShareObject(aTableIndex);
    return share != nullptr ? share->GetIDObject(aId) : nullptr;
}

bool CQDXDocument::AddSharedObject(CQDXIDObject* aObject)
{
    if (aObject == nullptr)
        return false;
    // The object's type serves as the table index, so objects of one type share one table.
    CQDXShareObject* share = FindShareObject(aObject->GetType());
    if (share == nullptr) {
        share = new CQDXShareObject(this);
        // The new table joins the list only once it has accepted its first object, so a refusal
        // leaves no empty table behind.
        if (!share->AddObject(aObject)) {
            delete share;
            return false;
        }
        m_shareObjects.push_back(share);
        return true;
    }
    return share->AddObject(aObject);
}
