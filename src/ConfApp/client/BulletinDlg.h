/*
 * Declares the modal dialog that composes a bulletin. Its message map leads control notifications
 * to handlers that update the chosen colour and size, and both OK and Cancel to one handler that
 * decides whether to send. The choices live in members, so they can still be read after the window
 * has closed.
 */
#pragma once
// CBulletinDlg: writes a bulletin, its colour, its text size and how many times it passes, and sends it to the whole
// meeting; the frame is told to show it here too. Run modally. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;
class CColorLabel;
class CFlatComboBox;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CBulletinDlg : public CDialogImpl<CBulletinDlg>
{
public:
    enum
    {
        IDD = 276
    };
    static constexpr int kTextId = 1099;
    static constexpr int kShowTimeId = 1100;
    static constexpr int kChooseColorId = 1138;
    // Keep the two size buttons' ids adjacent: CheckRadioButton takes them as a range and clears
    // every button in it but one.
    static constexpr int kLargeId = 1140;
    static constexpr int kSmallId = 1141;
    static constexpr int kColorListId = 1142;
    // In UTF-16 units, while kMaxTextBytes counts the bytes of the converted text.
    static constexpr int kMaxText = 100;
    static constexpr size_t kMaxTextBytes = 260;
    // Indexed by the colour list's selection, so the order must match the strings loaded from
    // 40298 on.
    static constexpr COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(200, 0, 255), RGB(0, 0, 255)};

    BEGIN_MSG_MAP(CBulletinDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColorEdit)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_HANDLER(kTextId, EN_CHANGE, OnTextChange)
    COMMAND_HANDLER(kColorListId, CBN_SELCHANGE, OnColorChange)
    COMMAND_ID_HANDLER(kLargeId, OnSize)
    COMMAND_ID_HANDLER(kSmallId, OnSize)
    COMMAND_ID_HANDLER(kChooseColorId, OnChooseColor)
    COMMAND_ID_HANDLER(IDOK, OnCmd)
    COMMAND_ID_HANDLER(IDCANCEL, OnCmd)
    REFLECT_NOTIFICATIONS() // the owner-drawn buttons draw themselves
    END_MSG_MAP()

    explicit CBulletinDlg(CConfManage* aManage);
    // Not copyable, as the destructor deletes GDI handles that a copy would share.
    CBulletinDlg(const CBulletinDlg&) = delete;
    CBulletinDlg& operator=(const CBulletinDlg&) = delete;
    // Defined in the .cpp, where the button, label and combo types are complete; unique_ptr can't
    // delete a type that is only declared.
    ~CBulletinDlg() override;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);

    COLORREF GetColor() const { return m_crColor; }
    int GetSizeFlag() const { return m_nSizeFlag; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorEdit(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTextChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnColorChange(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSize(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnChooseColor(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCmd(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    // Takes over the colour selected in the list; with no selection m_crColor stays.
    void ReadColor();
    void Refuse(UINT aText, int aFocus);

    // Not owned. It must not be null and must outlive the dialog, since the handlers use it
    // unchecked.
    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pOK;
    std::unique_ptr<CPellamBmpButton> m_pCancel;
    // One for each id in kLabelIds, paired by index.
    std::unique_ptr<CColorLabel> m_pLabels[4];
    std::unique_ptr<CFlatComboBox> m_pColors;
    // Equal to kColors[1], the entry selected at the start.
    COLORREF m_crColor = RGB(255, 0, 0);
    // CBulletinMsg::kSmallFont, in step with the size button checked at the start.
    int m_nSizeFlag = 1;
    HBRUSH m_hBrush = nullptr;
    HBITMAP m_hPicture = nullptr; // the heading picture 40297
    HFONT m_hLargeFont = nullptr;
    HFONT m_hSmallFont = nullptr;
};
