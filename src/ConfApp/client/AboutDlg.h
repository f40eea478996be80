#pragma once
// CAboutDlg: the client's name, version and copyright, with a link to the service's site; the branding folder may
// replace the link, the copyright, the version and the two pictures. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CColorLabel;
class CConfManage;
class CHyperLink;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CAboutDlg : public CDialogImpl<CAboutDlg>
{
public:
    enum
    {
        IDD = 103
    };
    static constexpr int kVersionId = 1023;
    static constexpr int kLinkId = 1073;
    static constexpr int kCopyrightId = 1072;
    static constexpr int kPictureId = 1070;
    static constexpr int kProductPictureId = 1071;
    static constexpr COLORREF kBack = 0xF3E8E0;
    // The service's site, unless the branding names another.
    static constexpr const char* kHomePage = "https://www.vantorel.com/";

    BEGIN_MSG_MAP(CAboutDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    REFLECT_NOTIFICATIONS() // the owner-drawn button draws itself
    END_MSG_MAP()

    explicit CAboutDlg(CConfManage* aManage);
    CAboutDlg(const CAboutDlg&) = delete;
    CAboutDlg& operator=(const CAboutDlg&) = delete;
    ~CAboutDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);
    // Where the link goes once the dialog is up.
    const CKwString& GetLinkTarget() const { return m_strLink; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CColorLabel> m_pVersion;
    std::unique_ptr<CHyperLink> m_pLink;
    HBRUSH m_hBrush = nullptr;
    CKwString m_strLink;
};
