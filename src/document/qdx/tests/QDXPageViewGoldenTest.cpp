#include <gtest/gtest.h>

#include "KwGdiDraw.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "QDXTestView.h"
#include "animation/QDXAnimationClock.h"
#include "engine/QDXAnnotationPage.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"

namespace {

// Two pages, the second entering with a fast transition (1000 ms); page 1 carries one mark of each kind.
class QDXPageViewGoldenTest : public CQDXTestViewFixture
{
protected:
    void BuildPages() override
    {
        QDXSetRandomSeed(7);
        CQDXPage* one = m_document->NewPage(1);
        one->SetPageSize(5600, 2800);
        m_document->FinishPage(1);
        CQDXPage* two = m_document->NewPage(2);
        two->SetPageSize(5600, 2800);
        QDXTransition t{};
        t.code = 257, t.speed = 3;
        two->SetTransition(t);
        m_document->FinishPage(2);
        m_document->ChangeToPage(1);
        CQDXAnnotationPage* marks = m_document->GetCurrentAnnotationPage();
        auto two_point = [&](CQDXAnnotTwoPoint* aRecord, BYTE aArrows, int aX1, int aY1, int aX2, int aY2) {
            tagQDXAnnotTwoPoint d{};
            d.type = aRecord->GetType();
            d.arrows = aArrows;
            d.x1 = aX1, d.y1 = aY1, d.x2 = aX2, d.y2 = aY2, d.width = 28, d.red = 230;
            aRecord->SetData(&d);
            marks->AddObject(aRecord, false);
        };
        two_point(new CQDXAnnotLine, 2, 300, 300, 1500, 700);
        two_point(new CQDXAnnotRect, 0, 1700, 300, 2700, 1000);
        two_point(new CQDXAnnotEllipse, 0, 2900, 300, 3900, 1000);
        two_point(new CQDXAnnotCheckMark, 0, 4100, 300, 4700, 1000);
        two_point(new CQDXAnnotXCheckMark, 0, 4800, 300, 5400, 1000);
        auto* stroke = new CQDXAnnotHilight;
        tagQDXAnnotPointList h{};
        h.type = 70, h.width = 14, h.red = 255, h.green = 255, h.count = 3;
        stroke->SetData(&h);
        CQDXPointArray points;
        points.Add(300, 1800, false);
        points.Add(1500, 2100, false);
        points.Add(2600, 1700, false);
        stroke->SetPoints(points);
        marks->AddObject(stroke, false);
    }
    void TearDown() override
    {
        QDXSetRandomSeed(-1);
        CQDXTestViewFixture::TearDown();
    }
};

TEST_F(QDXPageViewGoldenTest, MarksAtTwoZooms)
{
    Activate();
    Layout(-1);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_window, "qdx-view-marks-fit"));
    Layout(200);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_window, "qdx-view-marks-200"));
}

TEST_F(QDXPageViewGoldenTest, PageChangePlaysTheTransitionOverTheSnapshot)
{
    CKwTestClockHeld clock;
    Activate();
    Layout(-1);
    CQDXCmdBase change(CMD_PAGE_CHANGE, kQDXCmdCategory);
    change.docId = 7;
    change.pageNo = 2;
    m_view.HandleCmdMessage(&change);
    ASSERT_NE(m_view.GetMemoryDC(), nullptr);
    UpdateWindow(m_window);
    CQDXTimeLinePlayer* player = m_document->GetCurrentPage()->GetTimeLinePlayer();
    ASSERT_TRUE(player->IsTransitionRunning());
    // The 30 ms timer drives the player: half way after 500 ms.
    KwPlatformClockAdvance(500);
    SendMessageW(m_window, WM_TIMER, kQDXPageViewTimer, 0);
    EXPECT_EQ(player->GetTransitionPercent(), 50);
    // The player composes from the view's snapshot of page 1 into the page rectangle it is drawn in.
    EXPECT_EQ(m_view.GetViewRect().right, m_w);
    EXPECT_EQ(m_view.GetInvalidRect().right, m_view.GetPageDrawRect().right);
    UpdateWindow(m_window);
    KwPlatformClockAdvance(560);
    SendMessageW(m_window, WM_TIMER, kQDXPageViewTimer, 0);
    EXPECT_FALSE(player->IsTransitionRunning());
    EXPECT_EQ(player->GetTransitionPercent(), 100);
}

} // namespace
