#pragma once
// A page document: header and end records, pages and annotation pages in the order added, share-object records,
// the document header and its path. Owned by the engine's document list; user-interface thread only.
#include <vector>

#include "engine/QDXDocBase.h"
#include "engine/QDXRecord.h"

class CQDXAnnotationPage;
class CQDXApp;
class CQDXDocumentHeader;
class CQDXIDObject;
class CQDXPage;
class CQDXShareObject;

constexpr int QDX_PAGE_STATUS_OUT = 0;
constexpr int QDX_PAGE_STATUS_EMPTY = 1;
constexpr int QDX_PAGE_STATUS_LOCAL = 2;
constexpr int QDX_PAGE_STATUS_MEMORY = 3;

// What one document's pages may hold in their temp files together, and one page: more is refused.
constexpr uint64_t kQDXMaxDocumentPageBytes = 1024ull * 1024 * 1024;
constexpr DWORD kQDXMaxPageBytes = 64u * 1024 * 1024;

class CQDXDocument : public CQDXDocBase
{
public:
    CQDXDocument();
    ~CQDXDocument() override;

    void HandleCmdMessage(CQDXCmdBase* aCmd) override;

    void SetEngine(CQDXApp* aEngine) { m_pEngine = aEngine; }
    CQDXApp* GetEngine() const { return m_pEngine; }
    int GetDocumentId();

    bool AddRecord(CQDXRecord* aRecord);
    CQDXRecord* FindPageRecord(int aPageNo, BYTE aKind);
    CQDXPage* GetNextPageRecord(int aN);
    int GetPageCount();
    int GetPageStatus(int aPageNo);
    CQDXPage* NewPage(int aPageNo);
    bool FinishPage(int aPageNo);
    DWORD AddObject(CQDXIDObject* aObject, int aMode, int aFlag, CQDXPage* aPage);
    void SetCurrentPage(CQDXPage* aPage);
    void SetWorkingPage(CQDXPage* aPage);
    void SetLoadingPage(CQDXPage* aPage);
    // The page whose body is being read (records refer to records read before them), else the loading page, else
    // the current one.
    CQDXPage* GetReadingPage() const;
    void SetReadingPage(CQDXPage* aPage) { m_pReadingPage = aPage; }
    // Where records resolve the ids they refer to: the current page, else the reading page.
    CQDXPage* GetLookupPage() const { return m_pCurrentPage != nullptr ? m_pCurrentPage : GetReadingPage(); }
    bool ChangeToPage(int aPageNo);
    void NextPage();
    void PreviousPage();

    CQDXShareObject* FindShareObject(WORD aTableIndex);
    CQDXIDObject* GetSharedObject(DWORD aId, WORD aTableIndex);
    bool AddSharedObject(CQDXIDObject* aObject);
    DWORD GetShareObjectRef(DWORD aId)
    {
        (void)aId;
        return 0;
    }
    void SetShareObjectRef(DWORD aId, DWORD aValue) { (void)aId, (void)aValue; }

    const char* GetPath() const { return m_szPath; }
    void SetPath(const char* aPath);
    // A document made from units has a name only: saving it needs a path given by the user.
    void SetNoSavePath(bool aNone) { m_bNoSavePath = aNone; }
    bool HasSavePath() const { return !m_bNoSavePath && m_szPath[0] != 0; }
    CQDXPage* GetCurrentPage() const { return m_pCurrentPage; }
    CQDXPage* GetWorkingPage() const { return m_pWorkingPage; }
    CQDXAnnotationPage* GetCurrentAnnotationPage() const { return m_pCurrentAnnotation; }
    CQDXDocumentHeader* GetDocumentHeader() const { return m_pHeader; }
    const std::vector<CQDXRecord*>& GetRecords() const { return m_records; }
    const std::vector<CQDXShareObject*>& GetShareObjects() const { return m_shareObjects; }

    // The temp files' bytes so far, against kQDXMaxDocumentPageBytes.
    bool ReservePageBytes(uint64_t aBytes);

    // Writes the whole document to aPath through a temporary file beside it, which replaces the old file only
    // when everything was written.
    bool FileSaveAs(const char* aPath);
    bool LoadQDX(const char* aPath);
    bool SaveRecordToQDX(CQDXPage* aPage, CQDXArchive& aOut);

private:
    void SendPageRequest(int aPageNo);
    void DeleteRecords();

    CQDXApp* m_pEngine = nullptr;
    CQDXPage* m_pCurrentPage = nullptr;
    CQDXPage* m_pWorkingPage = nullptr;
    CQDXPage* m_pLoadingPage = nullptr;
    CQDXPage* m_pReadingPage = nullptr;
    CQDXAnnotationPage* m_pCurrentAnnotation = nullptr;
    CQDXAnnotationPage* m_pWorkingAnnotation = nullptr;
    CQDXRecord* m_pHeaderRecord;
    CQDXRecord* m_pEndRecord;
    std::vector<CQDXRecord*> m_records;
    std::vector<CQDXShareObject*> m_shareObjects;
    CQDXDocumentHeader* m_pHeader;
    char m_szPath[260] = {};
    bool m_bNoSavePath = false;
    uint64_t m_nPageBytes = 0;
};
