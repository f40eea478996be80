/*
 * Holds a page's records in memory and moves them to and from the page record format. Loading
 * reads the header, then the body in one block, and files each record as an effect or an object.
 * Saving writes the header, the effects and the objects in that order. A page can be saved to its
 * temp file, emptied with ClearAllObjects and loaded again, while its header stays and still
 * supplies the page number. The page owns its header, effects and objects, and the time line
 * player refers to them, so it is reset before the objects go.
 */
#include "engine/QDXPage.h"
#include "util/QDXUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwPlatformVirtualMemory.h"
#include "animation/QDXTimeLinePlayer.h"
#include "engine/QDXDocument.h"
#include "engine/QDXFileArchive.h"
#include "engine/QDXMemArchive.h"
#include "records/QDXEffect.h"
#include "records/QDXIDObject.h"
#include "records/QDXShape.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"

namespace {
constexpr BYTE kEffectType = 93;

// A page body of its own pages: a large block taken from and given back to the heap on every page switch would
// make the allocator merge all the small blocks the page's records just freed, which costs more than reading.
class CQDXPageBodyBuffer
{
public:
    // A size of 0 still allocates one byte, so null from Data means a failed allocation and not an
    // empty body. 65535 bytes come from the heap, 65536 from VirtualAlloc.
    explicit CQDXPageBodyBuffer(DWORD aSize)
    {
        if (aSize < kOwnPagesFrom) {
            m_pData = static_cast<BYTE*>(QDXAlloc(aSize == 0 ? 1 : aSize));
            return;
        }
        m_pData = static_cast<BYTE*>(VirtualAlloc(nullptr, aSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        m_bOwnPages = true;
    }
    ~CQDXPageBodyBuffer()
    {
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
        if (m_bOwnPages)
            VirtualFree(m_pData, 0, MEM_RELEASE);
        else
            QDXFree(m_pData);
    }
    CQDXPageBodyBuffer(const CQDXPageBodyBuffer&) = delete;
    CQDXPageBodyBuffer& operator=(const CQDXPageBodyBuffer&) = delete;
    BYTE* Data() const { return m_pData; }

private:
    static constexpr DWORD kOwnPagesFrom = 64 * 1024;
    BYTE* m_pData = nullptr;
    bool m_bOwnPages = false;
};

// Anything that is not a CQDXEffect sorts as index 0.
DWORD EffectIndex(CQDXIDObject* aEffect)
{
    auto* effect = dynamic_cast<CQDXEffect*>(aEffect);
    return effect != nullptr ? effect->GetIndex() : 0;
}
} // namespace

CQDXPage::CQDXPage(CQDXDocument* aDocument) : CQDXRecord(aDocument), m_pHeader(new CQDXPageHeader)
{
    m_head.kind = kQDXRecordPage;
    m_pHeader->m_pageExtent = QDXRect{0, 0, 12240, 15840};
    m_pPlayer = std::make_unique<CQDXTimeLinePlayer>(this);
}

CQDXPage::~CQDXPage()
{
    // The player goes first because it refers to groups among the records deleted below.
    m_pPlayer.reset();
    m_objects.DeleteAll();
    for (CQDXIDObject* effect : m_effects)
        delete effect;
    delete m_pHeader;
    // Only a file this page made: a name found taken stays as it was.
    if (m_szTempPath[0] != 0 && m_bTempCreated)
        QDXDeleteFile(m_szTempPath);
}

void CQDXPage::SetPageHeader(CQDXPageHeader* aHeader)
{
    if (aHeader == m_pHeader)
        return;
    delete m_pHeader;
    m_pHeader = aHeader;
    // The page's own copy of the transition wins over the one in the new header, so it outlives a
    // change of header.
    if (m_pHeader != nullptr)
        m_pHeader->m_transition = m_transition;
}

void CQDXPage::SetTransition(const QDXTransition& aTransition)
{
    m_transition = aTransition;
    if (m_pHeader != nullptr)
        m_pHeader->m_transition = aTransition;
}

QDXRect CQDXPage::GetPageRect() const
{
    return m_pHeader != nullptr ? m_pHeader->m_pageExtent : QDXRect{};
}

QDXRect CQDXPage::GetViewRect() const
{
    return m_pHeader != nullptr ? m_pHeader->m_viewExtent : QDXRect{};
}

int CQDXPage::GetWidth() const
{
    // Subtracted as double so that extents far apart cannot overflow before the result is brought
    // into int range.
    return m_pHeader != nullptr ? QDXSaturateInt(double(m_pHeader->m_pageExtent.right) - m_pHeader->m_pageExtent.left)
                                : 0;
}

int CQDXPage::GetHeight() const
{
    return m_pHeader != nullptr ? QDXSaturateInt(double(m_pHeader->m_pageExtent.bottom) - m_pHeader->m_pageExtent.top)
                                : 0;
}

void CQDXPage::SetPageSize(int16_t aWidth, int16_t aHeight)
{
    if (m_pHeader != nullptr)
        m_pHeader->m_pageExtent = QDXRect{0, 0, aWidth, aHeight};
}

void CQDXPage::SetViewSize(int16_t aWidth, int16_t aHeight)
{
    if (m_pHeader != nullptr)
        m_pHeader->m_viewExtent = QDXRect{0, 0, aWidth, aHeight};
}

void CQDXPage::SetTitle(const char16_t* aTitle)
{
    m_title = aTitle != nullptr ? std::u16string(aTitle) : std::u16string();
}

// Filing skips ids in use: serials wrap within their 18 bits, so a fresh one may meet an old object.
DWORD CQDXPage::FileObject(CQDXIDObject* aObject)
{
    WORD pageNo = GetPageNo();
    DWORD id = aObject->GenerateObjectId(pageNo, false);
    // The limit on tries ends the search even when no free id turns up; Put then replaces the
    // object filed under the last id tried.
    for (DWORD tries = 0; m_objects.Contains(id) && tries < kQDXSerialMask; ++tries)
        id = aObject->GenerateObjectId(pageNo, false);
    m_objects.Put(id, aObject);
    return id;
}

// Takes ownership of aObject. In mode 1 it may be deleted here in favour of an equal one, so the
// caller must go on with the returned id and not with the pointer.
DWORD CQDXPage::AddObject(CQDXIDObject* aObject, int aMode, int aFlag)
{
    (void)aFlag;
    if (aObject == nullptr)
        return 0;
    DWORD id = aObject->GetObjectId();
    // An object that already has an id keeps it and replaces whatever the page held under that id.
    if (id != 0) {
        m_objects.Put(id, aObject);
        return 0;
    }
    if (aMode == 1) {
        for (auto& entry : m_objects) {
            if (aObject->IsEqual(entry.second)) {
                delete aObject;
                return entry.first;
            }
        }
        return FileObject(aObject);
    }
    aObject->SetDocument(m_pDocument);
    return FileObject(aObject);
}

// Takes ownership: an effect equal to one in the list is deleted, so aEffect must not be used
// after the call without looking it up again.
DWORD CQDXPage::AddEffect(CQDXIDObject* aEffect)
{
    if (aEffect == nullptr)
        return 0;
    DWORD id = aEffect->GetObjectId();
    for (CQDXIDObject* effect : m_effects) {
        if (aEffect->IsEqual(effect)) {
            delete aEffect;
            return id;
        }
    }
    if (id == 0)
        id = aEffect->GenerateObjectId(GetPageNo(), false);
    // Ordered by index; equal indices keep their order of arrival.
    DWORD index = EffectIndex(aEffect);
    // Inserts before the first effect of a higher index: a new 3 joining 1, 3, 5 lands between 3
    // and 5.
    auto at = std::find_if(m_effects.begin(), m_effects.end(),
                           [index](CQDXIDObject* aOther) { return EffectIndex(aOther) > index; });
    m_effects.insert(at, aEffect);
    return id;
}

// Walks the objects in ascending id order, so of several shapes with the same importer word the
// one with the lowest id is returned.
CQDXShape* CQDXPage::FindShapeById(DWORD aKey)
{
    for (auto& entry : m_objects) {
        auto* shape = dynamic_cast<CQDXShape*>(entry.second);
        if (shape != nullptr && shape->GetImporterWord() == aKey)
            return shape;
    }
    return nullptr;
}

CQDXShape* CQDXPage::FindShapeByKey(int32_t aKey)
{
    for (auto& entry : m_objects) {
        auto* shape = dynamic_cast<CQDXShape*>(entry.second);
        if (shape != nullptr && shape->GetSourceIndex() == aKey)
            return shape;
    }
    return nullptr;
}

CQDXIDObject* CQDXPage::GetObjectByID(DWORD aId)
{
    if (aId == 0)
        return nullptr;
    // The id itself tells where its object lives: shared ids are looked up in the document, and
    // the others must carry this page's number as their table index. An id with table index 4
    // asked of page 3 gives null.
    if (QDXIsSharedObjectId(aId))
        return m_pDocument != nullptr ? m_pDocument->GetSharedObject(aId, WORD(QDXObjectIdTable(aId))) : nullptr;
    if (QDXObjectIdTable(aId) != GetPageNo()) {
        QDXTrace("CQDXPage::GetObjectByID.usTableIndex:%ld not equal Pageno:%ld.", long(QDXObjectIdTable(aId)),
                 long(GetPageNo()));
        return nullptr;
    }
    return m_objects.Find(aId);
}

bool CQDXPage::ClearAllObjects()
{
    QDXTrace("CQDXPage::ClearAllObjects.PAGENO:%ld", long(GetPageNo()));
    ClearTimeLine();
    // The player holds the groups about to go: it loads again on the next draw.
    m_pPlayer->Reset();
    m_pPlayer->SetLoaded(false);
    QDXTrace("CQDXPage::ClearAllObjects(). Size = %d", int(m_objects.size()));
    m_objects.DeleteAll();
    QDXTrace("CQDXPage::ClearAllObjects().Page No = %d, Drawing Objects Size = %d", int(GetPageNo()), 0);
    // Marks the content as gone; LoadFromTempPageFile sets the flag again. The temp file itself is
    // left alone.
    m_bInMemory = 0;
    return true;
}

// Looks for the pointer itself, so an effect that is not in the list is neither removed nor
// deleted.
void CQDXPage::RemoveEffect(CQDXIDObject* aEffect)
{
    auto at = std::find(m_effects.begin(), m_effects.end(), aEffect);
    if (at == m_effects.end())
        return;
    m_effects.erase(at);
    delete aEffect;
}

void CQDXPage::Draw(void* aContext)
{
    try {
        m_pPlayer->Draw(aContext);
    } catch (...) {
        // An exception from the player ends here and leaves the drawing incomplete; the caller is
        // not told.
        QDXTrace("CQDXPage::Draw.Exception");
    }
}

bool CQDXPage::ClearTimeLine()
{
    QDXTrace("CQDXPage::ClearTimeLine(). Effects Count = %d, Page No = %d", int(m_effects.size()), int(GetPageNo()));
    for (CQDXIDObject* effect : m_effects)
        delete effect;
    m_effects.clear();
    return true;
}

// Needs a page header. The count and body length are known only after the records are written, so
// the header is written twice, and both passes must take the same number of bytes or the second
// would run into the first record.
bool CQDXPage::SerializeToArchive(CQDXArchive& aArchive)
{
    CQDXMemArchive body;
    m_pHeader->SerializeToArchive(body);
    DWORD blockEnd = body.GetPosition();
    DWORD count = 0;
    for (CQDXIDObject* effect : m_effects) {
        effect->SerializeToArchive(body);
        ++count;
    }
    for (auto& entry : m_objects) {
        entry.second->SerializeToArchive(body);
        ++count;
    }
    DWORD end = body.GetPosition();
    m_pHeader->m_dwObjectCount = count;
    // Counts the records without the header block: a header ending at 200 and records ending at
    // 1200 give 1000.
    m_pHeader->m_dwBodyLength = end - blockEnd;
    body.Seek(0, 0);
    m_pHeader->SerializeToArchive(body);
    body.Seek(0, LONG(end));
    return aArchive.Write(body.GetBuffer(), body.GetLength()) == body.GetLength();
}

// Expects the archive just behind the record head. Records are added to those the page already
// holds; nothing is cleared first.
bool CQDXPage::SerializeFromArchive(CQDXArchive& aArchive)
{
    QDXTrace("CQDXPage::SerializeFromArchive");
    CQDXPageHeader* header = new CQDXPageHeader;
    // Read into a separate header, so the page keeps its old one when this fails.
    if (!header->SerializeFromArchive(aArchive)) {
        delete header;
        QDXTrace("CQDXPage::SerializeFromArchive.data error");
        return false;
    }
    SetPageHeader(header);
    m_head.id = m_pHeader->m_wPageNo;
    QDXTrace("CQDXPage::SerializeFromArchive.pageno:%ld", long(m_pHeader->m_wPageNo));
    DWORD size = m_pHeader->m_dwBodyLength;
    // Compared with what the archive still holds before allocating, so a damaged length does not
    // lead to a huge request.
    if (!aArchive.CanRead(size, 1)) {
        QDXTrace("CQDXPage::SerializeFromArchive.read error , size : %ld , ReadByte:%ld", long(size),
                 long(aArchive.GetRemaining()));
        return false;
    }
    CQDXPageBodyBuffer buffer(size);
    BYTE* data = buffer.Data();
    if (data == nullptr) {
        QDXTrace("CQDXPage::SerializeFromArchive.alloc error , size : %ld", long(size));
        return false;
    }
    DWORD read = aArchive.Read(data, size);
    if (read != size) {
        QDXTrace("CQDXPage::SerializeFromArchive.read error , size : %ld , ReadByte:%ld", long(size), long(read));
        return false;
    }
    // A view that does not own the bytes; buffer frees them and must outlive it.
    CQDXMemArchive body(data, size, false);
    // Groups and text boxes find the records read before them on this page.
    CQDXPage* reading = nullptr;
    if (m_pDocument != nullptr) {
        // The previous reading page is remembered and put back after the loop, so every way out of
        // the loop has to reach that restore.
        reading = m_pDocument->GetReadingPage();
        m_pDocument->SetReadingPage(this);
    }
    for (DWORD i = 0; i < m_pHeader->m_dwObjectCount; ++i) {
        DWORD start = body.GetPosition();
        DWORD length = 0;
        CQDXIDObject* object = static_cast<CQDXIDObject*>(body.ReadObject(&length));
        // An unreadable record ends the loop, and the page keeps the records filed before it.
        if (object == nullptr) {
            QDXTrace("CQDXPage::SerializeFromArchive.data error");
            break;
        }
        object->SetDocument(m_pDocument);
        object->SerializeFromArchive(body);
        BYTE type = object->GetType();
        if (type == kEffectType)
            AddEffect(object);
        else if ((type >= 32 && type <= 39) || type == 48)
            AddObject(object, 1, 0);
        else
            AddObject(object, 2, 0);
        // The stored length decides where the next record starts, however much the object read. A
        // record at 100 of length 40 whose reader stops at 132 is followed by a seek to 140.
        if (body.GetPosition() != start + length)
            body.Seek(0, LONG(start + length));
    }
    if (m_pDocument != nullptr)
        m_pDocument->SetReadingPage(reading);
    QDXTrace("CQDXPage::SerializeFromArchive.End");
    return true;
}

// Only composes a name; the file is made by SaveToTempPageFile.
bool CQDXPage::GenerateTempPageFile()
{
    char folder[260];
    if (!QDXGetTempPath(folder, 2))
        return false;
    const char* path = m_pDocument != nullptr ? m_pDocument->GetPath() : "";
    const char* dot = std::strrchr(path, '.');
    // A dot counts as an extension only when no backslash follows it: "C:\a.b\file" gives none,
    // "C:\a\file.ppt" gives ".ppt".
    const char* ext = (dot != nullptr && std::strchr(dot, '\\') == nullptr) ? dot : "";
    int docId = m_pDocument != nullptr ? m_pDocument->GetDocumentId() : 0;
    int n = std::snprintf(m_szTempPath, sizeof(m_szTempPath), "%s%d_%08lu%s_%d_%lu.page", folder, docId,
                          static_cast<unsigned long>(GetTickCount()), ext, int(GetPageNo()),
                          static_cast<unsigned long>(QDXNextTempCounter()));
    // snprintf returns the length it wanted to write, so a result at or above the buffer size
    // means a cut name, which is dropped.
    if (n <= 0 || n >= int(sizeof(m_szTempPath))) {
        m_szTempPath[0] = 0;
        return false;
    }
    m_bTempCreated = false;
    return true;
}

void CQDXPage::SetTempPath(const char* aPath)
{
    std::snprintf(m_szTempPath, sizeof(m_szTempPath), "%s", aPath != nullptr ? aPath : "");
    // Until SetTempCreated or a successful open in SaveToTempPageFile, the destructor leaves the
    // named file alone.
    m_bTempCreated = false;
}

bool CQDXPage::SaveToTempPageFile()
{
    QDXPptZlibUtil::CreateQDXTempPath(2);
    CQDXFileArchive file;
    // The first write makes the file exclusively, so a name planted beforehand is never written through.
    if (m_szTempPath[0] == 0 || !file.OpenFile(m_szTempPath, m_bTempCreated ? CREATE_ALWAYS : CREATE_NEW)) {
        QDXTrace("CQDXPage::SaveToTempPageFile(). LoadAllData - Create temporary file error! %s , errorcode:%08x",
                 m_szTempPath, unsigned(GetLastError()));
        return false;
    }
    m_bTempCreated = true;
    m_head.kind = kQDXRecordPage;
    m_head.id = GetPageNo();
    file.WriteObjectHead(&m_head);
    SerializeToArchive(file);
    // The position after the body is the length of the whole record, head included, so the head is
    // written once to take its place and again with the length filled in.
    m_head.length = file.GetPosition();
    file.Seek(0, 0);
    file.WriteObjectHead(&m_head);
    bool ok = file.WritesComplete();
    file.CloseFile();
    if (ok)
        m_bOnLocalFile = 1;
    return ok;
}

bool CQDXPage::LoadFromTempPageFile()
{
    CQDXFileArchive file;
    if (!file.OpenFile(m_szTempPath, OPEN_EXISTING)) {
        // One more attempt after a second, in case the file cannot be opened just now; the calling
        // thread waits meanwhile.
        Sleep(1000);
        if (!file.OpenFile(m_szTempPath, OPEN_EXISTING)) {
            QDXTrace("CQDXPage::LoadFromTempPageFile(). Open temp File Error! %s , errorcode:%08x", m_szTempPath,
                     unsigned(GetLastError()));
            return false;
        }
    }
    // Steps over the record head that SaveToTempPageFile put first, since SerializeFromArchive
    // starts at the page header.
    file.Seek(0, 9);
    bool ok = SerializeFromArchive(file);
    file.CloseFile();
    m_bInMemory = 1;
    return ok;
}
