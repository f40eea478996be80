#pragma once
// The manager's layer of windows, notifications and remote control: the viewer's frame, the notification dialog
// (its type and open flag, answered through AnswerNotify as its buttons would), the viewer's input pipe and the
// presenter's replay.
// Threads: the user-interface thread.
#include <memory>
#include <string>
#include <vector>

#include "CAsBars.h"
#include "CAsBrowser.h"
#include "CAsClipboardWatcher.h"
#include "CAsDataPipe.h"
#include "CAsInputReplay.h"
#include "CAsMgrBase.h"

// Notification dialog types.
constexpr int AS_NOTIFY_BUSY = 1; // the other side is busy or refused
constexpr int AS_NOTIFY_OFFERING = 2; // the presenter waits for the viewer's answer
constexpr int AS_NOTIFY_OFFERED = 3; // the viewer is offered control
constexpr int AS_NOTIFY_REQUESTING = 5; // the viewer waits for the presenter's answer
constexpr int AS_NOTIFY_REQUESTED = 6; // the presenter is asked for control

class CAsMgrWin : public CAsMgrBase, public IAsBrowserSite
{
public:
    CAsMgrWin();
    ~CAsMgrWin() override;

    // Comments received while no window shows them, replayed when the viewer is built.
    const std::vector<std::string>& GetPendingComments() const { return m_PendingComments; }
    int GetNotifyType() const { return m_bNotifyOpen ? m_nNotifyType : 0; }
    bool IsControlActive() const { return m_nCtrlState != AS_CTRL_NONE; }
    bool IsControlPaused() const { return m_bCtrlPaused; }

    // The dialog's OK (true) or Cancel (false).
    void AnswerNotify(bool aOk);
    void OfferControl(const CQuenSID& aViewer);
    void RequestControl();
    void AnswerOffer(int aAccept);
    void AnswerRequest(int aAccept);
    void CancelOffer();
    void CancelRequest();
    void SendBusy(const CQuenSID& aTo);
    void AskBringToFront();
    // Ends control here and tells the partner.
    void StopControl();
    void BeginCtrl();
    void EndCtrl();
    void PauseCtrl(int aPause);
    // The viewer's pipe, running while control is active in BROWSE.
    CAsDataPipe& Pipe() { return m_Pipe; }
    CAsInputReplay& Replay() { return *m_pReplay; }
    // The clipboard watcher, while control is active.
    CAsClipboardWatcher* Clipboard() const { return m_pClipboard.get(); }
    // The partner's name as a terminated UTF-16 text held as bytes.
    CKwString GetPartnerName() const;
    // The windows, null before they are set up (or when one could not be made).
    CAsBrowser* Browser() const { return m_pBrowser.get(); }
    CAsDlgShareBar* ShareBar() const { return m_pShareBar.get(); }
    CAsDlgBrowseBar* BrowseBar() const { return m_pBrowseBar.get(); }
    CAsDlgRet* RestoreWindow() const { return m_pRet.get(); }
    CAsDlgNotify* NotifyDialog() const { return m_pNotify.get(); }

    IVideoEngineBrowse* BrowseEngine() override;
    CAsDataPipe& BrowsePipe() override { return m_Pipe; }
    void RejoinChannel() override { JoinASChannel(); }
    HWND DockedToolbar() override;
    void PlaceToolbar(bool aDock) override;
    DWORD CommentNode() override { return m_OwnSid.GetBuffer(); }
    std::string SnapshotFileName() override { return m_SnapshotName; }
    std::u16string CommentName() override;
    void SendComment(const CAsUnit& aUnit) override;

    // What the bars' buttons ask of the manager.
    virtual void PauseShare() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Grant(int aClear) = 0;
    // The application chooser, reopened from the share bar (true) or as the first choice.
    virtual void ShowChooser(bool) {}
    // The user selection dialog over aOwner; on OK, control is offered to the chosen user.
    virtual void ChooseControlledUser(HWND aOwner) = 0;
    // The local user's audio, through the conference.
    void ToggleAudio();
    // Which buttons of both bars are enabled, and their audio pictures.
    virtual void RefreshButtons();

protected:
    virtual void InitializeWin();
    virtual void DestroyWin();
    virtual void NotifyShow(int aType);
    virtual void NotifyClose();
    virtual void BringSharedAppToFront() {}
    virtual CKwString UserName(DWORD aId) const = 0;
    virtual int JoinASChannel() = 0;
    // Units of input records, clipboard text and comments, by their receivers.
    virtual void ProcCtrlData(const CQuenSID& aSource, const CAsUnit& aUnit);
    virtual void ProcKeybMouseData(const CQuenSID& aSource, const CAsUnit& aUnit);
    virtual void ProcClipboardData(const CQuenSID& aSource, const CAsUnit& aUnit);
    virtual void ProcCommentData(const CQuenSID& aSource, const std::string& aUnit);
    // A received unit 106 to the windows that show comments.
    void DeliverComment(const std::string& aUnit);
    // A control unit with a fresh (true) or the last sequence number: the session's result.
    int SendControl(const CQuenSID& aTo, BYTE aSubtype, DWORD aFlag, bool aFresh);

    bool m_bNotifyOpen = false;
    int m_nNotifyType = 0;
    bool m_bCtrlPaused = false;
    std::vector<std::string> m_PendingComments;
    CAsDataPipe m_Pipe{*this};
    std::unique_ptr<CAsInputReplay> m_pReplay;
    std::unique_ptr<CAsClipboardWatcher> m_pClipboard;
    std::unique_ptr<CAsBrowser> m_pBrowser;
    std::unique_ptr<CAsDlgShareBar> m_pShareBar;
    std::unique_ptr<CAsDlgBrowseBar> m_pBrowseBar;
    std::unique_ptr<CAsDlgRet> m_pRet;
    std::unique_ptr<CAsDlgNotify> m_pNotify;
    // A popup closed from its own button: freed once its handler has returned.
    std::unique_ptr<CAsDlgNotify> m_pClosedNotify;
    // The viewer side of the engine is taken while viewing.
    bool m_bBrowseEngine = false;
};
