#pragma once
// CConfWindowBase: a conference window bound to its controller; the least forms of the windows not yet built are
// windows of its one class. UI thread only.
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;

// A conference window bound to its controller. Create makes it a window of the one class of the least forms, which
// fills its client area with its face colour and writes its name in the middle (the name in the window text).
class KW_MEETCORE_EXPORT CConfWindowBase : public CWindowImpl<CConfWindowBase>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwConfWindow"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, -1)

    BEGIN_MSG_MAP(CConfWindowBase)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    CConfWindowBase(CConfManage* aManage, const char* aName, COLORREF aFace)
        : m_pManage(aManage), m_pszName(aName), m_Face(aFace)
    {}
    CConfWindowBase(const CConfWindowBase&) = delete;
    CConfWindowBase& operator=(const CConfWindowBase&) = delete;
    ~CConfWindowBase() override;

    // A child (or, with aParent 0, a top-level window) of aParent with aStyle at aRect; aText, when given, is the
    // window text instead of the name.
    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText = nullptr);
    const char* GetName() const { return m_pszName; }
    COLORREF GetFace() const { return m_Face; }

    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

protected:
    CConfManage* m_pManage;
    const char* m_pszName;
    COLORREF m_Face;
};
