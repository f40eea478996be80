#pragma once
// CCallingHostDlg: the host's roll call. Start calls every attendee who is neither host nor audience for 30, 45 or
// 60 seconds, the answers are counted as they arrive, and once the call ends who answered and who did not can be
// exported as a tab-separated UTF-16 text. Modeless, one a frame. UI thread only.
#include <map>
#include <memory>
#include <vector>

#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;
class CFlatComboBox;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CCallingHostDlg : public CDialogImpl<CCallingHostDlg>
{
public:
    enum
    {
        IDD = 268
    };
    static constexpr int kTimeListId = 1096;
    static constexpr int kStartId = 1097;
    static constexpr int kExportId = 1098;
    static constexpr int kCountId = 1099;
    static constexpr int kAnswersId = 1100;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTickMs = 1000;
    static constexpr int kButtonWidth = 80;

    BEGIN_MSG_MAP(CCallingHostDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kStartId, OnStartStop)
    COMMAND_ID_HANDLER(kExportId, OnExport)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CCallingHostDlg(CConfManage* aManage);
    CCallingHostDlg(const CCallingHostDlg&) = delete;
    CCallingHostDlg& operator=(const CCallingHostDlg&) = delete;
    ~CCallingHostDlg() override;

    // Modeless; made here, where the module's resources are.
    HWND Create(HWND aParent, LPARAM aInit = 0);

    // An answer from the node aNode.
    void AddResponse(DWORD aNode);
    // The local user lost the host role: a running roll call is stopped for everyone.
    void CancelCalling();
    // The export without the save dialog: FALSE when aPath cannot be written.
    BOOL ExportTo(const CKwString& aPath);
    // The export's suggested file name: the meeting's name and the roll call's, without the characters a file
    // name cannot hold.
    CKwString DefaultFileName() const;

    BOOL IsCalling() const { return m_nTimer != 0; }
    int GetSecondsLeft() const { return m_nSecondsLeft; }
    const std::vector<DWORD>& GetAnswered() const { return m_Answered; }
    const std::map<DWORD, CKwString>& GetCalled() const { return m_Called; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnStartStop(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnExport(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void Start();
    void Stop();
    // Back to idle: the timer stopped, the list and the export enabled, the start pictures.
    void EndCall();
    void PlaceButton(CPellamBmpButton& aButton, int aX);

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pStart;
    std::unique_ptr<CPellamBmpButton> m_pExport;
    std::unique_ptr<CFlatComboBox> m_pTimes;
    HBRUSH m_hBrush = nullptr;
    UINT_PTR m_nTimer = 0;
    int m_nSecondsLeft = 0;
    std::vector<DWORD> m_Answered;
    std::vector<DWORD> m_NotAnswered;
    std::map<DWORD, CKwString> m_Called; // node id to its roster name (UTF-16LE bytes)
    CKwString m_strStart; // the start button's own caption
};
