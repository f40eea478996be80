/*
 * Keeps one camera's capture properties in m_Records, fills them from the camera's stored section
 * when the dialog opens and mirrors them in sliders and check boxes. A user change updates the
 * record first and then goes through SetCaptureProperty, which stores the plain value and gives
 * the engine a shifted one. A second copy taken at opening lets OptionCancel put the stored values
 * back. m_nCameraIndex has to be set before the dialog is created, because OnInitDialog reads the
 * section it selects.
 */
#include "WizardVideoProperty.h"

#include <cstdio>

#include "KwControlsTrackBar.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "WizardLook.h"
#include "WizardSettings.h"
#include "WizardVideoPanel.h"

namespace {

constexpr int kPropertyThumb = 3813;
// The position in this list is the property id: it indexes m_Records and is also the id handed to
// the engine, so the order must not change. Hue (3) has no control in the tables below.
const char* const kPropertyKeys[CWizardVideoProperty::kCount] = {
    "NoiseReduction", "Brightness", "Contrast", "Hue", "Saturation", "Sharpness", "FlipV", "Deinterlace"};

// The four sliders: property, control, offset (the range is 0 .. 2 x offset) and label.
struct CPropertySlider
{
    int m_nId;
    int m_nControl;
    // Added to a value to get the slider position, because the range starts at 0: brightness -255
    // .. 255 is shown as 0 .. 510, with 0 in the middle at 255.
    int m_nOffset;
    int m_nLabel;
};
// Entry i belongs to m_TrackBars[i], so the number of rows must agree with that array and with the
// loop in OnInitDialog.
const CPropertySlider kPropertySliders[] = {
    {1, 3814, 255, 3818}, {2, 3815, 16, 3819}, {4, 3827, 100, 3829}, {5, 3828, 32, 3830}};
// The three check boxes by property.
const int kPropertyBoxes[][2] = {{0, 3964}, {6, 3840}, {7, 3841}};

} // namespace

CWizardVideoProperty::CWizardVideoProperty(CWizardVideoPanel* aPanel) : m_pVideoPanel(aPanel)
{
    KW_INFO_TRACE("CWizardVideoProperty::CWizardVideoProperty");
}

CWizardVideoProperty::~CWizardVideoProperty() = default;

// Looked up on each call, so a new m_nCameraIndex redirects later reads and writes to another
// camera's section. Gives null without a panel.
const char* CWizardVideoProperty::Section() const
{
    return m_pVideoPanel != nullptr ? m_pVideoPanel->GetCameraName(m_nCameraIndex) : nullptr;
}

LRESULT CWizardVideoProperty::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CWizardVideoProperty::OnInitDialog index: " << m_nCameraIndex);
    // Used for the background and the control colours, so it has to live until OnDestroy.
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    if (HWND button = GetDlgItem(kDefaultsButton); button != nullptr && m_Defaults.SubclassWindow(button)) {
        m_Defaults.SetBitmaps(3973, 3972, 3971, 3970);
        m_Defaults.SetAutoSize(TRUE);
        m_Defaults.ShowWindow(SW_SHOW);
    }
    // The ranges must be set before ShowRecords, since a track bar clamps its position: brightness
    // 0 needs position 255, beyond the default maximum of 100.
    for (int i = 0; i < 4; ++i) {
        if (HWND bar = GetDlgItem(kPropertySliders[i].m_nControl);
            bar != nullptr && m_TrackBars[i].SubclassWindow(bar)) {
            m_TrackBars[i].SetThumbBitmap(kPropertyThumb);
        }
        ::SendDlgItemMessageA(m_hWnd, kPropertySliders[i].m_nControl, TBM_SETRANGE, TRUE,
                              MAKELPARAM(0, 2 * kPropertySliders[i].m_nOffset));
    }
    GetCaptureProperty(m_Records);
    ShowRecords();
    // The copy is taken after loading, so it holds the stored values and not zeros.
    for (int i = 0; i < kCount; ++i) {
        m_RecordsAtOpening[i] = m_Records[i];
    }
    return TRUE;
}

void CWizardVideoProperty::ShowRecords()
{
    // The label shows the signed value and not the position: contrast -5 puts the slider at 11 and
    // the label at -5.
    for (const CPropertySlider& s : kPropertySliders) {
        ::SendDlgItemMessageA(m_hWnd, s.m_nControl, TBM_SETPOS, TRUE, m_Records[s.m_nId].m_nValue + s.m_nOffset);
        ::SetDlgItemInt(m_hWnd, s.m_nLabel, static_cast<UINT>(m_Records[s.m_nId].m_nValue), TRUE);
    }
    for (const auto& box : kPropertyBoxes) {
        ::CheckDlgButton(m_hWnd, box[1], m_Records[box[0]].m_nValue != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CWizardVideoProperty::ReadStoredRecords(const char* aSection, CRecord* aRecords)
{
    // Without a section the values already in aRecords stay, and only the enable flags are worked
    // out again from them.
    for (int i = 0; i < kCount; ++i) {
        if (aSection != nullptr) {
            aRecords[i].m_nValue = KwWizardReadInt(aSection, kPropertyKeys[i], i == 0 ? 16 : 0);
        }
        aRecords[i].m_nEnable = aRecords[i].m_nValue != 0 ? 1 : 0;
    }
}

void CWizardVideoProperty::GetCaptureProperty(CRecord* aRecords)
{
    if (m_pVideoPanel == nullptr) {
        KW_ERROR_TRACE("WizardVideoProperty::GetCaptureProperty param NULL.");
        return;
    }
    ReadStoredRecords(Section(), aRecords);
    for (int i = 0; i < kCount; ++i) {
        KW_INFO_TRACE("WizardVideoProperty::GetCaptureProperty id: " << i << " value: " << aRecords[i].m_nValue);
    }
}

// aId must be 0 .. 7. The record is not changed here, so callers set m_Records first, as the
// enable flag is read from it.
void CWizardVideoProperty::SetCaptureProperty(int aId, int aValue, BOOL aForce)
{
    if (m_pVideoPanel == nullptr) {
        KW_ERROR_TRACE("WizardVideoProperty::SetCaptureProperty param NULL.");
        return;
    }
    // Stored before the engine is looked for, so the setting is kept even when no engine is there.
    KwWizardWriteInt(Section(), kPropertyKeys[aId], aValue);
    ZrVideoEngine* engine = m_pVideoPanel->GetEngine();
    if (engine == nullptr) {
        return;
    }
    // Only the engine sees the shift: contrast -16 .. 16 goes as 0 .. 32, a sharpness of 5 goes as
    // 37 and 0 stays 0. Noise reduction goes as 16 even when switched off; its enable flag carries
    // the off state.
    int value = aValue;
    if (aId == 0) {
        value = 16;
    } else if (aId == 2) {
        value = aValue + 16;
    } else if (aId == 5 && aValue != 0) {
        value = aValue + 32;
    }
    const int enable = aForce ? 1 : m_Records[aId].m_nEnable;
    engine->SetCaptureProperty(0, aId, value, enable);
    KW_INFO_TRACE("WizardVideoProperty::SetCaptureProperty id: " << aId << " key: " << kPropertyKeys[aId]
                                                                 << " value: " << value);
}

// Writes the section again as well as the engine, so it needs records loaded by OnInitDialog;
// before that they are zeros, which would replace the stored values.
void CWizardVideoProperty::SetCapturePropertyAll()
{
    for (int i = 0; i < kCount; ++i) {
        SetCaptureProperty(i, m_Records[i].m_nValue, FALSE);
    }
}

void CWizardVideoProperty::SetPropertyDefault()
{
    for (int i = 0; i < kCount; ++i) {
        m_Records[i].m_nValue = i == 0 ? 16 : 0;
        m_Records[i].m_nEnable = i == 0 ? 1 : 0;
    }
    for (int i = 0; i < kCount; ++i) {
        // Forced, because the records of properties 1 .. 7 were just marked disabled and the
        // engine should still take their zero values.
        SetCaptureProperty(i, m_Records[i].m_nValue, TRUE);
        KW_INFO_TRACE("WizardVideoProperty::SetPropertyDefault id: " << i << " value: " << m_Records[i].m_nValue);
    }
    ShowRecords();
}

// Restores the section only; the engine and m_Records are not touched. The enable flags need no
// storing, as ReadStoredRecords derives them from the values.
void CWizardVideoProperty::OptionCancel()
{
    for (int i = 0; i < kCount; ++i) {
        KwWizardWriteInt(Section(), kPropertyKeys[i], m_RecordsAtOpening[i].m_nValue);
    }
}

LRESULT CWizardVideoProperty::OnTrackBarPos(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    for (const CPropertySlider& s : kPropertySliders) {
        if (s.m_nControl != static_cast<int>(aWParam)) {
            continue;
        }
        // Contrast at position 20 gives 4, which is stored as 4 and sent to the engine as 20
        // again.
        const int value = static_cast<int>(::SendDlgItemMessageA(m_hWnd, s.m_nControl, TBM_GETPOS, 0, 0)) - s.m_nOffset;
        if (m_pVideoPanel != nullptr && m_pVideoPanel->GetEngine() != nullptr) {
            // Set before the call, which reads this flag; moving a slider enables its property
            // even at value 0. Without an engine only the label follows the slider.
            m_Records[s.m_nId].m_nEnable = 1;
            m_Records[s.m_nId].m_nValue = value;
            SetCaptureProperty(s.m_nId, value, FALSE);
        }
        ::SetDlgItemInt(m_hWnd, s.m_nLabel, static_cast<UINT>(value), TRUE);
    }
    return 0;
}

LRESULT CWizardVideoProperty::OnButtonPress(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (reinterpret_cast<HWND>(aLParam) == m_Defaults.m_hWnd) {
        SetPropertyDefault();
    }
    return 0;
}

LRESULT CWizardVideoProperty::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    if (HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    const BOOL checked = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
    if (id == 3840 || id == 3841) {
        const int property = id == 3840 ? 6 : 7;
        m_Records[property].m_nValue = m_Records[property].m_nEnable = checked ? 1 : 0;
        SetCaptureProperty(property, m_Records[property].m_nValue, FALSE);
        return 0;
    }
    if (id == 3964) {
        m_Records[0].m_nEnable = checked ? 1 : 0;
        // Storing 0 is what keeps the box clear at the next opening, since the value decides both
        // the tick and the enable flag.
        m_Records[0].m_nValue = checked ? 16 : 0;
        SetCaptureProperty(0, m_Records[0].m_nValue, FALSE);
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CWizardVideoProperty::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    KwWizardPaintBack(m_hWnd, m_hBrush);
    return 0;
}

LRESULT CWizardVideoProperty::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardVideoProperty::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    // The controls are released while their windows still exist; the test skips one that was never
    // subclassed.
    if (m_Defaults.m_hWnd != nullptr) {
        m_Defaults.UnsubclassWindow();
    }
    for (CPellamTrackBar& bar : m_TrackBars) {
        if (bar.m_hWnd != nullptr) {
            bar.UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}
