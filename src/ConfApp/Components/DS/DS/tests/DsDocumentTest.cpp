// The documents' command routing to their views, their own handling and the application as the last stop; the
// command names; the manager's look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsViewBase.h"
#include "DsCommands.h"

namespace {

// A view that records what reaches it and may stop a command.
struct CRoutingView : CDsViewBase
{
    std::vector<uint32_t> m_Raised;
    std::vector<uint32_t> m_Notified;
    bool m_bStop = false;
    void OnCmdMessage(CDsDocCmd& aCmd) override
    {
        m_Raised.push_back(aCmd.m_nCode);
        if (m_bStop)
            aCmd.m_bHandled = 1;
    }
    void OnDocNotify(CDsDocCmd& aCmd) override { m_Notified.push_back(aCmd.m_nCode); }
};

CDsDocCmd RoutedCommand(uint32_t aCode, CDsDocument* aDoc)
{
    CDsDocCmd cmd(aCode);
    cmd.m_nDocID = aDoc->GetDocID();
    cmd.m_pObject = aDoc;
    return cmd;
}

} // namespace

TEST(DsDocumentTest, CommandNamesAreTheTablesAndEmptyOutsideIt)
{
    EXPECT_EQ(GetCmdName(99), "");
    EXPECT_EQ(GetCmdName(127), "");
    EXPECT_EQ(GetCmdName(999), "");
    EXPECT_EQ(GetCmdName(100), "CMD_DOC_BASE");
    EXPECT_EQ(GetCmdName(126), "CMD_DOC_SUBCONF_TRANSTER");
    EXPECT_EQ(GetCmdName(1018), "CMD_PDU_VIEW_SYNCV25");
    EXPECT_EQ(GetCmdName(1019), "");
}

TEST(DsDocumentTest, AHandledListenerStopsTheWalkBeforeTheDocumentAndTheApplication)
{
    CDsApplication app;
    CDsDocument* doc = app.m_DocMgr.CreateDocument(7, 5, "");
    CRoutingView first, second;
    doc->AddView(&first);
    doc->AddView(&second);
    first.m_bStop = true;
    CDsDocCmd stopped = RoutedCommand(CMD_DOC_NEW_DOC, doc);
    doc->OnCommand(stopped);
    EXPECT_EQ(first.m_Raised, std::vector<uint32_t>{CMD_DOC_NEW_DOC});
    EXPECT_TRUE(second.m_Raised.empty());
    EXPECT_EQ(doc->m_nBuildState, 0u);
    // Not stopped: both views, then the document (build state 1), then the application.
    first.m_bStop = false;
    CDsDocCmd start = RoutedCommand(CMD_DOC_NEW_DOC, doc);
    doc->OnCommand(start);
    EXPECT_EQ(second.m_Raised, std::vector<uint32_t>{CMD_DOC_NEW_DOC});
    EXPECT_EQ(doc->m_nBuildState, 1u);
    CDsDocCmd end = RoutedCommand(CMD_DOC_END_DOC, doc);
    doc->OnCommand(end);
    EXPECT_EQ(doc->m_nBuildState, 2u);
}

TEST(DsDocumentTest, ZoomCodesSetTheFitModeOrTheFactorAndOthersNothing)
{
    struct Case
    {
        uint32_t m_Value;
        int m_Fit;
        double m_Zoom;
        size_t m_Notices;
    };
    const Case cases[] = {
        {100, 0, 1.5, 0},  {113, 0, 1.5, 0},  {101, 2, 1.5, 1}, {102, 1, 1.5, 1},  {103, 0, 0.25, 1},
        {104, 0, 0.5, 1},  {105, 0, 0.75, 1}, {106, 0, 1.0, 1}, {107, 0, 1.25, 1}, {108, 0, 1.5, 1},
        {109, 0, 1.75, 1}, {110, 0, 2.0, 1},  {111, 0, 3.0, 1}, {112, 0, 4.0, 1},
    };
    for (const Case& c : cases) {
        CDsApplication app;
        CDsDocument* doc = app.m_DocMgr.CreateDocument(3, 1, "a.emf");
        doc->m_nFitMode = 0;
        doc->m_dZoom = 1.5;
        CRoutingView view;
        doc->AddView(&view);
        CDsDocCmd zoom = RoutedCommand(CMD_DOC_ZOOM, doc);
        zoom.m_nFlag = c.m_Value;
        doc->OnCommand(zoom);
        EXPECT_EQ(doc->m_nFitMode, c.m_Fit) << c.m_Value;
        EXPECT_DOUBLE_EQ(doc->m_dZoom, c.m_Zoom) << c.m_Value;
        EXPECT_EQ(view.m_Notified.size(), c.m_Notices) << c.m_Value;
    }
}

TEST(DsDocumentTest, ACloseUnitRemovesTheDocumentAtTheApplication)
{
    CDsApplication app;
    CDsDocument* a = app.m_DocMgr.CreateDocument(11, 5, "");
    app.m_DocMgr.CreateDocument(12, 5, "");
    CDsDocCmd close = RoutedCommand(CMD_PDU_DOC_CLOSE, a);
    close.m_nPageNo = 12;
    a->OnCommand(close);
    ASSERT_EQ(app.m_DocMgr.GetCount(), 1u);
    EXPECT_EQ(app.m_DocMgr.FindDocument(11), nullptr);
    // A local close only marks it closed.
    CDsDocument* b = app.m_DocMgr.FindDocument(12);
    CDsDocCmd local = RoutedCommand(CMD_DOC_CLOSE, b);
    b->OnCommand(local);
    EXPECT_EQ(app.m_DocMgr.GetCount(), 1u);
    EXPECT_EQ(b->m_nState, 2u);
}

TEST(DsDocumentTest, PathsAreFoundIgnoringCaseAndNumbersFollowTheKind)
{
    CDsApplication app;
    app.m_DocMgr.CreateDocument(1, 1, "C:\\A.EMF");
    CDsDocument* capture = app.m_DocMgr.CreateDocument(2, 9, "");
    capture->m_nNumber = 2;
    EXPECT_NE(app.m_DocMgr.FindDocumentByPath("c:\\a.emf"), nullptr);
    EXPECT_EQ(app.m_DocMgr.FindDocumentByPath("c:\\b.emf"), nullptr);
    EXPECT_EQ(app.m_DocMgr.NextWhiteboardNumber(), 1);
    EXPECT_EQ(app.m_DocMgr.NextCaptureNumber(), 3);
    for (int n : {1, 3}) {
        CDsDocument* board = app.m_DocMgr.CreateDocument(10 + static_cast<uint32_t>(n), 5, "");
        board->m_nNumber = n;
    }
    EXPECT_EQ(app.m_DocMgr.NextWhiteboardNumber(), 4);
}
