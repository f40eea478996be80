/*
 * Joins a real annotation manager to a window and to a recording sink, so that tests can draw with
 * injected mouse input and check what came of it. An injected press goes to the area window, which
 * offers it to the manager; the manager answers through the sink methods of the host. Objects it
 * reports are kept in one list, which serves painting, finding, hit testing and removal. The host
 * releases them when they are removed or when it is destroyed itself.
 */
#pragma once
// The tests' host of an annotation manager: a top-level window at a known screen place with a drawing area child
// that forwards its messages to the manager, paints the objects it owns, and records every sink call as a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnnotationMgr.h"
#include "KwAtlWindow.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"
#include "KwPlatformTestPump.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

// Paints and erases by itself and offers its other messages to the manager. The manager and the
// paint callback are set after the window exists, so both may be missing while creation messages
// arrive.
class CAtnTestArea : public CWindowImpl<CAtnTestArea>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW)

    BOOL ProcessWindowMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT& aResult,
                              DWORD aMapId = 0) override
    {
        (void)aMapId;
        if (aMessage == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(aWindow, &paint);
            RECT client;
            ::GetClientRect(aWindow, &client);
            ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            if (m_pPaint) {
                m_pPaint(dc);
            }
            ::EndPaint(aWindow, &paint);
            aResult = 0;
            return TRUE;
        }
        if (aMessage == WM_ERASEBKGND) {
            // Claims the background as erased, because WM_PAINT fills the whole client area with
            // white anyway.
            aResult = 1;
            return TRUE;
        }
        if (m_pMgr != nullptr) {
            BOOL handled = FALSE;
            LRESULT result = m_pMgr->ProcessMessage(aWindow, aMessage, aWParam, aLParam, &handled, 0);
            // Results are kept for these three messages whether or not the manager handled them; a
            // right press going down leaves no entry.
            if (aMessage == WM_LBUTTONDOWN || aMessage == WM_RBUTTONUP || aMessage == WM_LBUTTONUP) {
                m_Results.push_back(result);
            }
            if (handled) {
                aResult = result;
                return TRUE;
            }
        }
        // Not handled, so the window base class passes the message on to the default procedure.
        return FALSE;
    }

    IAnnotationMgr* m_pMgr = nullptr;
    std::function<void(HDC)> m_pPaint;
    std::vector<LRESULT> m_Results;
};

class CAtnTestHost : public IAtnEventSink
{
public:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 80;
    static constexpr int kAreaX = 10;
    static constexpr int kAreaY = 10;

    CAtnTestHost(int aWidth = 320, int aHeight = 240)
        : m_pMgr(IAnnotationMgr::CreateAnnotationMgr(), IAnnotationMgr::DestroyAnnotationMgr)
    {
        // A popup without a border has its client area at the window's own corner, so the drawing
        // area starts at exactly 110,90 on the screen.
        m_hTop = CreateWindowExW(0, u"STATIC", u"host", WS_POPUP | WS_VISIBLE, kLeft, kTop, aWidth + 2 * kAreaX,
                                 aHeight + 2 * kAreaY, nullptr, nullptr, nullptr, nullptr);
        RECT rect{kAreaX, kAreaY, kAreaX + aWidth, kAreaY + aHeight};
        m_Area.Create(m_hTop, rect, u"area", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
        // Set only after Create, so the manager does not see the messages of the window's
        // creation.
        m_Area.m_pMgr = m_pMgr.get();
        m_Area.m_pPaint = [this](HDC aDC) { Paint(aDC); };
        m_pMgr->SetEventSink(this);
        m_pMgr->SetNodeID(0x10000);
        m_pMgr->SetUserNodeID(0x10000);
        Settle();
        // Forgets what the setting up recorded; a test starts with an empty list.
        m_Calls.clear();
    }
    // The order matters: the manager stops while its window and sink still live, the area lets go
    // of it before it is destroyed, and the window goes last, so that its closing messages do not
    // reach a dead manager.
    ~CAtnTestHost()
    {
        m_pMgr->Stop(0);
        m_Area.m_pMgr = nullptr;
        m_pMgr.reset();
        for (CAtnObjectBase* object : m_Objects) {
            object->ReleaseObject();
        }
        if (IsWindow(m_hTop)) {
            DestroyWindow(m_hTop);
        }
    }
    // The manager holds this host as its sink and the paint callback captures it, so a copy would
    // leave both pointing at the first one.
    CAtnTestHost(const CAtnTestHost&) = delete;
    CAtnTestHost& operator=(const CAtnTestHost&) = delete;

    IAnnotationMgr& Mgr() { return *m_pMgr; }
    HWND Top() const { return m_hTop; }
    HWND Area() const { return m_Area.m_hWnd; }
    std::vector<std::string>& Calls() { return m_Calls; }
    std::vector<CAtnObjectBase*>& Objects() { return m_Objects; }
    std::vector<LRESULT>& Results() { return m_Area.m_Results; }

    static void Settle() { KwPlatformSettle({}, 2000); }
    // Mouse input at a point of the drawing area.
    void Mouse(UINT aAction, int aX, int aY)
    {
        // The screen point is the area's origin plus the given one: 20,30 becomes 130,120.
        KwPlatformInjectMouse(aAction, kLeft + kAreaX + aX, kTop + kAreaY + aY);
        Settle();
    }
    void Drag(int aX1, int aY1, int aX2, int aY2)
    {
        Mouse(KW_MOUSE_MOVE, aX1, aY1);
        Mouse(KW_MOUSE_LEFT_DOWN, aX1, aY1);
        // A move to the middle comes first, so from 10,10 to 50,30 the manager sees 30,20 on the
        // way.
        Mouse(KW_MOUSE_MOVE, (aX1 + aX2) / 2, (aY1 + aY2) / 2);
        Mouse(KW_MOUSE_MOVE, aX2, aY2);
        Mouse(KW_MOUSE_LEFT_UP, aX2, aY2);
    }
    // The pixels of the drawing area as the screen shows them (0x00RRGGBB per pixel).
    std::vector<COLORREF> AreaPixels()
    {
        // One copy of the area, not a pixel at a time: each pixel read works out the window's clipping again.
        RECT client;
        GetClientRect(Area(), &client);
        HDC dc = GetDC(Area());
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        // Takes the bitmap out of the DC before it is read and deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(Area(), dc);
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(KwGdiCapture(bitmap, width, height, pixels));
        DeleteObject(bitmap);
        // Red is in the high byte here, unlike in RGB(): pure red reads 0xFF0000, not 0x0000FF.
        return std::vector<COLORREF>(pixels.begin(), pixels.end());
    }

    // In screen coordinates: the default area of 320 by 240 gives 110, 90, 430, 330.
    void GetDrawingRect(RECT& aRect) override
    {
        GetClientRect(Area(), &aRect);
        POINT corner{0, 0};
        ClientToScreen(Area(), &corner);
        OffsetRect(&aRect, corner.x, corner.y);
    }
    // The host's mapping of the area's DCs (none by default).
    void SetPrepareDC(std::function<void(HDC)> aPrepare) { m_Prepare = std::move(aPrepare); }
    void PrepareDC(HDC aDC) override
    {
        if (m_Prepare) {
            m_Prepare(aDC);
        }
    }
    // Smaller than the area: presses beyond it are outside the drawing.
    void SetDrawingSize(SIZE aSize) { m_Size = aSize; }
    SIZE GetDrawingSize() override
    {
        // A width of 0 means that no size was set, whatever the height, and the area's client size
        // is used.
        if (m_Size.cx != 0) {
            return m_Size;
        }
        RECT client;
        GetClientRect(Area(), &client);
        return SIZE{client.right, client.bottom};
    }
    void OnAtnObjectAdded(int, CAtnObjectBase* aObject) override
    {
        m_Calls.push_back("added " + std::to_string(aObject->GetObjectType()) + " id " +
                          std::to_string(aObject->GetObjectID()) + " user " + std::to_string(aObject->GetUserNodeID()));
        // From here on the host owns the object and has to release it.
        m_Objects.push_back(aObject);
    }
    void OnAtnCommand(int aCommand, DWORD* aData, void*) override
    {
        // 99 marks a null pointer, so it can be told from data that is 0.
        m_Calls.push_back("command " + std::to_string(aCommand) + " data " + std::to_string(aData ? *aData : 99));
    }
    CAtnObjectBase* FindAtnObject(int, DWORD aObjectId) override
    {
        m_Calls.push_back("find " + std::to_string(aObjectId));
        for (CAtnObjectBase* object : m_Objects) {
            if (object->GetObjectID() == aObjectId) {
                return object;
            }
        }
        return nullptr;
    }
    CAtnObjectBase* HitAtnObject(int, const void* aPoint) override
    {
        // The caller must pass at least three LONGs: x, y and a third word that is recorded but
        // plays no part in the search.
        const LONG* words = static_cast<const LONG*>(aPoint);
        m_Calls.push_back("hit " + std::to_string(words[0]) + "," + std::to_string(words[1]) + " " +
                          std::to_string(words[2]));
        // Searched from the newest back, as Paint draws the newest last and so on top.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) {
            if ((*it)->PickedObject(POINT{words[0], words[1]})) {
                return *it;
            }
        }
        return nullptr;
    }
    void RemoveAtnObject(int, DWORD aObjectId) override
    {
        m_Calls.push_back("remove " + std::to_string(aObjectId));
        auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
                                  [aObjectId](CAtnObjectBase* aObject) { return aObject->GetObjectID() == aObjectId; });
        // An unknown identifier is recorded but otherwise ignored.
        if (found != m_Objects.end()) {
            (*found)->ReleaseObject();
            m_Objects.erase(found);
        }
    }
    void OnAtnObjectChanged(int, int, CAtnObjectBase*) override {}
    void OnInvalidateRect(const RECT& aRect, BOOL aErase) override
    {
        m_Calls.push_back("invalidate " + std::to_string(aRect.left) + "," + std::to_string(aRect.top) + "," +
                          std::to_string(aRect.right) + "," + std::to_string(aRect.bottom) + (aErase ? " erase" : ""));
        InvalidateRect(Area(), &aRect, aErase);
    }
    void UpdateRectWindow() override
    {
        m_Calls.push_back("update");
        // Paints at once if something is invalid, without waiting for the message queue.
        UpdateWindow(Area());
    }

private:
    void Paint(HDC aDC)
    {
        for (CAtnObjectBase* object : m_Objects) {
            DRAWCONTEXT context{{0, 0, 0, 0}, aDC, 0, 0};
            object->OnAtnDraw(context);
        }
    }

    // The manager comes from a factory, so it is freed by the matching destroy function instead of
    // delete.
    std::unique_ptr<IAnnotationMgr, void (*)(IAnnotationMgr*)> m_pMgr;
    HWND m_hTop = nullptr;
    CAtnTestArea m_Area;
    std::vector<std::string> m_Calls;
    std::vector<CAtnObjectBase*> m_Objects;
    SIZE m_Size{0, 0};
    std::function<void(HDC)> m_Prepare;
};
