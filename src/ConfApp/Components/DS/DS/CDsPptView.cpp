#include "CDsPptView.h"

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsPptProvider.h"
#include "CDsRemoteView.h"
#include "DsCommands.h"
#include "KwLog.h"

void CDsPptView::OnCmdMessage(CDsDocCmd& aCmd)
{
    switch (aCmd.m_nCode) {
    case CMD_DOC_NEW_DOC:
        HandleDocStart(aCmd);
        break;
    case CMD_DOC_NEW_PAGE:
        HandleNewPage(aCmd);
        break;
    case CMD_DOC_END_DOC:
    case CMD_PDU_DOC_END:
        HandleDocClosed(aCmd);
        break;
    case CMD_DOC_CHANGE:
        HandleDocChange(aCmd);
        break;
    case CMD_DOC_PAGE_CHANGE:
        HandlePageSwitch(aCmd);
        break;
    case CMD_DOC_CLOSE:
    case CMD_PDU_DOC_CLOSE:
        HandleDocClose(aCmd);
        break;
    case CMD_PDU_DOC_NEW:
        HandlePduDocStart(aCmd);
        break;
    case CMD_PDU_DOC_SWITCH:
        HandlePduDocSwitch(aCmd);
        break;
    case CMD_PDU_DOC_PAGE_NEW:
    case CMD_PDU_DOC_PAGE_NEW_EX:
        HandlePduNewPage(aCmd);
        break;
    case CMD_PDU_DOC_PAGE_SWITCHTO:
        HandlePduPageSwitch(aCmd);
        break;
    case CMD_PDU_VIEW_SYNCV25:
        HandleViewSync(aCmd);
        break;
    default:
        break;
    }
}

void CDsPptView::OnDocNotify(CDsDocCmd& aCmd)
{
    OnCmdMessage(aCmd);
}

int CDsPptView::HandleDocStart(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleDocStart");
    auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
    return doc != nullptr ? m_pProvider->BeginImportData(doc->GetDocID(), aCmd.m_nParam, doc->GetFileName()) : -1;
}

int CDsPptView::HandlePduDocStart(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandlePduDocStart");
    auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
    return doc != nullptr ? m_pProvider->BeginImportData(doc->GetDocID(), aCmd.m_nParam, doc->GetFileName()) : -1;
}

int CDsPptView::HandleNewPage(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleNewPage");
    auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
    if (page == nullptr || page->GetDocument() == nullptr)
        return -1;
    const auto& data = page->GetPageData();
    return m_pProvider->ImportPageData(page->GetDocument()->GetDocID(), static_cast<uint32_t>(page->GetPageNo()),
                                       data.data(), static_cast<uint32_t>(data.size()));
}

int CDsPptView::HandleDocClosed(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleDocClosed");
    auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
    return m_pProvider->HandleEndDoc(doc != nullptr ? doc->GetDocID() : aCmd.m_nDocID);
}

int CDsPptView::HandleDocClose(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleDocClose");
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aCmd.m_nDocID);
    return doc != nullptr ? m_pProvider->HandleCloseDoc(doc->GetDocID()) : -1;
}

int CDsPptView::HandleDocChange(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleDocChange");
    auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
    if (doc == nullptr)
        return -1;
    m_pProvider->ActiveDocument(doc->GetDocID());
    CDsPage* current = doc->GetCurrentPage();
    if (current == nullptr)
        return m_pProvider->PageChange(doc->GetDocID(), 1, nullptr);
    return m_pProvider->PageChange(doc->GetDocID(), static_cast<uint32_t>(current->GetPageNo()),
                                   current->GetPageChangeState());
}

int CDsPptView::HandlePduDocSwitch(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandlePduDocSwitch");
    auto* doc = static_cast<CDsDocument*>(aCmd.m_pObject);
    if (doc == nullptr || doc->GetCurrentPage() == nullptr)
        return -1;
    m_pProvider->ActiveDocument(doc->GetDocID());
    const uint8_t* state =
        aCmd.m_nDataLength == kDsEngineStateSize ? static_cast<const uint8_t*>(aCmd.m_pData) : nullptr;
    return m_pProvider->PageChange(doc->GetDocID(), static_cast<uint32_t>(doc->GetCurrentPageNo()), state);
}

int CDsPptView::HandlePageSwitch(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandlePageSwitch");
    // The engine's own change comes back with flag 1.
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aCmd.m_nDocID);
    if (doc == nullptr || doc->GetPage(static_cast<int>(aCmd.m_nPageNo)) == nullptr || aCmd.m_nFlag == 1)
        return -1;
    return m_pProvider->PageChange(aCmd.m_nDocID, aCmd.m_nPageNo, nullptr);
}

int CDsPptView::HandlePduPageSwitch(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandlePageSwitch");
    auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
    if (page == nullptr || page->GetDocument() == nullptr)
        return -1;
    const uint8_t* state =
        aCmd.m_nDataLength == kDsEngineStateSize ? static_cast<const uint8_t*>(aCmd.m_pData) : nullptr;
    return m_pProvider->PageChange(page->GetDocument()->GetDocID(), static_cast<uint32_t>(page->GetPageNo()), state);
}

int CDsPptView::HandlePduNewPage(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandlePduNewPage");
    auto* page = static_cast<CDsPage*>(aCmd.m_pObject);
    // Later pages are fetched as they are shown.
    if (page == nullptr || page->GetDocument() == nullptr || !m_pProvider->HasEngine() || page->GetPageNo() != 1)
        return -1;
    m_pOwner->GetRemoteView()->Handle_RequstBlockData(page);
    return 0;
}

int CDsPptView::HandleViewSync(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("PptTrace: CDsPptView::HandleViewSync");
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aCmd.m_nDocID);
    if (doc == nullptr)
        return -1;
    m_pProvider->ActiveDocument(doc->GetDocID());
    const uint8_t* state = aCmd.m_nParam == kDsEngineStateSize ? static_cast<const uint8_t*>(aCmd.m_pObject) : nullptr;
    return m_pProvider->PageChange(doc->GetDocID(), aCmd.m_nPageNo, state);
}
