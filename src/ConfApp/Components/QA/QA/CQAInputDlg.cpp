/*
 * Runs one modal text prompt that is reused for several purposes. OnInitDialog fills the editor
 * from m_strText; the OK button and the editor's Enter message both end in Accept, which copies
 * the text back and closes with 1, while Cancel empties it and closes with 0. OnDestroy releases
 * the subclassed controls so that the same object can be opened again. EnableInput is meant for
 * calls from outside while the modal loop runs.
 */
#include "CQAInputDlg.h"

#include <cstring>

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "QADialogs.h"
#include "QAFont.h"
#include "QAResources.h"

namespace {

// The rich edit's further notifications the dialog asks for (the layer sends only change and update ones).
constexpr LPARAM kRequestResize = 0x00040000;
constexpr LPARAM kLink = 0x04000000;

// Only the space, CR and LF count as blank: " \r\n" gives false, while a single tab gives true.
bool HasWord(const std::u16string& aText)
{
    for (char16_t c : aText)
        if (c != u' ' && c != u'\r' && c != u'\n')
            return true;
    return false;
}

} // namespace

CQAInputDlg::~CQAInputDlg()
{
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
}

LRESULT CQAInputDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    QACenterDialog(m_hWnd);
    ::SetWindowTextW(m_hWnd, m_strTitle.c_str());
    // The object outlives its window, so a font from an earlier opening is still held here.
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
    m_hFont = QACreateFont();
    HWND edit = GetDlgItem(IDC_QA_INPUT_TEXT);
    ::SendMessageW(edit, EM_EXLIMITTEXT, 0, kQAInputLimit);
    m_edit.SubclassWindow(edit);
    m_edit.LimitText(kQAInputLimit);
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    ::SetFocus(edit);
    // m_strText holds raw bytes, two per UTF-16 unit: 6 bytes become 3 units. The copy also
    // supplies the terminator that SetWindowTextW needs.
    std::u16string text(m_strText.size() / 2, u'\0');
    std::memcpy(text.data(), m_strText.data(), text.size() * 2);
    ::SetWindowTextW(edit, text.c_str());
    // The pressed picture is passed for hover as well.
    m_ok.Attach(GetDlgItem(IDC_QA_INPUT_OK), 16140, 16141, 16141, 16142, m_hFont);
    m_cancel.Attach(GetDlgItem(IDCANCEL), 16118, 16119, 16119, 16120, m_hFont);
    QASizeButton(m_hWnd, IDC_QA_INPUT_OK);
    QASizeButton(m_hWnd, IDCANCEL);
    // The new flags are or-ed onto the mask already set, so notifications requested elsewhere
    // survive. OnCommand depends on the change notification to enforce the length.
    const LRESULT mask = ::SendMessageW(edit, EM_GETEVENTMASK, 0, 0);
    ::SendMessageW(edit, EM_SETEVENTMASK, 0, mask | ENM_CHANGE | ENM_UPDATE | kRequestResize | kLink);
    // FALSE keeps the focus that was just set on the editor; TRUE would let the dialog manager
    // move it.
    return FALSE;
}

LRESULT CQAInputDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The parent gets WM_DESTROY before its children do, so the controls still exist and can be
    // released here.
    m_ok.Detach();
    m_cancel.Detach();
    if (m_edit.m_hWnd != nullptr)
        m_edit.UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}

LRESULT CQAInputDlg::OnEraseBackground(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(kQABackColor);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    QAFrameOutside(m_hWnd, GetDlgItem(IDC_QA_INPUT_TEXT), dc);
    return 1;
}

LRESULT CQAInputDlg::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (id == IDC_QA_INPUT_TEXT && code == EN_CHANGE) {
        HWND edit = GetDlgItem(IDC_QA_INPUT_TEXT);
        // A lone line break is emptied, and a text of 250 units is cut to its first 200 with the
        // focus moved to OK. Setting the text can raise EN_CHANGE again, but that pass finds
        // neither case and ends.
        const std::u16string text = QAWindowText(edit, kQAInputRead);
        if (text == u"\r\n") {
            ::SetWindowTextW(edit, u"");
        } else if (text.size() > size_t(kQAInputLimit)) {
            const std::u16string kept = text.substr(0, kQAInputLimit);
            ::SetWindowTextW(edit, kept.c_str());
            ::SetFocus(GetDlgItem(IDC_QA_INPUT_OK));
        }
        return 0;
    }
    if (id == IDC_QA_INPUT_OK && code == BN_CLICKED) {
        Accept();
        return 0;
    }
    if (id == IDCANCEL) {
        m_strText.clear();
        EndDialog(0);
        return 0;
    }
    // The dialog manager can turn Enter into IDOK; it is swallowed so that accepting goes through
    // Accept alone.
    if (id == IDOK)
        return 0;
    aHandled = FALSE;
    return 0;
}

LRESULT CQAInputDlg::OnEnter(UINT, WPARAM, LPARAM, BOOL&)
{
    Accept();
    return 0;
}

void CQAInputDlg::Accept()
{
    // Enter arrives here without touching the button, so a disabled OK has to be checked to block
    // that way too.
    if (!::IsWindowEnabled(GetDlgItem(IDC_QA_INPUT_OK)))
        return;
    HWND edit = GetDlgItem(IDC_QA_INPUT_TEXT);
    const std::u16string text = QAWindowText(edit, kQAInputRead);
    m_strText.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    ::SetWindowTextW(edit, u"");
    if (HasWord(text)) {
        EndDialog(1);
        return;
    }
    // A blank text clears the result and leaves the dialog open for another try.
    m_strText.clear();
    ::SetFocus(edit);
}

void CQAInputDlg::EnableInput(BOOL aEnable)
{
    // The owner calls this whenever rights change, often with no prompt open.
    if (!IsOpen())
        return;
    const std::u16string title = aEnable ? m_strTitle : QALoadString(IDS_QA_NO_RIGHT);
    ::SetWindowTextW(m_hWnd, title.c_str());
    ::EnableWindow(GetDlgItem(IDC_QA_INPUT_TEXT), aEnable);
    ::EnableWindow(GetDlgItem(IDC_QA_INPUT_OK), aEnable);
}
