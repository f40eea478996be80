/*
 * Holds the pages, blocks and views of one document and routes its commands. OnCommand either
 * notifies the views or raises the command on them in turn, then lets HandleCmdMessage act, and
 * passes what is still unhandled to the application. Pages and blocks are owned here, while views
 * are plain pointers that must stay valid as long as commands can arrive.
 */
#include "CDsDocument.h"

#include <algorithm>
#include <strings.h>

#include "CDsApplication.h"
#include "CDsPage.h"
#include "CDsViewBase.h"
#include "DsCommands.h"
#include "KwLog.h"

CDsDocument::CDsDocument(uint32_t aID, uint32_t aType, const std::string& aFileName)
    : m_nDocID(aID), m_nType(aType), m_strFileName(aFileName)
{}

// Pages go first: they point at the blocks of the table.
CDsDocument::~CDsDocument()
{
    m_Pages.clear();
}

CDsPage* CDsDocument::CreatePage()
{
    auto page = std::make_unique<CDsPage>(this, m_pApplication);
    page->SetPageNo(static_cast<int>(m_Pages.size()) + 1);
    m_Pages.push_back(std::move(page));
    return m_Pages.back().get();
}

CDsPage* CDsDocument::GetPage(int aNumber) const
{
    // CreatePage counts from 1 and the current page number starts at 0, so no page is current
    // until SetCurrentPage is called.
    for (const auto& page : m_Pages)
        if (page->GetPageNo() == aNumber)
            return page.get();
    return nullptr;
}

void CDsDocument::OnCommand(CDsDocCmd& aCmd)
{
    const char* name = DsCommandName(aCmd.m_nCode);
    const std::string text = name != nullptr ? name : "";
    KW_INFO_TRACE("CDsDoc::OnCmdMessage. Enter. nCmd = " << text);
    // Notifications reach every view; the others are raised until one handles them, then the document acts.
    if (DsCommandRoute(aCmd.m_nCode) == kDsRouteDocNotify) {
        // A view that sets m_bHandled here does not keep the notification from the other views,
        // only from the application.
        SendToViews(aCmd);
    } else {
        // A handler must not add a view to this document, because growth of the vector would break
        // the running loop.
        for (CDsViewBase* view : m_Views) {
            view->OnCmdMessage(aCmd);
            if (aCmd.m_bHandled) {
                KW_INFO_TRACE("CDsDoc::OnCmdMessage. End nCmd = " << text);
                return;
            }
        }
        HandleCmdMessage(aCmd);
    }
    // The application is the last stop; it may delete this document (a close), so nothing of it is used after.
    CDsApplication* application = m_pApplication;
    // HandleCmdMessage does not set m_bHandled itself, so commands the document has acted on, such
    // as a zoom, normally go on to the application too.
    if (aCmd.m_bHandled == 0 && application != nullptr)
        application->OnCmdMessage(aCmd);
    KW_INFO_TRACE("CDsDoc::OnCmdMessage. End nCmd = " << text);
}

void CDsDocument::HandleCmdMessage(CDsDocCmd& aCmd)
{
    switch (aCmd.m_nCode) {
    case CMD_DOC_NEW_DOC:
        m_nBuildState = 1;
        break;
    case CMD_DOC_END_DOC:
        m_nBuildState = 2;
        break;
    case CMD_DOC_ZOOM: {
        // 101 fits the width, 102 the whole page, 103 to 112 are fixed factors; others change nothing.
        static const double kFactors[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0, 4.0};
        const uint32_t value = aCmd.m_nFlag;
        // The range check also guards the table index: 103 gives entry 0 (0.25), 106 entry 3 (1.0)
        // and 112 entry 9 (4.0). The two fit codes leave m_dZoom at its last factor.
        if (value < 101 || value > 112)
            break;
        if (value == 101) {
            m_nFitMode = 2;
        } else if (value == 102) {
            m_nFitMode = 1;
        } else {
            m_nFitMode = 0;
            m_dZoom = kFactors[value - 103];
        }
        // Sent after the fields are set, so that views reading them back see the new zoom.
        SendToViews(aCmd);
        break;
    }
    default:
        break;
    }
}

bool CDsDocument::IsPresentationName() const
{
    size_t dot = m_strFileName.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    const char* ext = m_strFileName.c_str() + dot;
    return strcasecmp(ext, ".ppt") == 0 || strcasecmp(ext, ".pps") == 0 || strcasecmp(ext, ".pptx") == 0;
}

void CDsDocument::AddView(CDsViewBase* aView)
{
    // A view listed twice would get each command twice.
    if (aView != nullptr && std::find(m_Views.begin(), m_Views.end(), aView) == m_Views.end())
        m_Views.push_back(aView);
}

void CDsDocument::SendToViews(CDsDocCmd& aCmd, CDsViewBase* aExcept)
{
    for (CDsViewBase* view : m_Views)
        if (view != aExcept)
            view->OnDocNotify(aCmd);
}

CDsBlock* CDsDocument::FindBlock(uint32_t aID) const
{
    auto it = m_Blocks.find(aID);
    return it != m_Blocks.end() ? it->second.get() : nullptr;
}

void CDsDocument::AddBlock(std::unique_ptr<CDsBlock> aBlock)
{
    if (aBlock) {
        uint32_t id = aBlock->GetID();
        // A block with an id already in the table replaces and destroys the earlier one, so no
        // page may still point at that.
        m_Blocks[id] = std::move(aBlock);
    }
}

void CDsDocument::DrawPage(HDC aDc, const RECT& aRect)
{
    CDsPage* page = GetCurrentPage();
    if (page == nullptr) {
        KW_ERROR_TRACE("CDsDoc::DrawPage, pPage = NULL, DocID: " << m_nDocID);
        return;
    }
    page->Draw(CDsPaintContext{aDc, 0, aRect});
}
