/*
 * Passes the inherited font and colours to the shared painter at each WM_PAINT; ampersands stay
 * literal and long captions end in dots.
 */
#include "USkinHeaderCtrl.h"

#include "KwGdiText.h"
#include "internal/UNFlatHeader.h"

CUSkinHeaderCtrl::CUSkinHeaderCtrl() : CUFlatHeaderImpl(RGB(255, 255, 255), RGB(207, 228, 233)) {}

LRESULT CUSkinHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    UNPaintFlatHeader(m_hWnd, {m_hFont, m_clrText, m_clrBack, m_clrSeparator}, false, 2,
                      DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return 0;
}
