#pragma once
// One tab of a CUTabCtrl, owned by the strip: its name, the name as shown (shortened to fit once), the owner's
// value, its place and size, its state (0 inactive, 1 active, 2 disabled), the rectangle it was last drawn in (empty
// while scrolled out of view) and its tooltip. A copy copies the texts.
#include "KwGdiTypes.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUTabItem
{
public:
    static constexpr int kNameChars = 1024; // at most 1023 characters are kept

    CUTabItem();
    CUTabItem(const CUTabItem& aOther);
    CUTabItem& operator=(const CUTabItem& aOther);
    ~CUTabItem();

    void SetName(LPCWSTR aText);
    // The shown name as given, sized to the text (not shortened again).
    void SetShowName(LPCWSTR aText);
    // A null text changes nothing.
    void SetToolTip(LPCWSTR aText);
    // The shown name, once while there is none: the name, its end replaced by "..." until it fits the tab less 6.
    void CutName(HDC aDc);

    WCHAR* m_pName = nullptr;
    WCHAR* m_pShowName = nullptr;
    DWORD m_dwUserData = 0;
    int m_nIndex = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nState = 0;
    RECT m_rcItem{0, 0, 0, 0};
    WCHAR* m_pToolTip = nullptr;
    int m_bShow = 0;
};
