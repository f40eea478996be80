#include "WizardVideoName.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "MeetCoreResources.h"
#include "WizardLook.h"
#include "WizardSettings.h"
#include "WizardVideoPanel.h"

namespace {

constexpr UINT kNameRefusedText = 3519;
constexpr UINT kNameRefusedCaption = 3518;
constexpr int kNameReadRoom = 256;

} // namespace

CWizardVideoName::~CWizardVideoName() = default;

const char* CWizardVideoName::Section() const
{
    return m_pVideoPanel != nullptr ? m_pVideoPanel->GetCameraName(m_nCameraIndex) : nullptr;
}

CKwString CWizardVideoName::TrimLeft(const CKwString& aText, BOOL aSpaces)
{
    const char drop = aSpaces ? ' ' : '\xA1';
    const size_t first = aText.find_first_not_of(drop);
    return first == CKwString::npos ? CKwString() : aText.substr(first);
}

CKwString CWizardVideoName::TrimRight(const CKwString& aText, BOOL aSpaces)
{
    const char drop = aSpaces ? ' ' : '\xA1';
    const size_t last = aText.find_last_not_of(drop);
    return last == CKwString::npos ? CKwString() : aText.substr(0, last + 1);
}

LRESULT CWizardVideoName::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CWizardVideoName::OnInitDialog index: " << m_nCameraIndex);
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    if (m_pVideoPanel == nullptr) {
        KW_ERROR_TRACE("CWizardVideoName::OnInitDialog m_pVideoPanel null");
        ::EnableWindow(GetDlgItem(kNameEdit), FALSE);
        ::EnableWindow(GetDlgItem(kEnableBox), FALSE);
        return TRUE;
    }
    if (HWND edit = GetDlgItem(kNameEdit)) {
        m_NameEdit.SubclassWindow(edit);
        ::SendMessageA(edit, EM_LIMITTEXT, kNameLimit, 0);
    }
    m_bEnable = m_bEnableAtOpening = KwWizardReadInt(Section(), "cameraEnable", 0);
    const char* device = m_pVideoPanel->GetCameraName(m_nCameraIndex);
    CKwString name = KwWizardReadString(Section(), "friendName", device != nullptr ? device : "");
    name = name.substr(0, kNameLimit);
    if (name.empty()) {
        KW_WARNING_TRACE("CWizardVideoName::OnInitDialog get friendname error.");
        name = "friendName";
    }
    m_strName = m_strNameAtOpening = name;
    ::CheckDlgButton(m_hWnd, kEnableBox, m_bEnable ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemTextA(m_hWnd, kNameEdit, m_strName.c_str());
    return TRUE;
}

void CWizardVideoName::OnEditUpdate()
{
    char text[kNameReadRoom] = "";
    ::GetDlgItemTextA(m_hWnd, kNameEdit, text, kNameReadRoom);
    const CKwString typed = text;
    CKwString trimmed = TrimLeft(typed, TRUE);
    trimmed = TrimLeft(trimmed, FALSE);
    trimmed = TrimRight(trimmed, TRUE);
    trimmed = TrimRight(trimmed, FALSE);
    if (!trimmed.empty()) {
        m_strName = typed;
    } else {
        KW_INFO_TRACE("CWizardVideoName::OnEditUpdate has null, return old name.");
        const CKwString message = KwMeetCoreString(kNameRefusedText);
        const CKwString caption = KwMeetCoreString(kNameRefusedCaption);
        ::MessageBoxA(m_hWnd, message.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
        m_strName = m_strNameAtOpening;
    }
    KwWizardWriteString(Section(), "friendName", m_strName.c_str());
}

LRESULT CWizardVideoName::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (id == kNameEdit && code == EN_KILLFOCUS) {
        OnEditUpdate();
        return 0;
    }
    if (code == BN_CLICKED) {
        if (id == kEnableBox) {
            m_bEnable = ::IsDlgButtonChecked(m_hWnd, kEnableBox) == BST_CHECKED;
            KwWizardWriteInt(Section(), "cameraEnable", m_bEnable ? 1 : 0);
        } else {
            KwWizardWriteInt(Section(), "cameraEnable", 1);
        }
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

void CWizardVideoName::OptionCancel()
{
    if (m_nCameraIndex >= 0) {
        KwWizardWriteString(Section(), "friendName", m_strNameAtOpening.c_str());
    }
    KwWizardWriteInt(Section(), "cameraEnable", m_bEnableAtOpening ? 1 : 0);
}

LRESULT CWizardVideoName::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    KwWizardPaintBack(m_hWnd, m_hBrush);
    ::CheckDlgButton(m_hWnd, kEnableBox, m_bEnable ? BST_CHECKED : BST_UNCHECKED);
    return 0;
}

LRESULT CWizardVideoName::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardVideoName::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    if (m_NameEdit.m_hWnd != nullptr) {
        m_NameEdit.UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}
