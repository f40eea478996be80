/*
 * Edits the capture and encoder parameters of one camera. GetVideoParam fills m_Record from the
 * engine and the camera's stored section, the controls change it, and SetVideoParam hands a
 * converted copy to the engine and stores it. In m_Record the bitrate is a position in the band
 * list; the copy for the engine carries the real rate. OptionCancel writes back m_RecordAtOpening,
 * the state from when the page was created.
 */
#include "WizardVideoParam.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "MeetCoreResources.h"
#include "WizardLook.h"
#include "WizardSettings.h"
#include "WizardVideoPanel.h"

namespace {

// Entry 0 is no real size, so the size index runs from 1 to 12. List position and stored
// "resolution" are one less: 640x480 has index 4, position 3 and stored value 3.
const int kParamSizes[CWizardVideoParam::kSizeCount][2] = {
    {0, 0},      {176, 144},  {320, 240},  {352, 288},   {640, 480},   {704, 576},  {720, 576},
    {1024, 768}, {1280, 720}, {1280, 800}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
// Text i describes kParamSizes[i + 1], so both tables must keep the same order.
const char* const kParamSizeTexts[] = {"176x144",  "320x240",  "352x288",  "640x480",   "704x576",   "720x576",
                                       "1024x768", "1280x720", "1280x800", "1280x1024", "1600x1200", "1920x1080"};
// Resource strings of the first six sizes (0: the literal always).
const UINT kParamSizeStrings[] = {3550, 3551, 3552, 3553, 0, 3554};
// The code never parses these texts: position p means (p + 1) * 5 frames per second, so the list
// has to go in steps of 5.
const char* const kParamRates[] = {"5", "10", "15", "20", "25", "30"};
const char* const kParamBands[] = {"64", "128", "256", "384", "512", "640", "768", "896", "1024", "1152", "2048"};
constexpr int kParamBandCount = 11;
// Equals 1 << 17, the shift in BitRateOf. Dividing a rate by it gives the list position again, so
// the two must change together.
constexpr int kParamBandStep = 131072;
// Less than one step, so dividing it gives position 0, the one it came from.
constexpr int kParamLowestBand = 65536;

// A stored size number (the index minus 1) outside 0 .. 11 falls back to 1.
int ParamSizeIndexOfKey(int aKey)
{
    // The result is 1 to 12 for any stored value and can index kParamSizes directly: 3 gives 4,
    // which is 640x480, while -1 or 12 gives 2, which is 320x240.
    return (aKey < 0 || aKey > 11) ? 2 : aKey + 1;
}

} // namespace

CWizardVideoParam::CWizardVideoParam(CWizardVideoPanel* aPanel) : m_pVideoPanel(aPanel)
{
    KW_INFO_TRACE("CWizardVideoParam::CWizardVideoParam");
}

CWizardVideoParam::~CWizardVideoParam() = default;

// Turns a list position into a rate: 1 gives 131072 and 3 gives 393216. Zero and negative
// positions give 65536.
int CWizardVideoParam::BitRateOf(int aIndex)
{
    return aIndex <= 0 ? kParamLowestBand : (aIndex << 17);
}

// Returns -1 for a size that is not in the table; the callers then leave m_nSizeIndex alone.
int CWizardVideoParam::SizeIndexOf(int aWidth, int aHeight)
{
    int found = -1;
    for (int i = 0; i < kSizeCount; ++i) {
        if (kParamSizes[i][0] == aWidth && kParamSizes[i][1] == aHeight) {
            found = i;
        }
    }
    return found;
}

// Null without a panel, and also for the index of -1 that the panel uses when there is no camera.
const char* CWizardVideoParam::Section() const
{
    return m_pVideoPanel != nullptr ? m_pVideoPanel->GetCameraName(m_nCameraIndex) : nullptr;
}

ZrVideoEngine* CWizardVideoParam::Engine() const
{
    return m_pVideoPanel != nullptr ? m_pVideoPanel->GetEngine() : nullptr;
}

// A camera with nothing stored gets codec 0, variable bit rate, 15 frames, band position 2 and
// 320x240. The size comes from "resolution" alone; the "width" and "height" keys are not read
// here.
void CWizardVideoParam::ReadStoredRecord(const char* aSection, VIDEO_PARAMETER_SETTING& aRecord)
{
    aRecord.codec = KwWizardReadInt(aSection, "nCodecType", 0);
    aRecord.IsVBR = KwWizardReadInt(aSection, "bVBRFlag", 1);
    aRecord.fps = KwWizardReadInt(aSection, "fps", 15);
    aRecord.bitrate = KwWizardReadInt(aSection, "netbandwidth", 2);
    const int size = ParamSizeIndexOfKey(KwWizardReadInt(aSection, "resolution", 1));
    aRecord.width = kParamSizes[size][0];
    aRecord.height = kParamSizes[size][1];
}

// Without an engine neither aRecord nor m_nSizeIndex is changed.
void CWizardVideoParam::GetVideoParam(VIDEO_PARAMETER_SETTING& aRecord)
{
    ZrVideoEngine* engine = Engine();
    if (engine == nullptr) {
        KW_ERROR_TRACE("CWizardVideoParam::GetVideoParam engine null.");
        return;
    }
    // The engine's current values fill the fields for which nothing is stored; the stored ones
    // then overwrite the rest.
    if (const VIDEO_PARAMETER_SETTING* current = engine->GetCaptureParameter(0)) {
        aRecord = *current;
    }
    ReadStoredRecord(Section(), aRecord);
    for (int i = 0; i < kSizeCount; ++i) {
        if (kParamSizes[i][0] == aRecord.width && kParamSizes[i][1] == aRecord.height) {
            m_nSizeIndex = i;
            break;
        }
    }
}

// Rate and band position are passed separately because aRecord.bitrate holds a rate when
// SetVideoParam calls and a position when OptionCancel does. "resolution" is taken from
// m_nSizeIndex, so callers must update that first.
void CWizardVideoParam::WriteRecord(const VIDEO_PARAMETER_SETTING& aRecord, int aBitRate, int aBandIndex)
{
    const char* section = Section();
    KwWizardWriteInt(section, "nCodecType", aRecord.codec);
    KwWizardWriteInt(section, "fps", aRecord.fps);
    KwWizardWriteInt(section, "height", aRecord.height);
    KwWizardWriteInt(section, "width", aRecord.width);
    KwWizardWriteInt(section, "bVBRFlag", aRecord.IsVBR);
    KwWizardWriteInt(section, "bitRate", aBitRate);
    KwWizardWriteInt(section, "resolution", m_nSizeIndex - 1);
    KwWizardWriteInt(section, "netbandwidth", aBandIndex);
}

// Applies the parameters to channel 0 and stores them. aRecord.bitrate must be a list position.
// With aEncoderOnly just the encoder is updated; otherwise the capture is stopped and started
// again.
void CWizardVideoParam::SetVideoParam(const VIDEO_PARAMETER_SETTING& aRecord, BOOL aEncoderOnly)
{
    ZrVideoEngine* engine = Engine();
    if (engine == nullptr) {
        KW_WARNING_TRACE("CWizardVideoParam::SetVideoParam get NULL.");
        return;
    }
    VIDEO_PARAMETER_SETTING copy = aRecord;
    // For codec 1, size and band come from the wizard section, which all cameras share, and
    // replace what was chosen here, in m_Record too. The mask turns a stored size of -1 into
    // 65535, which falls back to 320x240.
    if (aRecord.codec == 1) {
        const int size = ParamSizeIndexOfKey(KwWizardReadInt(kWizardSection, "hardwareresolution", 2) & 0xFFFF);
        const int band = KwWizardReadInt(kWizardSection, "hardwarenetbandwidth", 1) & 0xFFFF;
        m_Record.width = kParamSizes[size][0];
        m_Record.height = kParamSizes[size][1];
        m_Record.IsVBR = 0;
        m_Record.bitrate = band;
        copy = m_Record;
        copy.codec = aRecord.codec;
    }
    // Only the copy is converted. m_Record must keep the position, since OnComboxSelect compares
    // it with the list and the next call converts it again.
    copy.bitrate = BitRateOf(copy.bitrate);
    KW_INFO_TRACE("CWizardVideoPanel::SetVideoParam failed x|y|r|f: " << copy.width << "| " << copy.height << "| "
                                                                      << copy.bitrate << "| " << copy.fps);
    int result = 0;
    if (aEncoderOnly) {
        result = engine->UpdateEncoderParameter(0, &copy, 0, 0);
    } else {
        engine->Stop(0, 1);
        result = engine->SetCaptureParameter(0, 0, &copy);
        // Started whatever SetCaptureParameter returned, so a refused setting does not leave the
        // preview stopped.
        engine->StartPreview(0);
    }
    if (result != 0) {
        KW_WARNING_TRACE("CWizardVideoPanel::SetVideoParam failed rv: " << result);
    }
    // The size may have been replaced above, so the index is looked up again before WriteRecord
    // stores it.
    const int size = SizeIndexOf(copy.width, copy.height);
    if (size >= 0) {
        m_nSizeIndex = size;
    }
    // The division recovers the position: 262144 / 131072 is 2, and 65536 / 131072 is 0.
    WriteRecord(copy, copy.bitrate, copy.bitrate / kParamBandStep);
}

void CWizardVideoParam::SetCapType(int aSizeIndex)
{
    KW_INFO_TRACE("Select video cap type: " << aSizeIndex);
    // Index 0 is the empty entry and is refused like those above 12; both end up as 176x144.
    if (aSizeIndex >= 1 && aSizeIndex <= 12) {
        m_Record.width = kParamSizes[aSizeIndex][0];
        m_Record.height = kParamSizes[aSizeIndex][1];
    } else {
        m_Record.width = 176;
        m_Record.height = 144;
        KW_WARNING_TRACE("CAVWizardDlg::SetCapType, not support.");
    }
    SetVideoParam(m_Record, FALSE);
}

// Both records hold the bitrate as a list position, so the values can be compared directly.
BOOL CWizardVideoParam::IsParamUnchanged() const
{
    return m_Record.codec == m_RecordAtOpening.codec && m_Record.fps == m_RecordAtOpening.fps &&
           m_Record.height == m_RecordAtOpening.height && m_Record.width == m_RecordAtOpening.width &&
           m_Record.bitrate == m_RecordAtOpening.bitrate;
}

void CWizardVideoParam::OptionCancel()
{
    KW_INFO_TRACE("CWizardVideoParam::OptionCancel, idnex: " << m_nCameraIndex);
    ZrVideoEngine* engine = Engine();
    // The panel's Undo calls this for each camera, but they all use channel 0. Only the tab of the
    // current camera may stop it, and only if something was changed.
    if (!IsParamUnchanged() && m_nCameraIndex == m_pVideoPanel->GetCurrentCamera() && engine != nullptr) {
        engine->Stop(0, 1);
    }
    const int size = SizeIndexOf(m_RecordAtOpening.width, m_RecordAtOpening.height);
    if (size >= 0) {
        m_nSizeIndex = size;
    }
    // The opening bitrate is a position: converted for "bitRate", stored as it is for
    // "netbandwidth".
    WriteRecord(m_RecordAtOpening, BitRateOf(m_RecordAtOpening.bitrate), m_RecordAtOpening.bitrate);
    KW_INFO_TRACE("CWizardVideoParam::OptionCancel, idnex: " << m_nCameraIndex << " Leave.");
}

// A choice equal to the present value is ignored, which spares a needless restart of the preview.
// Size and rate restart the capture, while the band only updates the encoder.
void CWizardVideoParam::OnComboxSelect(int aList)
{
    const int position = static_cast<int>(::SendDlgItemMessageA(m_hWnd, aList, CB_GETCURSEL, 0, 0));
    if (position < 0) {
        return;
    }
    if (aList == kSizeList) {
        if (position + 1 != m_nSizeIndex) {
            m_nSizeIndex = position + 1;
            SetCapType(m_nSizeIndex);
        }
    } else if (aList == kRateList) {
        // At 15 frames the quotient is 3, the same as position 2 plus 1, so nothing happens.
        // Position 4 gives 25.
        if (position + 1 != m_Record.fps / 5) {
            m_Record.fps = (position + 1) * 5;
            KW_INFO_TRACE("Select video cap fps: " << m_Record.fps);
            SetVideoParam(m_Record, FALSE);
        }
    } else if (aList == kBandList) {
        if (position != m_Record.bitrate) {
            m_Record.bitrate = position;
            KW_INFO_TRACE("Select video enc bitrate: " << position);
            SetVideoParam(m_Record, TRUE);
        }
    }
}

LRESULT CWizardVideoParam::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (code == CBN_SELCHANGE) {
        OnComboxSelect(id);
        return 0;
    }
    if (code != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    if (id == kVbrBox) {
        m_Record.IsVBR = ::IsDlgButtonChecked(m_hWnd, kVbrBox) == BST_CHECKED ? 1 : 0;
        SetVideoParam(m_Record, TRUE);
    } else if (id == kFilterButton || id == kCrossbarButton) {
        ZrVideoEngine* engine = Engine();
        if (engine == nullptr) {
            KW_WARNING_TRACE("CWizardVideoParam::OnBtClick engine null, index: " << m_nCameraIndex);
        } else {
            // 1 and 2 select the same driver dialogs that OnInitDialog asks about with
            // IsDriverSupportedDialog.
            engine->DisplayDriverDialog(m_hWnd, id == kFilterButton ? 1 : 2, m_nCameraIndex);
        }
    } else {
        aHandled = FALSE;
    }
    return 0;
}

LRESULT CWizardVideoParam::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CWizardVideoParam::OnInitDialog index: " << m_nCameraIndex);
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    for (const auto& list : {std::make_pair(&m_SizeList, kSizeList), std::make_pair(&m_RateList, kRateList),
                             std::make_pair(&m_BandList, kBandList)}) {
        if (HWND window = GetDlgItem(list.second)) {
            list.first->SubclassWindow(window);
        }
    }
    // Has to come before the lists are set, because the selections are derived from m_Record and
    // m_nSizeIndex.
    GetVideoParam(m_Record);
    // Six lines end at 720x576; twelve cover the whole table.
    const int sizes = KwWizardReadInt(kWizardSection, "VideoQuality", 0) != 0 ? 12 : 6;
    for (int i = 0; i < sizes; ++i) {
        // The string table has just six entries, so the test for i must come first. A zero entry
        // or an empty resource string leads to the literal text.
        CKwString text = i < 6 && kParamSizeStrings[i] != 0 ? KwMeetCoreString(kParamSizeStrings[i]) : CKwString();
        if (text.empty()) {
            text = kParamSizeTexts[i];
        }
        ::SendDlgItemMessageA(m_hWnd, kSizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    for (const char* rate : kParamRates) {
        ::SendDlgItemMessageA(m_hWnd, kRateList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    }
    for (int i = 0; i < kParamBandCount; ++i) {
        ::SendDlgItemMessageA(m_hWnd, kBandList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kParamBands[i]));
    }
    ::SendDlgItemMessageA(m_hWnd, kSizeList, CB_SETCURSEL, m_nSizeIndex - 1, 0);
    ::SendDlgItemMessageA(m_hWnd, kRateList, CB_SETCURSEL, m_Record.fps / 5 - 1, 0);
    ::SendDlgItemMessageA(m_hWnd, kBandList, CB_SETCURSEL, m_Record.bitrate, 0);
    ::CheckDlgButton(m_hWnd, kVbrBox, m_Record.IsVBR ? BST_CHECKED : BST_UNCHECKED);
    // Taken before the user can change anything; IsParamUnchanged and OptionCancel depend on it.
    m_RecordAtOpening = m_Record;
    struct
    {
        CPellamBmpButton& m_Button;
        int m_nId;
        UINT m_Normal, m_Pressed, m_Hover, m_Disabled;
    } const buttons[] = {{m_FilterButton, kFilterButton, 3981, 3980, 3982, 3979},
                         {m_CrossbarButton, kCrossbarButton, 3985, 3984, 3986, 3983}};
    for (const auto& b : buttons) {
        // The bitmaps are set only if the control exists and could be subclassed.
        if (HWND window = GetDlgItem(b.m_nId); window != nullptr && b.m_Button.SubclassWindow(window)) {
            b.m_Button.SetBitmaps(b.m_Normal, b.m_Pressed, b.m_Hover, b.m_Disabled);
            b.m_Button.SetAutoSize(TRUE);
        }
    }
    if (ZrVideoEngine* engine = Engine()) {
        // Each button is usable only if the camera's driver offers that dialog. Without an engine
        // the buttons keep the state they already have.
        const BOOL filter = engine->IsDriverSupportedDialog(m_hWnd, 1, m_nCameraIndex);
        const BOOL crossbar = engine->IsDriverSupportedDialog(m_hWnd, 2, m_nCameraIndex);
        KW_INFO_TRACE("CWizardVideoParam::OnInitDialog VideoCaptureFilter enable: " << filter
                                                                                    << ", index: " << m_nCameraIndex);
        KW_INFO_TRACE("CWizardVideoParam::OnInitDialog VideoCaptureCrossbar enable: " << crossbar
                                                                                      << ", index: " << m_nCameraIndex);
        ::EnableWindow(GetDlgItem(kFilterButton), filter);
        ::EnableWindow(GetDlgItem(kCrossbarButton), crossbar);
    } else {
        KW_WARNING_TRACE("CWizardVideoParam::OnInitDialog engine null, index: " << m_nCameraIndex);
    }
    // Lets the dialog manager set the initial focus.
    return TRUE;
}

LRESULT CWizardVideoParam::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    KwWizardPaintBack(m_hWnd, m_hBrush);
    return 0;
}

LRESULT CWizardVideoParam::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardVideoParam::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    // The controls still exist during this message, so they can be detached here. One that was
    // never subclassed has a null handle and is passed over.
    for (CFlatComboBox* list : {&m_SizeList, &m_RateList, &m_BandList}) {
        if (list->m_hWnd != nullptr) {
            list->UnsubclassWindow();
        }
    }
    for (CPellamBmpButton* button : {&m_FilterButton, &m_CrossbarButton}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}
