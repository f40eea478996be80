#pragma once
// The least of a shared document that its pages rely on: identifier, type, file name, the views it tells, the
// block table that owns the blocks its pages list, and its command handler.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDsBlock.h"
#include "CDsDocCmd.h"
#include "KwGdiTypes.h"

class CDsApplication;
class CDsPage;
class CDsViewBase;

constexpr uint32_t kDsDocWhiteboard = 5;
constexpr uint32_t kDsDocPresentation = 6;
constexpr uint32_t kDsDocOpen = 1;
constexpr uint32_t kDsDocClosedKept = 2;

class CDsDocument
{
public:
    CDsDocument(uint32_t aID, uint32_t aType, const std::string& aFileName);
    virtual ~CDsDocument();
    // Passed to every view for the codes routed so, else raised on each view in turn until one handles it.
    // The application is the last stop unless a view handled it.
    virtual void OnCommand(CDsDocCmd& aCmd);
    // The document's own part: build states, zoom codes.
    virtual void HandleCmdMessage(CDsDocCmd& aCmd);

    uint32_t GetDocID() const { return m_nDocID; }
    uint32_t GetType() const { return m_nType; }
    const std::string& GetFileName() const { return m_strFileName; }
    // ".ppt", ".pps" or ".pptx", in any letter case.
    bool IsPresentationName() const;
    void AddView(CDsViewBase* aView);
    // To the OnDocNotify of every view but aExcept (NULL: all).
    void SendToViews(CDsDocCmd& aCmd, CDsViewBase* aExcept = nullptr);
    CDsBlock* FindBlock(uint32_t aID) const;
    // The table owns it from now on.
    void AddBlock(std::unique_ptr<CDsBlock> aBlock);

    void SetDocID(uint32_t aID) { m_nDocID = aID; }
    void SetType(uint32_t aType) { m_nType = aType; }
    void SetFileName(const std::string& aName) { m_strFileName = aName; }
    void SetApplication(CDsApplication* aApplication) { m_pApplication = aApplication; }
    // A new page numbered after the last one; the document owns it.
    CDsPage* CreatePage();
    CDsPage* GetPage(int aNumber) const;
    size_t GetPageCount() const { return m_Pages.size(); }
    const std::vector<std::unique_ptr<CDsPage>>& Pages() const { return m_Pages; }
    CDsPage* GetCurrentPage() const { return GetPage(m_nCurrentPage); }
    int GetCurrentPageNo() const { return m_nCurrentPage; }
    void SetCurrentPage(int aNumber) { m_nCurrentPage = aNumber; }
    // The current page into the logical rectangle of aDc.
    void DrawPage(HDC aDc, const RECT& aRect);

    uint32_t m_nOwnerNode = 0;
    uint32_t m_bLocal = 1; // 0 for documents made from units
    uint32_t m_bReceived = 0;
    uint32_t m_bWhiteboard = 0;
    uint32_t m_nServerFlags = 0; // bit 0: the server holds it
    uint32_t m_nState = kDsDocOpen;
    uint32_t m_nBuildState = 0; // 1 while the printer import brings pages, 2 complete
    uint32_t m_nJobID = 0;
    int m_nNumber = 0; // of whiteboards and captures, in their names
    uint32_t m_bFile = 0; // made from a file, a whiteboard or a capture (not a printer import)
    // The page keys of this document: 1, 2, ...
    uint32_t NextSerial() { return ++m_nPageSerial; }
    uint32_t m_nDocParam = 0;
    uint32_t m_nPageTotal = 0;
    std::string m_strTitle; // local code page
    std::u16string m_wstrTitle;
    int m_nFitMode = 0; // 0: the scale below
    double m_dZoom = 1.0;
    uint32_t m_nScrollX = 0;
    uint32_t m_nScrollY = 0;

private:
    uint32_t m_nPageSerial = 0;
    uint32_t m_nDocID;
    uint32_t m_nType;
    std::string m_strFileName;
    CDsApplication* m_pApplication = nullptr;
    std::vector<CDsViewBase*> m_Views;
    std::map<uint32_t, std::unique_ptr<CDsBlock>> m_Blocks;
    std::vector<std::unique_ptr<CDsPage>> m_Pages;
    int m_nCurrentPage = 0;
};
