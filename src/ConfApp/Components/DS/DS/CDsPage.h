#pragma once
// A page of a shared document: its body, the blocks it needs (owned by the document), its annotation objects
// (owned), size and rotation in twentieths of a millimetre, and the engine's page data. Complete once every block
// it lists has its data; only then is the drawn object built. User-interface thread.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "CDsIDObject.h"

class CDsApplication;
class CDsBlock;
class CDsDocument;

constexpr uint32_t kDsPointerWithLabel = 167;
// What a page description may announce, whoever sends it.
constexpr uint32_t kDsMaxPageBlocks = 65536;

class CDsPage
{
public:
    CDsPage(CDsDocument* aDocument, CDsApplication* aApplication);
    virtual ~CDsPage();
    CDsPage(const CDsPage&) = delete;
    CDsPage& operator=(const CDsPage&) = delete;

    void PushBlock(CDsIDObject* aBody, bool aOwned, int aActivate, int aTakeSize);
    CDsIDObject* GetPageBody() const { return m_pPageBody; }
    uint32_t GetPageBodyBlock() const;
    void SetPageBodyBlock(uint32_t aID) { m_nBodyBlockID = aID; }
    // The body's block as the description names it, also before the body is there.
    uint32_t GetBodyBlockID() const { return m_nBodyBlockID; }
    void SetPageNo(int aNumber) { m_nPageNo = aNumber; }
    int GetPageNo() const { return m_nPageNo; }
    void Draw(const CDsPaintContext& aContext);
    virtual int PreparePageObject();
    virtual int ReleasePageObject();
    CDsIDObject* GetPageObject() const { return m_pPageObject; }
    LONG GetPageWidth() const { return m_nRotation != 0 ? m_nShownWidth : m_nWidth; }
    LONG GetPageHeight() const { return m_nRotation != 0 ? m_nShownHeight : m_nHeight; }
    LONG GetWidth() const { return m_nWidth; }
    LONG GetHeight() const { return m_nHeight; }
    int GetRotation() const { return m_nRotation; }
    void SetRotation(int aDegrees);
    void AddBlock(CDsBlock* aBlock) { m_Blocks.push_back(aBlock); }
    const std::vector<CDsBlock*>& Blocks() const { return m_Blocks; }
    // 1 with a copy of the item's bytes (the caller's), 0 when no block with data holds the item within its data.
    int GetBlockItemData(uint32_t aBlockID, uint32_t aKey, std::vector<uint8_t>& aOut) const;
    void AddObject(CDsIDObject* aObject);
    size_t GetObjectCount() const { return m_Objects.size(); }
    const std::list<std::unique_ptr<CDsIDObject>>& Objects() const { return m_Objects; }
    int EraseObjectsAt(LONG aX, LONG aY);
    int RemoveMyPointers();
    int RemoveObjectsOf(uint32_t aOwner);
    int RemoveAllObjects();
    int RemoveObject(uint32_t aSerial);
    virtual int SerializeToArchive(CDsMemArchive& aArchive);
    // 0 for a description cut short or announcing more blocks or items than it holds.
    virtual int SerializeFromArchive(CDsMemArchive& aArchive);
    int IsComplete() const { return m_bComplete ? 1 : 0; }
    void SetServerFlags(uint32_t aFlags) { m_nServerFlags |= aFlags; }
    uint32_t GetServerFlags() const { return m_nServerFlags; }
    // The page keeps its own copy: the caller may free its buffer at once.
    void SetPageData(uint32_t aType, const uint8_t* aBytes, uint32_t aLength);
    uint32_t GetPageDataType() const { return m_nPageDataType; }
    const std::vector<uint8_t>& GetPageData() const { return m_PageData; }
    void SetPageDataBlock(uint32_t aID) { m_nPageDataBlockID = aID; }
    uint32_t GetPageDataBlock() const { return m_nPageDataBlockID; }
    // A word and a byte kept as the page's own 8 bytes; NULL frees them.
    void SetPageChangeState(const uint8_t* aState);
    const uint8_t* GetPageChangeState() const { return m_pChangeState.get(); }
    CDsDocument* GetDocument() const { return m_pDocument; }
    // Whether the body and the engine data were handed to the session's store.
    bool IsBodySent() const { return m_bBodySent; }
    void SetBodySent() { m_bBodySent = true; }
    bool IsPageDataSent() const { return m_bPageDataSent; }
    void SetPageDataSent() { m_bPageDataSent = true; }

private:
    void DropBodies();
    template <class Pred>
    int Remove(Pred aPred, bool aNotify);

    CDsDocument* m_pDocument;
    CDsApplication* m_pApplication;
    std::vector<CDsBlock*> m_Blocks;
    std::list<std::unique_ptr<CDsIDObject>> m_Objects;
    CDsIDObject* m_pPageBody = nullptr;
    bool m_bOwnsBody = false;
    int m_nPageNo = -1;
    bool m_bSizeFromBody = false;
    uint32_t m_nBodyBlockID = 0;
    LONG m_nShownWidth;
    LONG m_nShownHeight;
    int m_nRotation = 0;
    LONG m_nWidth;
    LONG m_nHeight;
    CDsIDObject* m_pPageObject = nullptr;
    bool m_bOwnsPageObject = false;
    bool m_bComplete = false;
    uint32_t m_nServerFlags = 0;
    uint32_t m_nPageDataType = 0;
    std::vector<uint8_t> m_PageData;
    uint32_t m_nPageDataBlockID = 0;
    bool m_bPageDataSent = false;
    bool m_bBodySent = false;
    std::unique_ptr<uint8_t[]> m_pChangeState;
};
