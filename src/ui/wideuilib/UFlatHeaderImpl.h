#pragma once
// What the library's flat list headers share: the look they keep (a font that is not owned, the text, back and
// separator colours), its setters (each repaints) and getters, a copy that is a new unbound header with the same
// look, and an erase left to the paint. A header class derives from it with itself as T and paints in its own
// WM_PAINT handler. UI thread only.
#include "KwAtlWindow.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"

template <class T>
class CUFlatHeaderImpl : public CWindowImpl<T, CWindow>
{
public:
    void SetFont(HFONT aFont)
    {
        m_hFont = aFont;
        Redraw();
    }
    void SetFontColor(COLORREF aColor)
    {
        m_clrText = aColor;
        Redraw();
    }
    void SetBackColor(COLORREF aColor)
    {
        m_clrBack = aColor;
        Redraw();
    }
    HFONT GetFont() const { return m_hFont; }
    COLORREF GetFontColor() const { return m_clrText; }
    COLORREF GetBackColor() const { return m_clrBack; }

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

protected:
    CUFlatHeaderImpl(COLORREF aBack, COLORREF aSeparator)
        : m_clrText(GetSysColor(COLOR_BTNTEXT)), m_clrBack(aBack), m_clrSeparator(aSeparator)
    {}
    CUFlatHeaderImpl(const CUFlatHeaderImpl& aOther)
        : CWindowImpl<T, CWindow>(), m_hFont(aOther.m_hFont), m_clrText(aOther.m_clrText), m_clrBack(aOther.m_clrBack),
          m_clrSeparator(aOther.m_clrSeparator)
    {}
    CUFlatHeaderImpl& operator=(const CUFlatHeaderImpl& aOther)
    {
        if (this != &aOther) {
            m_hFont = aOther.m_hFont;
            m_clrText = aOther.m_clrText;
            m_clrBack = aOther.m_clrBack;
            m_clrSeparator = aOther.m_clrSeparator;
        }
        return *this;
    }
    ~CUFlatHeaderImpl() override = default;

    HFONT m_hFont = nullptr;
    COLORREF m_clrText;
    COLORREF m_clrBack;
    COLORREF m_clrSeparator;

private:
    void Redraw()
    {
        if (this->m_hWnd != nullptr) {
            ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }
};
