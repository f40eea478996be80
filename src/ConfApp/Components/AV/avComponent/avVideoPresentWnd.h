#pragma once
// The video panel: the caption bar across the top and the client area below it, which holds one play window per
// shown channel. It fills its parent, or floats on top as a small window while a video is in full screen (picture
// in picture). The user's commands and the windows' questions reach the component through its sink.
#include <memory>

#include "KwAtlWindow.h"
#include "KwPlatformTypes.h"
#include "avVideoCaptionWnd.h"
#include "avVideoClientWnd.h"
#include "avVideoPlayWnd.h"

class VideoView;

// A command or a query of the panel's windows: the code, then a value or the address of a small record.
struct VideoWndCmd
{
    DWORD m_dwCmd;
    DWORD_PTR m_dwParam;
};

class tagIVideoPresentWndSink
{
public:
    // 0 for a null record, 1 otherwise.
    virtual int VideoWndCallBack(VideoWndCmd* aCmd) = 0;

protected:
    ~tagIVideoPresentWndSink() = default;
};

// Commands and queries the panel itself sends.
constexpr DWORD KW_VIDEO_WND_PIP_VIEW = 58;
constexpr DWORD KW_VIDEO_QUERY_VIEW = 71;
constexpr DWORD KW_VIDEO_QUERY_PRIVILEGE = 68;
constexpr DWORD KW_VIDEO_QUERY_SYNC_NOT_HOST = 69;
constexpr UINT KW_WM_VIDEO_REMOVE_PLAYWND = WM_USER + 1002;
constexpr UINT KW_WM_VIDEO_CMD = WM_USER + 1003;

class CVideoPresentWnd : public CWindowImpl<CVideoPresentWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoPresentWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CVideoPresentWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
    MESSAGE_HANDLER(KW_WM_VIDEO_REMOVE_PLAYWND, OnRemovePlayWnd)
    MESSAGE_HANDLER(KW_WM_VIDEO_CMD, OnVideoCmd)
    END_MSG_MAP()

    static constexpr int kWidth = 390;
    static constexpr int kHeight = 302;

    explicit CVideoPresentWnd(tagIVideoPresentWndSink* aSink = nullptr) : m_pSink(aSink), m_client(this)
    {
        m_caption.SetPanel(this);
    }
    ~CVideoPresentWnd() override;
    CVideoPresentWnd(const CVideoPresentWnd&) = delete;
    CVideoPresentWnd& operator=(const CVideoPresentWnd&) = delete;

    // The panel as a visible child of the parent; null when it cannot be made.
    HWND Create(HWND aParent);
    HWND GetHwnd() const { return m_hWnd; }
    CVideoPlayWnd* FindPlayWnd(DWORD aChannelId) { return m_client.FindWnd(aChannelId, nullptr); }
    CVideoPlayWnd* FindPlayWnd(DWORD aId, HWND aWnd, BOOL aLoop)
    {
        return aLoop ? m_client.FindWndForLoop(aId) : m_client.FindWnd(aId, aWnd);
    }
    CVideoPlayWnd* CreateVideoPlayWnd(DWORD aChannelId);
    void RemovePlayWnd(DWORD aChannelId, HWND aWnd = nullptr);
    // The arrangement runs in the client area once it takes the posted size message.
    void RelayoutVideo();
    CVideoPlayWnd* GetPrimaryPlayWnd() { return m_client.GetPrimaryPlayWnd(); }
    size_t PlayWndCount() const { return m_client.PlayWndCount(); }
    CVideoPlayWnd* PlayWnd(size_t aIndex) { return m_client.PlayWnd(aIndex); }
    BOOL Is43() const { return m_caption.Is43(); }
    BOOL IsFlat() const { return m_caption.IsFlat(); }
    CVideoClientWnd& GetClientWnd() { return m_client; }
    CVideoCaptionWnd& GetCaptionWnd() { return m_caption; }
    // The panel's 9-point font: the caption's title and the statistics text.
    HFONT GetFont();
    // The play windows show or hide their names.
    void ShowAllNameLabels(BOOL aShow);
    tagIVideoPresentWndSink* GetSink() const { return m_pSink; }

    // A command to the component; nothing without a sink.
    void SendCommand(DWORD aCmd, DWORD_PTR aParam);
    // Floats the panel on top of the desktop (bTop) or docks it again.
    void SetWndPosTop(BOOL aTop);
    // The component's answer to a query; 0 without a sink.
    DWORD GetInfoFromSession(DWORD aCode, DWORD aArg);
    // The view that shows an id (query 71, answered in a pointer-wide word); null without one.
    VideoView* GetViewFromSession(DWORD aId);
    BOOL GetPriviledgeState(DWORD aBit);
    // The caption bar's buttons follow the local user's privileges.
    void UpdateButtonState();

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNcHitTest(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRemovePlayWnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVideoCmd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    tagIVideoPresentWndSink* m_pSink;
    CVideoClientWnd m_client;
    CVideoCaptionWnd m_caption;
    // What floating saved, to dock again.
    HWND m_hDockParent = nullptr;
    BOOL m_bPopEnabled = TRUE;
    BOOL m_bHideVisible = FALSE;
    HFONT m_hFont = nullptr;
};
