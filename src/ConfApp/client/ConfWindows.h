#pragma once
// The windows and dialogs of a conference, members of its controller in this order. Until each is built these are
// their least forms: a window object bound to the controller with the operations the controller calls, doing
// nothing a test could see beyond what they keep. UI thread only.
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;

class CDVWindow;
class CVoiceWindow;
class CQAWindow;
class CFTWindow;
class CAVWindow;
class CConfSummaryPanel;
class CPollingWindow;
class CChatWindow;
class CVLWindow;
class CConfToolBar;
class CConfStatusBar;
class CASWindow;
class CVLPanel;
class CWindowPositionBar;
class CMPWindow;
class CSubConfManage;
class CBulletinShowDlg;
class CCBWindow;
class CNetWarningWnd;
class CAddConfTime;
class CCountDownWnd;
class CNoticeDlg;

// A conference window bound to its controller.
class KW_MEETCORE_EXPORT CConfWindowBase : public KwAtl::CWindow
{
public:
    explicit CConfWindowBase(CConfManage* aManage) : m_pManage(aManage) {}
    CConfWindowBase(const CConfWindowBase&) = delete;
    CConfWindowBase& operator=(const CConfWindowBase&) = delete;
    virtual ~CConfWindowBase() = default;

protected:
    CConfManage* m_pManage;
};

#define KW_MEETCORE_CONF_WINDOW(name)                                     \
    class KW_MEETCORE_EXPORT name : public CConfWindowBase                \
    {                                                                     \
    public:                                                               \
        explicit name(CConfManage* aManage) : CConfWindowBase(aManage) {} \
    }

KW_MEETCORE_CONF_WINDOW(CDVWindow);
KW_MEETCORE_CONF_WINDOW(CVoiceWindow);
KW_MEETCORE_CONF_WINDOW(CQAWindow);
KW_MEETCORE_CONF_WINDOW(CFTWindow);
KW_MEETCORE_CONF_WINDOW(CAVWindow);
KW_MEETCORE_CONF_WINDOW(CConfSummaryPanel);
KW_MEETCORE_CONF_WINDOW(CPollingWindow);
KW_MEETCORE_CONF_WINDOW(CChatWindow);
KW_MEETCORE_CONF_WINDOW(CASWindow);
KW_MEETCORE_CONF_WINDOW(CVLPanel);
KW_MEETCORE_CONF_WINDOW(CWindowPositionBar);
KW_MEETCORE_CONF_WINDOW(CMPWindow);
KW_MEETCORE_CONF_WINDOW(CBulletinShowDlg);
KW_MEETCORE_CONF_WINDOW(CCBWindow);
KW_MEETCORE_CONF_WINDOW(CNetWarningWnd);
KW_MEETCORE_CONF_WINDOW(CAddConfTime);
KW_MEETCORE_CONF_WINDOW(CCountDownWnd);
KW_MEETCORE_CONF_WINDOW(CNoticeDlg);

#undef KW_MEETCORE_CONF_WINDOW

// The attendee list window.
class KW_MEETCORE_EXPORT CVLWindow : public CConfWindowBase
{
public:
    explicit CVLWindow(CConfManage* aManage) : CConfWindowBase(aManage) {}
    // Empties the rows and the search text, refreshes the buttons.
    void ResetList() { ++m_nResets; }
    void UpdateButtons() {}
    int GetResetCount() const { return m_nResets; }

private:
    int m_nResets = 0;
};

class KW_MEETCORE_EXPORT CConfToolBar : public CConfWindowBase
{
public:
    explicit CConfToolBar(CConfManage* aManage) : CConfWindowBase(aManage) {}
    void UpdateButtons() {}
};

class KW_MEETCORE_EXPORT CConfStatusBar : public CConfWindowBase
{
public:
    explicit CConfStatusBar(CConfManage* aManage) : CConfWindowBase(aManage) {}
    void SetStatusText(const CKwString& aText) { m_strStatus = aText; }
    const CKwString& GetStatusText() const { return m_strStatus; }

private:
    CKwString m_strStatus;
};

// The sub-conference panel.
class KW_MEETCORE_EXPORT CSubConfManage : public CConfWindowBase
{
public:
    explicit CSubConfManage(CConfManage* aManage) : CConfWindowBase(aManage) {}
    void UpdateSubConfList() {}
    void ClearLists() {}
};
