#pragma once
// The question tree's wrapper: once its colouring is on, items are drawn black on a background by selection and
// depth (a selected question RGB(201,215,235), a selected answer RGB(224,232,243), others white). The parent
// reflects its notifications to it. Thread: the user-interface thread.
#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsTreeView.h"

class CQATreeCtrl : public CWindowImpl<CQATreeCtrl>
{
public:
    static constexpr COLORREF kSelectedTop = RGB(201, 215, 235);
    static constexpr COLORREF kTop = RGB(255, 255, 255);
    static constexpr COLORREF kSelectedDeeper = RGB(224, 232, 243);
    static constexpr COLORREF kDeeper = RGB(255, 255, 255);

    BEGIN_MSG_MAP(CQATreeCtrl)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    END_MSG_MAP()

    CQATreeCtrl() = default;
    CQATreeCtrl(const CQATreeCtrl&) = delete;
    CQATreeCtrl& operator=(const CQATreeCtrl&) = delete;
    ~CQATreeCtrl() override;

    LRESULT OnCustomDraw(int aId, LPNMHDR aHeader, BOOL& aHandled);
    // The answer to one custom-draw stage.
    LRESULT CustomDraw(NMTVCUSTOMDRAW& aDraw) const;

    int m_bColoring = 0;
    HGDIOBJ m_hObject = nullptr; // deleted with the wrapper
};
