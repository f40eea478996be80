#pragma once
// CSkinHeaderCtrl: the header of a dialog's list, subclassed to paint itself flat: a plain face, a light line at each
// item's right edge and the titles aligned as their items ask. UI thread only.
#include "KwMeetCoreExport.h"
#include "UFlatHeaderImpl.h"

class KW_MEETCORE_EXPORT CSkinHeaderCtrl : public CUFlatHeaderImpl<CSkinHeaderCtrl>
{
public:
    static constexpr COLORREF kBack = RGB(198, 195, 180);
    static constexpr COLORREF kSeparator = RGB(236, 233, 216);

    BEGIN_MSG_MAP(CSkinHeaderCtrl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    CSkinHeaderCtrl() : CUFlatHeaderImpl(kBack, kSeparator) {}
    CSkinHeaderCtrl(const CSkinHeaderCtrl&) = delete;
    CSkinHeaderCtrl& operator=(const CSkinHeaderCtrl&) = delete;
    ~CSkinHeaderCtrl() override = default;

    void SetBkColor(COLORREF aColor) { SetBackColor(aColor); }

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};
