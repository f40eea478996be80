#include "WizardLook.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"

LRESULT KwWizardPaintBack(HWND aWindow, HBRUSH aBrush)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(aWindow, &paint);
    KwWizardEraseBack(aWindow, dc, aBrush);
    ::EndPaint(aWindow, &paint);
    return 0;
}

LRESULT KwWizardEraseBack(HWND aWindow, HDC aDc, HBRUSH aBrush)
{
    RECT client{};
    ::GetClientRect(aWindow, &client);
    ::FillRect(aDc, &client, aBrush);
    return 1;
}

LRESULT KwWizardControlColor(HDC aDc, HBRUSH aBrush)
{
    ::SetBkColor(aDc, kWizardBackColor);
    return reinterpret_cast<LRESULT>(aBrush);
}

void KwWizardDeleteBrush(HBRUSH& aBrush)
{
    if (aBrush != nullptr) {
        ::DeleteObject(aBrush);
        aBrush = nullptr;
    }
}
