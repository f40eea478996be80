#pragma once
// CUSkinHeaderCtrl binds the header of a list view and paints flat captions, centred at the top, on a white face
// with one-pixel separators right of every column. The font is not owned. UI thread only.
#include "KwControlsListView.h"
#include "UFlatHeaderImpl.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUSkinHeaderCtrl : public CUFlatHeaderImpl<CUSkinHeaderCtrl>
{
public:
    CUSkinHeaderCtrl();
    CUSkinHeaderCtrl(const CUSkinHeaderCtrl& aOther) = default;
    CUSkinHeaderCtrl& operator=(const CUSkinHeaderCtrl& aOther) = default;
    ~CUSkinHeaderCtrl() override = default;

    BEGIN_MSG_MAP(CUSkinHeaderCtrl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};
