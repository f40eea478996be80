#pragma once
// The application chooser's combo boxes: a subclassed standard combo box that draws its own flat border and drop
// button, lights the button while the pointer is over it, opens its list above itself, and ignores the mouse while
// empty on Windows XP; the hover tracker that tells it; and the operating system's version code.
// Threads: the user-interface thread.
#include "KwAtlWindow.h"

// 2 NT 4 or older, 3 Windows 95, 4 98, 5 Me, 6 2000, 7 XP, 8 Server 2003; 0 anything else or a failed query.
int GetOSVersionCode();

class CHoverTracker
{
public:
    static constexpr UINT kHoverNotice = WM_USER + 253;

    explicit CHoverTracker(HWND& aWindow) : m_hTracked(aWindow) {}
    // Sees WM_MOUSEMOVE and WM_MOUSELEAVE; takes neither.
    void OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    bool IsHovering() const { return m_bHovering; }

    bool m_bUpdateNow = true;

private:
    bool m_bHovering = false;
    HWND& m_hTracked;
};

class CHoverComboBox
{
public:
    CHoverComboBox() : m_Tracker(m_hWnd) {}
    ~CHoverComboBox() { Detach(); }
    CHoverComboBox(const CHoverComboBox&) = delete;
    CHoverComboBox& operator=(const CHoverComboBox&) = delete;

    // Subclasses the box and its edit window.
    BOOL Attach(HWND aCombo);
    // Gives both their previous procedures back.
    void Detach();
    bool IsHovering() const { return m_Tracker.IsHovering(); }
    // Every top-level "ComboLBox" of this process moved to open upwards from the box.
    void PlaceDropLists();

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK ComboProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    static LRESULT CALLBACK EditProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT Paint();
    void AttachEdit();

    WNDPROC m_pOldProc = nullptr;
    HWND m_hEdit = nullptr;
    WNDPROC m_pOldEditProc = nullptr;
    CHoverTracker m_Tracker;
};
