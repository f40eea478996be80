#pragma once
// The Q&A window inside the meeting window: a tool bar of eight buttons and the host's auto-publish box, the
// question tree, a detail pane with the selected node's text and a strip along the bottom. It is the library's
// instance: it owns the component object, the session handler, the tree model and both dialogs. Its buttons run the
// commands, which travel as command words to the server or on the default channel; received commands are applied
// only from who may send them (the server for new nodes and histories, a node's author for an edit, a teacher for
// locking, publishing and deleting another's node).
//
// Thread: the user-interface thread.
#include <string>

#include "CPellamCheckBox.h"
#include "CQAComponent.h"
#include "CQAInputDlg.h"
#include "CQAManagerSink.h"
#include "CQARichEditCtrl.h"
#include "CQAToolButton.h"
#include "CQAPublishDlg.h"
#include "CQASession.h"
#include "KwAtlWindow.h"
#include "KwGdiImageLists.h"

constexpr int IDC_QA_TREE = 10202;
constexpr int IDC_QA_DETAIL = 10203;
constexpr int IDC_QA_BTN_NEW = 10204;
constexpr int IDC_QA_BTN_ANSWER = 10205;
constexpr int IDC_QA_BTN_EDIT = 10206;
constexpr int IDC_QA_BTN_LOCK = 10207;
constexpr int IDC_QA_BTN_DELETE = 10208;
constexpr int IDC_QA_BTN_SAVE = 10209;
constexpr int IDC_QA_BTN_DETAIL = 10210;
constexpr int IDC_QA_BTN_PUBLISH = 10212;
constexpr int IDC_QA_AUTO_PUBLISH = 10213;
// The input dialog's modes.
constexpr int kQAInputNone = 0;
constexpr int kQAInputQuestion = 1;
constexpr int kQAInputAnswer = 2;
constexpr int kQAInputEdit = 3;

class CQAMainDlg : public CDialogImpl<CQAMainDlg>, public IQASessionOwner
{
public:
    enum
    {
        IDD = 10002
    };

    CQAMainDlg();
    ~CQAMainDlg() override;

    CQAComponent& Component() { return m_component; }
    CQASession& Session() { return m_session; }
    CQAManagerSink& Model() { return m_model; }
    CQAInputDlg& InputDialog() { return m_inputDlg; }
    CQAPublishDlg& PublishDialog() { return m_publishDlg; }

    BEGIN_MSG_MAP(CQAMainDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);

    // Modeless from template 10002 under aParent.
    HWND Create(HWND aParent);
    void ShowQAWindow(bool aShow);
    void LayoutControls();
    void UpdateButtons();
    void SetEnabled(int aEnabled) { m_bEnabled = aEnabled; }
    int Enabled() const { return m_bEnabled; }
    int InputMode() const { return m_nInputMode; }
    bool DetailShown() const { return m_bDetail != 0; }
    HWND BarWindow() const { return m_hBar; }
    HWND Item(int aId) const { return ::GetDlgItem(m_hWnd, aId); }
    // The lock button's tooltip string: 18064 (open) or 18094 (locked).
    UINT LockTip() const { return m_nLockTip; }
    BOOL AutoPublishChecked() const { return m_autoPublish.GetCheck(); }
    // The tool bar's button of a control id (10204 to 10210, 10212).
    CQAToolButton& ToolButton(int aId);
    CQATreeCtrl& TreeCtrl() { return m_model.TreeCtrl(); }
    CQARichEditCtrl& DetailPane() { return m_detail; }

    // The commands.
    void RequestHistory();
    void NewQuestion();
    void AnswerQuestion();
    void EditQuestion();
    void OnBtnDelete();
    void OnBtnOverrule();
    void OnBtnPublicAndLock();
    void OnButtonAutoPublic();
    void OnBtnDetail();
    void OnBtnSave();
    void OnTreeSelChanged();
    void RefreshDetail();
    // A received command unit and option unit, with their sender.
    void OnReceiveData(const CQuenSID& aSource, CQuenQAPduEx& aUnit);
    void OnReceiveOption(const CQuenQAPduOption& aUnit);

    // IQASessionOwner
    void OnQAEnrolled() override { RequestHistory(); }
    void OnQAUnit(const CQuenSID& aSource, CQuenQAPduEx& aUnit) override { OnReceiveData(aSource, aUnit); }
    void OnQAOption(const CQuenSID&, const CQuenQAPduOption& aUnit) override { OnReceiveOption(aUnit); }
    void OnQARightsChanged(bool aRole) override;

private:
    // Encodes aNode under aWord and sends it; the send's result (10001 when the record could not be written).
    DWORD SendCommand(const char* aWord, const QANode& aNode, WORD aToServer);
    DWORD SendOption(DWORD aPublish);
    // Whether a received command may come from aSource; a refusal is logged.
    bool Admits(const std::string& aWord, const CQuenSID& aSource, const QANode& aNode);
    int Box(UINT aText, UINT aButtons);
    HTREEITEM Selected() const;
    HTREEITEM TopOf(HTREEITEM aItem) const;
    bool HasChild(HTREEITEM aItem) const;
    DWORD ItemData(HTREEITEM aItem) const;
    bool HasRight() const;
    void ShowDetailOfSelection(int aLimit);
    void SetLockLook(bool aLocked);
    void LayoutButton(int aId, int aX, int aWidth, int& aNext);

    CQAComponent m_component;
    CQASession m_session;
    CQAManagerSink m_model;
    CQAInputDlg m_inputDlg;
    CQAPublishDlg m_publishDlg;
    CPellamCheckBox m_autoPublish;
    CQAToolButton m_buttons[8];
    CQARichEditCtrl m_detail;
    HBITMAP m_hChecked = nullptr;
    HBITMAP m_hUnchecked = nullptr;
    std::u16string m_caption;
    HBRUSH m_hBackground = nullptr;
    HFONT m_hFont = nullptr;
    HIMAGELIST m_hImages = nullptr;
    HWND m_hParent = nullptr;
    HWND m_hBar = nullptr;
    int m_nInputMode = kQAInputNone;
    int m_bEnabled = 1;
    int m_bDetail = 0;
    UINT m_nLockTip = 18064;
};
