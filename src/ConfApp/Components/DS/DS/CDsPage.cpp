/*
 * Builds, sizes, draws and serializes one page. A body arrives through PushBlock, and
 * PreparePageObject turns it into the drawn object once the listed blocks have data; for an IMF
 * body that is a separate object, for other owned bodies the body itself. Draw then paints the
 * page object with the annotations over it. Blocks are borrowed from the document, so it must
 * outlive their use here, while annotations are deleted with the page.
 */
#include "CDsPage.h"

#include <cstring>

#include "CDsApplication.h"
#include "CDsBlankPageObject.h"
#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsImfObject.h"
#include "CDsPictureObject.h"
#include "DsCommands.h"
#include "DsPrivilege.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiRegions.h"
#include "KwLog.h"

CDsPage::CDsPage(CDsDocument* aDocument, CDsApplication* aApplication)
    : m_pDocument(aDocument), m_pApplication(aApplication)
{
    // A presentation page starts in landscape: the two default measures change places.
    bool slides = aDocument != nullptr && aDocument->IsPresentationName();
    m_nWidth = slides ? kDsPageHeight : kDsPageWidth;
    m_nHeight = slides ? kDsPageWidth : kDsPageHeight;
    m_nShownWidth = m_nWidth;
    m_nShownHeight = m_nHeight;
}

CDsPage::~CDsPage()
{
    DropBodies();
}

void CDsPage::DropBodies()
{
    // Body and page object may be the same pointer, which must be deleted once. A separate page
    // object goes first, as it was built over the body's block.
    if (m_bOwnsPageObject && m_pPageObject != m_pPageBody)
        delete m_pPageObject;
    if (m_bOwnsBody)
        delete m_pPageBody;
    m_pPageObject = nullptr;
    m_pPageBody = nullptr;
    m_bOwnsPageObject = false;
    m_bOwnsBody = false;
}

void CDsPage::PushBlock(CDsIDObject* aBody, bool aOwned, int aActivate, int aTakeSize)
{
    DropBodies();
    m_pPageBody = aBody;
    m_bOwnsBody = aOwned;
    int owned = 0;
    // The block of an owned body takes the ID the page already holds, so SetPageBodyBlock or the
    // description has to come before the push.
    if (aOwned && aBody != nullptr)
        if (CDsBlock* block = aBody->GetBlock(&owned))
            block->SetID(m_nBodyBlockID);
    // With a block still lacking data the body is kept, but the size and the activation below are
    // skipped; a later PreparePageObject does not make up for them.
    if (PreparePageObject() == 0)
        return;
    // Happens for a borrowed body that is not IMF, for which no page object is made.
    if (m_pPageObject == nullptr) {
        KW_ERROR_TRACE("CDsPage::PushBlock. ");
        return;
    }
    m_bSizeFromBody = aTakeSize != 0;
    if (aTakeSize == 0)
        return;
    RECT r{0, 0, 0, 0};
    m_pPageObject->GetObjectRect(&r);
    m_nWidth = r.right - r.left;
    m_nHeight = r.bottom - r.top;
    if (m_pDocument != nullptr && m_pDocument->IsPresentationName()) {
        m_nShownWidth = m_nWidth;
        m_nShownHeight = m_nHeight;
    } else {
        // The shown size clips the unturned page too: it follows the body's size, as it does for a page read
        // from its description, so the sharer sees the page as the others do.
        SetRotation(m_nRotation);
    }
    // Sent last, so that a handler of the command finds the page object and the new size in place.
    if (m_pDocument != nullptr) {
        CDsDocCmd cmd(CMD_DOC_ACTIVE_PAGE);
        cmd.m_nDocID = m_pDocument->GetDocID();
        cmd.m_pObject = this;
        cmd.m_nFlag = static_cast<uint32_t>(aActivate);
        m_pDocument->OnCommand(cmd);
    }
}

uint32_t CDsPage::GetPageBodyBlock() const
{
    if (m_pPageBody == nullptr) {
        // A presentation page may lack a body, so that case is not logged.
        if (m_pDocument == nullptr || m_pDocument->GetType() != kDsDocPresentation)
            KW_ERROR_TRACE("CDsPage::GetPageBodyBlock. PageBody not exists");
        return 0;
    }
    int owned = 0;
    CDsBlock* block = m_pPageBody->GetBlock(&owned);
    return block != nullptr && owned ? block->GetID() : 0;
}

int CDsPage::PreparePageObject()
{
    // 0 also means that the page object already exists, not just that something is missing.
    if (m_pPageBody == nullptr || m_pPageObject != nullptr)
        return 0;
    // A null entry counts as missing data. A page that lists no blocks passes at once.
    for (CDsBlock* block : m_Blocks)
        if (block == nullptr || !block->HasData())
            return 0;
    m_bComplete = true;
    if (m_pPageBody->GetObjType() == kDsBodyImf) {
        auto* imf = new CDsImfObject;
        int owned = 0;
        imf->SetBlock(m_pPageBody->GetBlock(&owned), false);
        m_pPageObject = imf;
        m_bOwnsPageObject = true;
        if (m_pApplication != nullptr) {
            imf->SetEngine(&m_pApplication->m_ImfEngine);
            // The engine belongs to the application and is ready for one conversion per reset.
            // SetEngine got no page above, so this reset must stay ahead of Decode.
            m_pApplication->m_ImfEngine.ResetEngine(this);
        }
        imf->Decode();
    } else if (m_bOwnsBody) {
        m_pPageObject = m_pPageBody;
        m_bOwnsPageObject = false;
    }
    return 1;
}

int CDsPage::ReleasePageObject()
{
    // The body goes as well, so PreparePageObject returns 0 until another PushBlock.
    DropBodies();
    m_bSizeFromBody = false;
    return 1;
}

void CDsPage::SetRotation(int aDegrees)
{
    // A quarter turn swaps the shown sides: 4200 x 5940 is shown as 5940 x 4200. Any other angle
    // is stored but leaves the shown size as it was.
    m_nRotation = aDegrees;
    if (aDegrees == 0 || aDegrees == 180) {
        m_nShownWidth = m_nWidth;
        m_nShownHeight = m_nHeight;
    } else if (aDegrees == 90 || aDegrees == 270) {
        m_nShownWidth = m_nHeight;
        m_nShownHeight = m_nWidth;
    }
}

int CDsPage::GetBlockItemData(uint32_t aBlockID, uint32_t aKey, std::vector<uint8_t>& aOut) const
{
    for (const CDsBlock* block : m_Blocks) {
        if (block == nullptr || !block->HasData() || block->GetID() != aBlockID)
            continue;
        const CDsBlockItem* item = block->FindItem(aKey);
        // The sum is taken in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
        // bits and pass the test.
        if (item == nullptr || uint64_t(item->m_nOffset) + item->m_nLength > block->GetLength())
            return 0;
        aOut.assign(block->GetData() + item->m_nOffset, block->GetData() + item->m_nOffset + item->m_nLength);
        return 1;
    }
    return 0;
}

void CDsPage::AddObject(CDsIDObject* aObject)
{
    // The page takes ownership. The list order is also the drawing order, so later objects lie on
    // top.
    if (aObject != nullptr)
        m_Objects.emplace_back(aObject);
}

template <class Pred>
int CDsPage::Remove(Pred aPred, bool aNotify)
{
    for (auto it = m_Objects.begin(); it != m_Objects.end();) {
        if (!aPred(**it)) {
            ++it;
            continue;
        }
        // The serial is read before the erase destroys the object, since the command needs it
        // afterwards. Views must not remove objects of this page while handling the command, as
        // the loop still holds an iterator.
        uint32_t serial = (*it)->GetSerial();
        it = m_Objects.erase(it);
        if (aNotify && m_pDocument != nullptr) {
            CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION_DELETE);
            cmd.m_nDocID = m_pDocument->GetDocID();
            cmd.m_nParam = serial;
            cmd.m_pObject = this;
            m_pDocument->SendToViews(cmd);
        }
    }
    return 1;
}

int CDsPage::EraseObjectsAt(LONG aX, LONG aY)
{
    uint32_t me = m_pApplication != nullptr ? m_pApplication->m_nNodeID : 0;
    bool presenter = m_pApplication != nullptr && (m_pApplication->m_nRole & kDsRolePresenter) != 0;
    // Removes each object hit at the point, not just the topmost. A presenter may erase anyone's,
    // others just their own.
    return Remove(
        [&](CDsIDObject& aObject) { return aObject.HitTest(aX, aY) != 0 && (aObject.GetOwner() == me || presenter); },
        true);
}

int CDsPage::RemoveMyPointers()
{
    uint32_t me = m_pApplication != nullptr ? m_pApplication->m_nNodeID : 0;
    return Remove(
        [&](CDsIDObject& aObject) { return aObject.GetObjType() == kDsPointerWithLabel && aObject.GetOwner() == me; },
        true);
}

int CDsPage::RemoveObjectsOf(uint32_t aOwner)
{
    // Views are not told of this removal, nor of those by RemoveAllObjects and RemoveObject. The
    // result is 1 even when nothing matched.
    return Remove([&](CDsIDObject& aObject) { return aObject.GetOwner() == aOwner; }, false);
}

int CDsPage::RemoveAllObjects()
{
    m_Objects.clear();
    return 1;
}

int CDsPage::RemoveObject(uint32_t aSerial)
{
    return Remove([&](CDsIDObject& aObject) { return aObject.GetSerial() == aSerial; }, false);
}

void CDsPage::Draw(const CDsPaintContext& aContext)
{
    HDC dc = aContext.m_hDc;
    HBRUSH desk = m_pApplication != nullptr ? m_pApplication->m_hDeskBrush : nullptr;
    HBRUSH page = m_pApplication != nullptr ? m_pApplication->m_hPageBrush : nullptr;
    if (desk != nullptr)
        FillRect(dc, &aContext.m_rcPaint, desk);
    if (m_nRotation == 0) {
        // The device point (1,1) in logical units: with unmoved origins its y is one pixel's
        // height, by which the clip reaches below the page.
        POINT one{1, 1};
        DPtoLP(dc, &one, 1);
        // The clip stays for the rest of the page.
        IntersectClipRect(dc, 0, 0, m_nShownWidth, m_nShownHeight + one.y);
    }
    // The same rectangle is filled again; on an unturned page the clip above is what leaves the
    // desk visible around it.
    if (page != nullptr)
        FillRect(dc, &aContext.m_rcPaint, page);
    if (m_pPageObject != nullptr)
        m_pPageObject->Draw(aContext);
    else
        KW_ERROR_TRACE("CDsWbView::OnPaint, m_pDsPageObject = NULL");
    for (const auto& object : m_Objects)
        object->Draw(aContext);
}

int CDsPage::SerializeToArchive(CDsMemArchive& aArchive)
{
    // The order is the format SerializeFromArchive expects: five words, the block headers, then
    // the page data block's ID. Rotation and annotations are not written.
    aArchive.WriteU32(static_cast<uint32_t>(m_nPageNo));
    aArchive.WriteU32(m_nBodyBlockID);
    aArchive.WriteU32(static_cast<uint32_t>(m_nWidth));
    aArchive.WriteU32(static_cast<uint32_t>(m_nHeight));
    aArchive.WriteU32(static_cast<uint32_t>(m_Blocks.size()));
    for (const CDsBlock* block : m_Blocks)
        block->WriteHeader(aArchive);
    aArchive.WriteU32(m_nPageDataBlockID);
    KW_INFO_TRACE("CDsPage::SerializeToArchive. DocID = " << (m_pDocument != nullptr ? m_pDocument->GetDocID() : 0u)
                                                          << ", PageNo = " << m_nPageNo
                                                          << ", blocks = " << static_cast<unsigned>(m_Blocks.size()));
    return 1;
}

int CDsPage::SerializeFromArchive(CDsMemArchive& aArchive)
{
    // Page number, body block ID, width, height and block count. With 40 bytes left after them a
    // count of 3 is refused, because 40 / 16 is 2.
    uint32_t head[5];
    if (!aArchive.Read(head, sizeof(head)))
        return 0;
    // Each block header is at least 16 bytes: a count beyond what remains is not read at all.
    if (head[4] > kDsMaxPageBlocks || head[4] > aArchive.Remaining() / 16) {
        KW_ERROR_TRACE("CDsPage::SerializeFromArchive. block count " << head[4] << " beyond the description");
        return 0;
    }
    // Headers are collected locally and the members set after the last read, so a description cut
    // short leaves page and document unchanged.
    std::vector<std::unique_ptr<CDsBlock>> read;
    for (uint32_t i = 0; i < head[4]; ++i) {
        auto block = std::make_unique<CDsBlock>();
        if (!block->ReadHeader(aArchive))
            return 0;
        read.push_back(std::move(block));
    }
    uint32_t dataBlock = 0;
    if (!aArchive.ReadU32(dataBlock))
        return 0;
    m_nPageNo = static_cast<int>(head[0]);
    m_nBodyBlockID = head[1];
    // The description carries no rotation, so the shown size starts unturned and SetRotation has
    // to follow for a turned page.
    m_nWidth = m_nShownWidth = static_cast<LONG>(head[2]);
    m_nHeight = m_nShownHeight = static_cast<LONG>(head[3]);
    for (auto& block : read) {
        // One block shared by several pages is one object of the document.
        CDsBlock* held = m_pDocument != nullptr ? m_pDocument->FindBlock(block->GetID()) : nullptr;
        if (held == nullptr && m_pDocument != nullptr) {
            // The raw pointer is taken before the move empties the owner. If the document already
            // holds this ID, its block is used and the one just read is discarded.
            held = block.get();
            m_pDocument->AddBlock(std::move(block));
        }
        if (held != nullptr)
            m_Blocks.push_back(held);
    }
    m_nPageDataBlockID = dataBlock;
    KW_INFO_TRACE("CDsPage::SerializeFromArchive. DocID = " << (m_pDocument != nullptr ? m_pDocument->GetDocID() : 0u)
                                                            << ", PageNo = " << m_nPageNo << ", blocks = " << head[4]);
    return 1;
}

void CDsPage::SetPageData(uint32_t aType, const uint8_t* aBytes, uint32_t aLength)
{
    KW_INFO_TRACE("CDsPage::SetPageData, type: " << aType << ", cbData: " << aLength);
    m_nPageDataType = aType;
    if (aBytes != nullptr && aLength > 0)
        m_PageData.assign(aBytes, aBytes + aLength);
    else
        m_PageData.clear();
    // New data, even empty data, counts as not yet sent.
    m_bPageDataSent = false;
}

void CDsPage::SetPageChangeState(const uint8_t* aState)
{
    if (aState == nullptr) {
        m_pChangeState.reset();
        return;
    }
    // The buffer is zeroed once and then reused, so a pointer from GetPageChangeState stays valid
    // until a NULL state. Five bytes are copied, which the caller must supply; the last three stay
    // zero.
    if (!m_pChangeState)
        m_pChangeState.reset(new uint8_t[8]());
    std::memcpy(m_pChangeState.get(), aState, 5);
}
