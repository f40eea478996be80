#pragma once
// CUserPrivilegeDlg: fifteen rights of a roster record's privilege word as check boxes, for one attendee or for
// all at once (a right some have and others not shows mixed). The dialog only shows and collects the states; its
// callers turn them into privilege words. Run modally. UI thread only.
#include <array>
#include <memory>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "QuenRosterInfo.h"

class CConfManage;
class CPellamBmpButton;
class CPellamCheckBox;

class KW_MEETCORE_EXPORT CUserPrivilegeDlg : public CDialogImpl<CUserPrivilegeDlg>
{
public:
    enum
    {
        IDD = 1113
    };
    static constexpr int kRights = 15;
    static constexpr int kResetId = 1118;
    // The states of m_nCheckState.
    static constexpr int kClear = 0;
    static constexpr int kSet = 1;
    static constexpr int kMixed = 2;
    static const std::array<int, kRights> kBoxIds;
    static const std::array<int, kRights> kRightBits; // bit of the privilege word, per index

    BEGIN_MSG_MAP(CUserPrivilegeDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    COMMAND_ID_HANDLER(kResetId, OnReset)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CUserPrivilegeDlg(CConfManage* aManage);
    CUserPrivilegeDlg(const CUserPrivilegeDlg&) = delete;
    CUserPrivilegeDlg& operator=(const CUserPrivilegeDlg&) = delete;
    ~CUserPrivilegeDlg() override;

    // The attendee the dialog is for; its name joins the caption.
    void SetRosterRecord(CQuenRosterInfo aInfo);
    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    // One attendee's states: set or clear by its word.
    static std::array<int, kRights> StatesOfWord(DWORD aWord);
    // One attendee's new word: the set states' bits, every other bit clear.
    static DWORD WordOfStates(const std::array<int, kRights>& aStates);
    // aWord with each set state's bit set and each clear state's bit cleared; mixed ones and bits without a box
    // keep theirs.
    static DWORD ApplyStates(DWORD aWord, const std::array<int, kRights>& aStates);
    // Whether the meeting lets the host change right aIndex.
    BOOL IsRightEnabled(int aIndex) const;

    // Written before the dialog runs; read after IDOK.
    std::array<int, kRights> m_nCheckState;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOK(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnReset(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    // The boxes show m_nCheckState: two-state boxes for set and clear, three-state ones for mixed.
    void ShowStates();

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
    std::unique_ptr<CPellamBmpButton> m_pReset;
    std::array<std::unique_ptr<CPellamCheckBox>, kRights> m_pBoxes;
    CQuenRosterInfo m_UserInfo;
};
