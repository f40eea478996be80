#pragma once
// One shadow window of a skinned menu (window class "WTL_MenuShadow"): a 24-bit bottom-up picture of the screen
// behind it, darkened, painted as it stands. Owned by a CUMenuShadow; its window is owned by the menu window and
// goes with it. User-interface thread only.
#include "KwAtlWindow.h"
#include "KwGdiTypes.h"

class CUDibWnd : public CWindowImpl<CUDibWnd, CWindow, CNullTraits>
{
public:
    CUDibWnd() = default;
    ~CUDibWnd() override;
    CUDibWnd(const CUDibWnd&) = delete;
    CUDibWnd& operator=(const CUDibWnd&) = delete;

    BEGIN_MSG_MAP(CUDibWnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // Copies the screen under the rectangle into the picture (the previous one is freed first); false when not
    // every row was read (what was read stays).
    bool Capture(const RECT& aScreenRect);
    // The darkening of the shadow right of the menu (5 pixels wide) and of the one below it (5 rows high).
    void DarkenRight();
    void DarkenBottom();
    // Makes the window (popup, disabled, owned by aOwner) and shows it without activation at the rectangle, directly
    // behind aOwner in the Z-order.
    bool CreateBehind(HWND aOwner, const RECT& aScreenRect);

    int Width() const { return m_Header.biWidth; }
    int Height() const { return m_Header.biHeight; }
    // The pixel's blue, green, red bytes; row 0 is the bottom row.
    BYTE* Pixel(int aX, int aRow) { return m_pBits + aRow * m_Stride + aX * m_BytesPerPixel; }

private:
    void Free();
    void DarkenPixel(int aX, int aRow, int aDivisor);

    BYTE* m_pDib = nullptr; // the 40-byte header, then the rows
    BYTE* m_pBits = nullptr;
    BITMAPINFOHEADER m_Header{};
    int m_Stride = 0;
    int m_BytesPerPixel = 3;
};
