#pragma once
// A page view over a one-page document of an engine, in a panel window of its own, on a display of integral pixels
// per millimetre; and a second view of the document that keeps what it is told.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiMetafile.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "engine/QDXApp.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "engine/QDXViewBase.h"
#include "viewer/MasterFrame.h"
#include "viewer/QDXPageView.h"

// A view of the document that keeps what it is told: the other views of a step.
class CQDXRecordingView : public CQDXViewBase
{
public:
    void HandleCmdMessage(CQDXCmdBase* aCmd) override
    {
        m_codes.push_back(aCmd->code);
        if (aCmd->code == CMD_PAGE_CHANGE && aCmd->value >= int(sizeof(QDXPageChangeData)) && aCmd->object != nullptr)
            m_steps.push_back(*static_cast<const QDXPageChangeData*>(aCmd->object));
    }
    std::vector<int> m_codes;
    std::vector<QDXPageChangeData> m_steps;
};

inline void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A display of 1920 x 1080 pixels on 480 x 270 mm: 4 pixels per millimetre, so a page unit is 1/14 pixel at 100 %.
// The page is 5600 x 2800 units: 100 x 50 mm, 400 x 200 pixels at 100 %.
class CQDXTestViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCommonControls();
        RECT monitor{0, 0, 1920, 1080};
        KwPlatformSetMonitors(&monitor, 1);
        KwPlatformSetScreenMillimetres(480, 270);
        m_engine = std::make_unique<CQDXApp>(nullptr, 0);
        m_document = new CQDXDocument;
        ASSERT_TRUE(m_engine->GetDocList()->Add(7, m_document, "view.qdx"));
        m_document->SetEngine(m_engine.get());
        BuildPages();
        m_document->AttachView(&m_view);
        m_view.AttachDocument(m_document);
        m_document->AttachView(&m_other);
        m_view.SetEngine(m_engine.get());
        m_view.SetFrame(&m_frame);

        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QDXPageViewTestPanel";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, u"QDXPageViewTestPanel", u"ViewPanel", WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                            0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(m_view.SubclassWindow(m_window));
        m_view.Start();
        RECT client{};
        GetClientRect(m_window, &client);
        m_w = client.right, m_h = client.bottom;
        Pump();
    }
    // One blank page of 5600 x 2800 units, shown.
    virtual void BuildPages()
    {
        CQDXPage* page = m_document->NewPage(1);
        page->SetPageSize(5600, 2800);
        m_document->FinishPage(1);
        m_document->ChangeToPage(1);
    }
    void TearDown() override
    {
        if (m_window != nullptr)
            DestroyWindow(m_window);
        Pump();
        m_document->DetachView(&m_other);
        KwPlatformSetScreenMillimetres(-1, -1);
    }
    void Activate()
    {
        CQDXCmdBase active(CMD_DOC_ACTIVE, kQDXCmdCategory);
        active.docId = 7;
        m_view.HandleCmdMessage(&active);
    }
    // Zoom mode through the layout command, then the paint that draws the page.
    void Layout(int aMode)
    {
        CQDXCmdBase layout(CMD_VIEW_LAYOUT, kQDXCmdCategory);
        layout.value = aMode;
        m_view.Notify(&layout);
        UpdateWindow(m_window);
    }
    void SetCanControl(int aValue)
    {
        int32_t value = aValue;
        m_engine->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, ULONG_PTR(&value));
    }
    POINT Screen(int aX, int aY)
    {
        POINT p{aX, aY};
        ClientToScreen(m_window, &p);
        return p;
    }

    std::unique_ptr<CQDXApp> m_engine;
    CQDXDocument* m_document = nullptr;
    CQDXPageView m_view;
    CQDXRecordingView m_other;
    CMasterFrame m_frame{nullptr, -1};
    HWND m_window = nullptr;
    int m_w = 0, m_h = 0;
};
