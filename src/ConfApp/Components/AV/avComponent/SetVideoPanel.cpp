/*
 * Runs the camera settings dialog between two sides: the component fills m_param and m_props, and
 * the user's edits leave through m_pSink. OnCommand and OnSliderChanged update the held values
 * first and then call SendSetParam or SendSetFilterParam, which drop the call until the matching
 * values have been given. Each fill also takes a second copy, which OptionCancel sends back. List
 * positions double as table indexes, so the tables here, the order in which the lists are filled
 * and the sums in ShowParams and OnCommand must agree.
 */
#include "SetVideoPanel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "avComponentBase.h"
#include "avResources.h"

namespace {

constexpr UINT kVideoThumb = 13011;

struct CaptureSize
{
    const char* m_text;
    UINT m_string; // 0: always the text
    int m_width;
    int m_height;
};
// The order carries meaning: entry i is resolution code i + 1, so 640x480 at index 3 is code 4.
// CameraChannel maps the same codes through its own table, and both must keep one order.
constexpr CaptureSize kCaptureSizes[CSetVideoPanel::kSizeCount] = {
    {"176x144", 3550, 176, 144},  {"320x240", 3551, 320, 240},  {"352x288", 3552, 352, 288},
    {"640x480", 3553, 640, 480},  {"704x576", 0, 704, 576},     {"720x576", 3554, 720, 576},
    {"1024x768", 0, 1024, 768},   {"1280x720", 0, 1280, 720},   {"1280x800", 0, 1280, 800},
    {"1280x1024", 0, 1280, 1024}, {"1600x1200", 0, 1600, 1200}, {"1920x1080", 0, 1920, 1080}};

// Position p stands for (p + 1) * 5 frames. ShowParams and OnCommand compute that and do not parse
// these texts.
constexpr const char16_t* kFpsTexts[CSetVideoPanel::kFpsCount] = {u"5", u"10", u"15", u"20", u"25", u"30"};
// The labels are kbit/s; the first entry is the smallest rate a camera sends.
constexpr int kBitRateLabels[CSetVideoPanel::kBitRateCount] = {64, 128, 256, 384, 512, 640, 768, 896, 1024, 1152, 2048};

// Each byte becomes one UTF-16 unit without decoding, which is right for digits and ASCII labels.
std::u16string WidenAscii(const std::string& aText)
{
    return std::u16string(aText.begin(), aText.end());
}

// CB_ADDSTRING appends only in a box without CBS_SORT; a sorted box would part the positions from
// the table indexes.
void AddComboItem(HWND aCombo, const std::u16string& aText)
{
    ::SendMessageW(aCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aText.c_str()));
}

} // namespace

int32_t CSetVideoPanel::BitRateOf(int aIndex)
{
    if (aIndex < 0 || aIndex >= kBitRateCount) {
        return 0;
    }
    return kBitRateLabels[aIndex] * 1024;
}

// Example: 300000 is 37856 away from 262144 and 93216 away from 393216, so the result is 2. Rates
// beyond either end give the first or the last position.
int CSetVideoPanel::BitRateIndex(int32_t aRate)
{
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < kBitRateCount; ++i) {
        // 64 bits keep the difference from overflowing for rates near the ends of int32_t.
        const int64_t distance = std::abs(static_cast<int64_t>(aRate) - BitRateOf(i));
        // The strict comparison leaves a tie with the earlier entry: 98304 lies midway between
        // 65536 and 131072 and gives 0.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

CSetVideoPanel::~CSetVideoPanel()
{
    // DestroyWindow runs OnDestroy before it returns, while the members are still alive, so the
    // controls are unsubclassed before their wrappers go.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

// Both flags fall so that values held for the former channel cannot be sent under the new id;
// parameters and properties must be given again.
void CSetVideoPanel::SetChannelId(DWORD aChannelId)
{
    m_nChannelId = aChannelId;
    m_bParamSet = FALSE;
    m_bPropertySet = FALSE;
}

void CSetVideoPanel::SetCaptureParamShown(const VideoCaptureParam& aParam)
{
    m_param = aParam;
    m_param.nBitRate = BitRateIndex(aParam.nBitRate);
    // Saved after the conversion, so OptionCancel compares a position with a position.
    m_savedParam = m_param;
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ShowParams();
    }
    m_bParamSet = TRUE;
}

void CSetVideoPanel::SetPropertyShown(int aIndex, int aValue)
{
    if (aIndex >= 0 && aIndex < kProperties) {
        m_props[aIndex] = aValue;
    }
    // The whole array is taken, so edits made to other properties since the last call become part
    // of what Cancel returns to.
    for (int i = 0; i < kProperties; ++i) {
        m_savedProps[i] = m_props[i];
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ShowProperties();
    }
    m_bPropertySet = TRUE;
}

void CSetVideoPanel::ShowProperties()
{
    // The track bars count from 0, so the signed value is shifted by the slider's zero: property 1
    // stands at 0 for -255 and at 255 for 0. The text shows the unshifted value.
    for (int i = 0; i < 4; ++i) {
        const Slider& slider = kSliders[i];
        const int value = m_props[slider.m_property];
        m_sliders[i].SetPos(value + slider.m_offset);
        ::SetDlgItemTextW(m_hWnd, slider.m_text, reinterpret_cast<LPCWSTR>(WidenAscii(std::to_string(value)).c_str()));
    }
    ::CheckDlgButton(m_hWnd, kNoise, m_props[0] != 0 ? BST_CHECKED : BST_UNCHECKED);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Codes count from 1 and frame rates go in fives: code 2 selects position 1, and 15 frames select
// position 2. A rate between two entries shows the lower one, so 12 shows as 10. CB_SETCURSEL
// raises no CBN_SELCHANGE, so filling does not come back as an edit.
void CSetVideoPanel::ShowParams()
{
    // A position the list does not hold (a large size without "VideoQuality") shows no selection.
    ::SendMessageW(m_hSize, CB_SETCURSEL, static_cast<WPARAM>(m_param.nResolution - 1), 0);
    ::SendMessageW(m_hFps, CB_SETCURSEL, static_cast<WPARAM>(m_param.nFps / 5 - 1), 0);
    ::SendMessageW(m_hBitRate, CB_SETCURSEL, static_cast<WPARAM>(m_param.nBitRate), 0);
    ::CheckDlgButton(m_hWnd, kVbr, m_param.bVBR != 0 ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CSetVideoPanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_btnOK.SubclassWindow(::GetDlgItem(m_hWnd, kOk));
    m_btnOK.SetBitmaps(3556, 3560, 3561);
    m_btnOK.SetBmpDisable(3561);
    m_btnOK.SetAutoSize(TRUE);
    m_btnCancel.SubclassWindow(::GetDlgItem(m_hWnd, kCancel));
    m_btnCancel.SetBitmaps(3557, 3558, 3559);
    m_btnCancel.SetBmpDisable(3559);
    m_btnCancel.SetAutoSize(TRUE);
    // The range has to be set before ShowProperties sets positions, because a standard track bar
    // starts with 0 to 100 and clamps to its range.
    for (int i = 0; i < 4; ++i) {
        HWND bar = ::GetDlgItem(m_hWnd, kSliders[i].m_control);
        m_sliders[i].SubclassWindow(bar);
        m_sliders[i].SetThumbBitmap(kVideoThumb);
        m_sliders[i].SetBkColor(kBack);
        ::SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, kSliders[i].m_range));
    }
    // ShowProperties below redraws at once, and OnPaint and OnCtlColor need this brush by then.
    m_hBkBrush = ::CreateSolidBrush(kBack);
    m_hSize = ::GetDlgItem(m_hWnd, kSize);
    m_hFps = ::GetDlgItem(m_hWnd, kFps);
    m_hBitRate = ::GetDlgItem(m_hWnd, kBitRate);
    m_sizeCombo.SubclassWindow(m_hSize);
    m_fpsCombo.SubclassWindow(m_hFps);
    m_bitRateCombo.SubclassWindow(m_hBitRate);
    ShowProperties();

    const int sizes = KwAVReadSettingInt("VideoQuality", 0) != 0 ? kSizeCount : kBaseSizeCount;
    for (int i = 0; i < sizes; ++i) {
        // Text id 0 and an empty loaded text both fall back to the built-in label.
        std::string text = kCaptureSizes[i].m_string != 0 ? KwAVLoadText(kCaptureSizes[i].m_string) : "";
        AddComboItem(m_hSize, WidenAscii(text.empty() ? kCaptureSizes[i].m_text : text));
    }
    for (const char16_t* text : kFpsTexts) {
        AddComboItem(m_hFps, text);
    }
    for (int label : kBitRateLabels) {
        AddComboItem(m_hBitRate, WidenAscii(std::to_string(label)));
    }
    // A selection fails on an empty list, so this waits until all three are filled.
    ShowParams();

    ::ShowWindow(::GetDlgItem(m_hWnd, kHidden), SW_HIDE);
    for (int id : kDisabled) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    // For the gateway, CameraChannel takes size and bit rate from process-wide defaults and
    // SetCaptureParam turns VBR off, so these choices would not count. The frame rate is still
    // honoured and its box stays open.
    for (int id : {kSize, kBitRate, kVbr}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), m_bSend323 ? FALSE : TRUE);
    }
    return TRUE;
}

// The object may get another window later, so what is tied to this one is undone. Child windows
// still exist during their parent's WM_DESTROY, so the wrappers let go of live handles.
LRESULT CSetVideoPanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hBkBrush != nullptr) {
        ::DeleteObject(m_hBkBrush);
        m_hBkBrush = nullptr;
    }
    for (CConfBmpButton* button : {&m_btnOK, &m_btnCancel}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    for (CPellamTrackBar& slider : m_sliders) {
        if (slider.m_hWnd != nullptr) {
            slider.UnsubclassWindow();
        }
    }
    for (CPellamComboxEx* combo : {&m_sizeCombo, &m_fpsCombo, &m_bitRateCombo}) {
        if (combo->m_hWnd != nullptr) {
            combo->UnsubclassWindow();
        }
    }
    m_hSize = m_hFps = m_hBitRate = nullptr;
    m_bSend323 = FALSE;
    aHandled = FALSE;
    return 0;
}

LRESULT CSetVideoPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CSetVideoPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, m_hBkBrush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CSetVideoPanel::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkColor(reinterpret_cast<HDC>(aWParam), kBack);
    // The system uses the brush after the return and does not free it, hence a member that lives
    // until OnDestroy.
    return reinterpret_cast<LRESULT>(m_hBkBrush);
}

void CSetVideoPanel::SendSetParam()
{
    KW_INFO_TRACE_THIS("CSetVideoPanel::SendSetParam, param: " << m_param.nBitRate << " -- " << m_param.nFps << " -- "
                                                               << m_param.nResolution << "--" << m_param.nCodecType
                                                               << "--" << m_bParamSet);
    // A refused call leaves m_bChanged set; only a sent record clears it.
    if (m_pSink == nullptr || !m_bChanged || !m_bParamSet) {
        return;
    }
    // The copy turns the position into a rate (3 becomes 393216) while m_param keeps the position.
    // It is a local, so the sink's pointer is good only during the call.
    VideoCaptureParam sent = m_param;
    sent.nBitRate = BitRateOf(m_param.nBitRate);
    m_pSink->OnSetVideoParam(&sent, m_nChannelId);
    m_bChanged = FALSE;
}

// There is no changed flag here: once a property has been given, even an equal value is sent
// again.
void CSetVideoPanel::SendSetFilterParam(int aIndex, int aValue)
{
    KW_INFO_TRACE_THIS("CSetVideoPanel::SendSetFilterParam, param: " << aIndex << "--" << aValue << "--"
                                                                     << m_bPropertySet);
    if (m_pSink != nullptr && m_bPropertySet) {
        m_pSink->OnSetVideoFilterParam(aIndex, aValue, m_nChannelId);
    }
}

void CSetVideoPanel::SetCapType(int aCode)
{
    // A list without a selection reports -1, which arrives as code 0. The size then becomes
    // 176x144, but nResolution stays and nothing is sent.
    if (aCode < 1 || aCode > kSizeCount) {
        m_param.nWidth = 176;
        m_param.nHeight = 144;
        KW_WARNING_TRACE_THIS("CSetVideoPanel::SetCapType, not support.");
        return;
    }
    m_param.nResolution = aCode;
    m_param.nLogged = 0;
    m_param.nWidth = kCaptureSizes[aCode - 1].m_width;
    m_param.nHeight = kCaptureSizes[aCode - 1].m_height;
    SendSetParam();
}

// Edits have normally gone out already, so SendSetParam sends only what is still pending. The
// properties are sent once more regardless.
void CSetVideoPanel::OptionApply()
{
    KW_INFO_TRACE_THIS("CSetVideoPanel::OptionApply enter.");
    SendSetParam();
    m_bChanged = TRUE;
    for (int i = 0; i < kSentProperties; ++i) {
        SendSetFilterParam(i, m_props[i]);
    }
    ::DestroyWindow(m_hWnd);
}

void CSetVideoPanel::OptionCancel()
{
    KW_INFO_TRACE_THIS("CSetVideoPanel::OptionCancel enter.");
    // The VBR flag is not among the compared words: it was sent when it was clicked.
    if (m_param.nBitRate != m_savedParam.nBitRate || m_param.nResolution != m_savedParam.nResolution ||
        m_param.nFps != m_savedParam.nFps) {
        // The whole record goes back, and the flag is raised by hand because SendSetParam skips a
        // record not marked as changed.
        m_param = m_savedParam;
        m_bChanged = TRUE;
        SendSetParam();
    }
    for (int i = 0; i < kProperties; ++i) {
        m_props[i] = m_savedProps[i];
    }
    m_bChanged = TRUE;
    for (int i = 0; i < kSentProperties; ++i) {
        SendSetFilterParam(i, m_props[i]);
    }
    // Cleared only after the sends above, which need both flags.
    m_bParamSet = FALSE;
    m_bPropertySet = FALSE;
    ::DestroyWindow(m_hWnd);
}

LRESULT CSetVideoPanel::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int code = HIWORD(aWParam);
    const int id = LOWORD(aWParam);
    if (code == CBN_SELCHANGE) {
        const int position = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, id), CB_GETCURSEL, 0, 0));
        if (id == kSize) {
            if (position + 1 != m_param.nResolution) {
                m_bChanged = TRUE;
                SetCapType(position + 1);
            }
        } else if (id == kFps) {
            // Position 2 gives 15. An equal rate is not sent again.
            const int fps = (position + 1) * 5;
            if (fps != m_param.nFps) {
                m_bChanged = TRUE;
                KW_INFO_TRACE_THIS("CSetVideoPanel::SetCapFps, Select video cap fps: " << fps);
                m_param.nFps = fps;
                SendSetParam();
            }
        } else if (id == kBitRate) {
            if (position != m_param.nBitRate) {
                m_bChanged = TRUE;
                KW_INFO_TRACE_THIS("CSetVideoPanel::SetCapFps, Select video enc bitrate: " << position);
                m_param.nBitRate = position;
                SendSetParam();
            }
        } else {
            aHandled = FALSE;
        }
        return 0;
    }
    // BN_CLICKED is 0, and so is the code when Escape sends IDCANCEL, so both pass this test.
    if (code != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    if (id == kOk) {
        OptionApply();
    } else if (id == kCancel || id == IDCANCEL || id == kIdClose) {
        OptionCancel();
    } else if (id == kVbr) {
        m_param.bVBR = ::IsDlgButtonChecked(m_hWnd, kVbr) == BST_CHECKED ? 1 : 0;
        m_bChanged = TRUE;
        SendSetParam();
    } else if (id == kNoise) {
        // The box knows only on and off: ShowProperties checks it for any nonzero value, while a
        // click stores 16 or 0.
        m_props[0] = ::IsDlgButtonChecked(m_hWnd, kNoise) == BST_CHECKED ? kNoiseOn : 0;
        SendSetFilterParam(0, m_props[0]);
    } else {
        aHandled = FALSE;
    }
    return 0;
}

LRESULT CSetVideoPanel::OnSliderChanged(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    for (int i = 0; i < 4; ++i) {
        const Slider& slider = kSliders[i];
        if (aWParam != static_cast<WPARAM>(slider.m_control)) {
            continue;
        }
        // Undoes the shift of ShowProperties: position 155 on the bar of property 4 is the value
        // 55.
        const int value = m_sliders[i].GetPos() - slider.m_offset;
        m_props[slider.m_property] = value;
        ::SetDlgItemTextW(m_hWnd, slider.m_text, reinterpret_cast<LPCWSTR>(WidenAscii(std::to_string(value)).c_str()));
        SendSetFilterParam(slider.m_property, value);
    }
    return 0;
}
