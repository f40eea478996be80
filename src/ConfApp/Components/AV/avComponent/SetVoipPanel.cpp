/*
 * Keeps two arrays of voice parameters, one as received and one as currently set, and moves user
 * edits to the sink. SetParam fills both arrays and the controls; OnCommand and OnSliderChanged
 * pass edits to SendSetParam, which touches only the current array. RestoreParams can therefore
 * send the received values back on Cancel or when another user takes over the dialog. The window
 * has to be created before SetUserId, because OnInitDialog sets the id to zero.
 */
#include "SetVoipPanel.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"

namespace {

constexpr UINT kDialogThumb = 13011;
// The list position is itself the value of parameter 2, so reordering these changes what is sent.
constexpr const char16_t* kQualities[] = {u"16kbps", u"32kbps", u"42kbps"};
// Cancel sends the received values back in this order.
constexpr int kRestoreOrder[CSetVoipPanel::kParams] = {3, 4, 5, 6, 7, 2, 0, 1};

} // namespace

CSetVoipPanel::~CSetVoipPanel()
{
    // OnDestroy runs inside this call, while the control wrappers still exist.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

// A nonzero id means the dialog still serves someone. The old values go back before the id
// changes, since SendSetParam addresses whoever m_nUserId names at that moment.
void CSetVoipPanel::SetUserId(DWORD aUserId)
{
    if (m_nUserId != 0) {
        KW_INFO_TRACE_THIS("CSetVoipPanel::SetUserId, already open, cancel the old.");
        RestoreParams();
    }
    m_nUserId = aUserId;
}

// An index outside 0 to 7 is not stored but is still passed to the sink. m_received stays
// untouched, which keeps Cancel possible.
void CSetVoipPanel::SendSetParam(int aIndex, int aValue)
{
    KW_INFO_TRACE_THIS("CSetVoipPanel::SendSetParam, param: " << aIndex << " -- " << aValue);
    if (aIndex >= 0 && aIndex < kParams) {
        m_current[aIndex] = aValue;
    }
    if (m_pSink != nullptr) {
        m_pSink->OnSetVoipParam(aIndex, aValue, m_nUserId);
    }
}

// Replaces the current values with the received ones for all eight parameters, not just the one
// given, and does not call the sink.
void CSetVoipPanel::SetParam(int aIndex, int aValue)
{
    if (aIndex >= 0 && aIndex < kParams) {
        m_received[aIndex] = aValue;
    }
    for (int i = 0; i < kParams; ++i) {
        m_current[i] = m_received[i];
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        UpdateControls();
    }
}

// All eight are sent, changed or not, and m_current follows because each goes through
// SendSetParam.
void CSetVoipPanel::RestoreParams()
{
    for (int index : kRestoreOrder) {
        SendSetParam(index, m_received[index]);
    }
}

void CSetVoipPanel::UpdateControls()
{
    ::SendMessageW(m_hQuality, CB_SETCURSEL, static_cast<WPARAM>(m_current[2]), 0);
    m_microphoneSlider.SetPos(m_current[0]);
    m_speakerSlider.SetPos(m_current[1]);
    // Parameter 3 belongs to the first box, so 13167 shows parameter 5. SetParam has just made
    // both arrays equal when it calls this.
    for (int id = kFirstCheck; id <= kLastCheck; ++id) {
        ::CheckDlgButton(m_hWnd, id, m_received[3 + id - kFirstCheck] ? BST_CHECKED : BST_UNCHECKED);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CSetVoipPanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_ok.SubclassWindow(::GetDlgItem(m_hWnd, IDOK));
    m_ok.SetBitmaps(3556, 3560, 3561);
    m_ok.SetBmpDisable(3561);
    m_ok.SetAutoSize(TRUE);
    m_cancel.SubclassWindow(::GetDlgItem(m_hWnd, IDCANCEL));
    m_cancel.SetBitmaps(3557, 3558, 3559);
    m_cancel.SetBmpDisable(3559);
    m_cancel.SetAutoSize(TRUE);
    for (auto [slider, id] :
         {std::pair{&m_microphoneSlider, kMicrophoneSlider}, std::pair{&m_speakerSlider, kSpeakerSlider}}) {
        slider->SubclassWindow(::GetDlgItem(m_hWnd, id));
        slider->SetThumbBitmap(kDialogThumb);
        slider->SetBkColor(kBack);
    }
    // Needed by OnPaint and OnCtlColor, so it is made before the dialog is first drawn.
    m_hBackBrush = ::CreateSolidBrush(kBack);
    m_hQuality = ::GetDlgItem(m_hWnd, kQuality);
    m_quality.SubclassWindow(m_hQuality);
    // Clears the id left from an earlier window, so the next SetUserId does not restore that
    // user's values.
    m_nUserId = 0;
    // The entries must exist before one can be selected. The sliders and check boxes get their
    // values later, when SetParam calls UpdateControls.
    for (const char16_t* text : kQualities) {
        ::SendMessageW(m_hQuality, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    ::SendMessageW(m_hQuality, CB_SETCURSEL, static_cast<WPARAM>(m_current[2]), 0);
    return TRUE;
}

LRESULT CSetVoipPanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hBackBrush != nullptr) {
        ::DeleteObject(m_hBackBrush);
        m_hBackBrush = nullptr;
    }
    // The wrappers are members and may be attached again to the controls of a later window, so
    // each lets go here.
    for (CPellamTrackBar* slider : {&m_microphoneSlider, &m_speakerSlider}) {
        if (slider->m_hWnd != nullptr) {
            slider->UnsubclassWindow();
        }
    }
    if (m_quality.m_hWnd != nullptr) {
        m_quality.UnsubclassWindow();
    }
    for (CConfBmpButton* button : {&m_ok, &m_cancel}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CSetVoipPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CSetVoipPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, m_hBackBrush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CSetVoipPanel::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkColor(reinterpret_cast<HDC>(aWParam), kBack);
    // Stays owned by the dialog; the system only borrows it for drawing.
    return reinterpret_cast<LRESULT>(m_hBackBrush);
}

LRESULT CSetVoipPanel::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const int code = HIWORD(aWParam);
    const int id = LOWORD(aWParam);
    HWND control = reinterpret_cast<HWND>(aLParam);
    if (code == CBN_SELCHANGE && id == kQuality) {
        const int index = static_cast<int>(::SendMessageW(m_hQuality, CB_GETCURSEL, 0, 0));
        m_current[2] = index;
        SendSetParam(2, index);
        return 0;
    }
    // Button clicks and Escape carry code 0; other notifications go on to the default handling.
    if (code != 0) {
        aHandled = FALSE;
        return 0;
    }
    // The buttons are told by window handle. The null test keeps a command without a control from
    // matching a wrapper that has no window. OK sends nothing, as the edits are already with the
    // sink.
    if (control != nullptr && control == m_ok.m_hWnd) {
        ::DestroyWindow(m_hWnd);
    } else if ((control != nullptr && control == m_cancel.m_hWnd) || id == kIdClose || id == IDCANCEL) {
        // Must come before the window goes, while the id still names this user.
        RestoreParams();
        ::DestroyWindow(m_hWnd);
    } else if (id >= kFirstCheck && id <= kLastCheck) {
        // Box 13169 gives 3 + 4 = 7, the last parameter.
        SendSetParam(3 + id - kFirstCheck, ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0);
    } else {
        aHandled = FALSE;
    }
    return 0;
}

// wParam carries the id of the slider that moved; other ids are ignored.
LRESULT CSetVoipPanel::OnSliderChanged(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam == kMicrophoneSlider) {
        m_current[0] = m_microphoneSlider.GetPos();
        SendSetParam(0, m_current[0]);
    } else if (aWParam == kSpeakerSlider) {
        m_current[1] = m_speakerSlider.GetPos();
        SendSetParam(1, m_current[1]);
    }
    return 0;
}
