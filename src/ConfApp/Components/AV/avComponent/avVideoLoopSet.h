#pragma once
// CVideoLoopSet: the small modal dialog of the video rotation: how many seconds a step lasts and how many videos
// change a step, checked against what the meeting allows. The caption bar runs it and reads the two values after
// it; both are 0 after Cancel. The host taking the rotation over ends it with 0. UI thread only.
#include "CConfBmpButton.h"
#include "CFlatEdit.h"
#include "KwAtlWindow.h"

class CVideoPresentWnd;

class CVideoLoopSet : public CDialogImpl<CVideoLoopSet>
{
public:
    enum
    {
        IDD = 13180
    };
    static constexpr int kInterval = 60;
    static constexpr int kVideoNum = 1;
    static constexpr int kIntervalEdit = 13184;
    static constexpr int kCountEdit = 13187;
    static constexpr int kShortestInterval = 30;
    static constexpr UINT kEndByHost = WM_USER + 1006;
    static constexpr COLORREF kBack = RGB(224, 232, 243);
    static constexpr COLORREF kEditBorder = RGB(149, 167, 192);

    BEGIN_MSG_MAP(CVideoLoopSet)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnCloseCmd)
    COMMAND_ID_HANDLER(IDCANCEL, OnCloseCmd)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(kEndByHost, OnEndByHost)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CVideoLoopSet(CVideoPresentWnd* aPanel = nullptr) : m_pPanel(aPanel) {}
    CVideoLoopSet(const CVideoLoopSet&) = delete;
    CVideoLoopSet& operator=(const CVideoLoopSet&) = delete;
    ~CVideoLoopSet() override;

    void SetPanel(CVideoPresentWnd* aPanel) { m_pPanel = aPanel; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCloseCmd(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEndByHost(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    int m_nInterval = kInterval;
    int m_nVideoNum = kVideoNum;

private:
    // The edit's text read as a decimal number (at most 63 characters); 0 when it is none.
    int ReadNumber(int aId) const;
    void Place();

    CVideoPresentWnd* m_pPanel;
    CFlatEdit m_intervalEdit;
    CFlatEdit m_countEdit;
    CConfBmpButton m_ok;
    CConfBmpButton m_cancel;
    HBRUSH m_hBackBrush = nullptr;
};
