/*
 * Owns the file transfer component and puts the user's questions and warnings in front of it. A
 * new share goes from the dialog through a duplicate check and a size check to the component; an
 * accepted offer goes from the save picker through extension, overwrite and disk space checks. The
 * pumps start with construction and stop before the component is deleted. The component may be
 * null after a failed allocation, so the methods test it before use. The window given by SetWindow
 * owns the message boxes and pickers shown outside the New Share dialog until ClearWindow drops
 * it.
 */
#include "CFTComponentHolder.h"

#include <cstdio>
#include <fstream>
#include <new>

#include "CFTContainer.h"
#include "CFTControls.h"
#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwGdiBlit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiText.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserOwnerDraw.h"
#include "KwUserTypes.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"

namespace {

// COLORREF keeps blue in the high byte and red in the low one, so this is red 224, green 232, blue
// 243.
constexpr COLORREF kDialogBackground = 0xF3E8E0;
constexpr COLORREF kBorder = 0xC0A795;
// The pickers are resizable (the layer's pickers always are).
constexpr DWORD kEnableSizing = 0x00800000u;

// Tests by opening the file, not by its attributes. Nothing is read, so a file of zero bytes
// passes here and is left for CheckFileSize to refuse.
bool Readable(const std::u16string& aPath)
{
    if (aPath.empty())
        return false;
    const std::string windows = KwUtf16ToUtf8(aPath.data(), aPath.size());
    std::ifstream file(KwPlatformToNativePath(windows.c_str()), std::ios::binary);
    return file.good();
}

// Folds only A to Z, which is enough for "PDF" against "pdf"; accented letters that differ in case
// count as different.
bool SameNoCase(const std::u16string& aLeft, const std::u16string& aRight)
{
    if (aLeft.size() != aRight.size())
        return false;
    for (size_t i = 0; i < aLeft.size(); ++i) {
        char16_t l = aLeft[i];
        char16_t r = aRight[i];
        l = l >= u'A' && l <= u'Z' ? char16_t(l - u'A' + u'a') : l;
        r = r >= u'A' && r <= u'Z' ? char16_t(r - u'A' + u'a') : r;
        if (l != r)
            return false;
    }
    return true;
}

// aCaption is a string id, while aText is already formatted. Returns the button pressed, which the
// yes/no callers compare with IDYES.
int Say(HWND aOwner, UINT aCaption, const std::u16string& aText, UINT aType)
{
    const std::u16string caption = FTString(aCaption);
    return ::MessageBoxW(aOwner, aText.c_str(), caption.c_str(), aType);
}

// The file picker over the buffer: whether a name was chosen.
bool Pick(HWND aOwner, bool aSave, std::u16string& aName)
{
    WCHAR path[1024] = {};
    // The buffer is both the proposed name and the result. At most 1023 characters are copied, so
    // the zeroed last element still ends the string; a longer name is cut.
    std::memcpy(path, aName.data(), std::min(aName.size(), std::size(path) - 1) * sizeof(WCHAR));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = aOwner;
    // The list must end with two nulls: the written one closes the pattern and the literal's own
    // one closes the list.
    dialog.lpstrFilter = u"All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    // Opening demands an existing file, saving does not. No overwrite prompt is asked for here,
    // because AcceptInto may still append an extension and asks about the final name itself.
    dialog.Flags = OFN_EXPLORER | kEnableSizing | OFN_PATHMUSTEXIST | (aSave ? 0 : OFN_FILEMUSTEXIST);
    const BOOL chosen = aSave ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    // On cancel or error aName keeps what the caller passed in.
    if (!chosen || path[0] == 0)
        return false;
    aName = path;
    return true;
}

// The New Share dialog: a path (typed or browsed for) and a description.
class CFTNewShareDlg : public CDialogImpl<CFTNewShareDlg>
{
public:
    enum
    {
        IDD = 8104
    };
    // The controls and the paint handlers only borrow the font and brush, so both must last as
    // long as the window. They are still null if the dialog never got as far as OnInitDialog.
    ~CFTNewShareDlg() override
    {
        if (m_font != nullptr)
            ::DeleteObject(m_font);
        if (m_brush != nullptr)
            ::DeleteObject(m_brush);
    }

    // OnCommand clears aHandled for ids it does not know, which lets those commands go on to
    // REFLECT_NOTIFICATIONS and back to the child controls.
    BEGIN_MSG_MAP(CFTNewShareDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnSwallow)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnSwallow)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        const std::u16string caption = FTString(8007);
        ::SetWindowTextW(m_hWnd, caption.c_str());
        CenterWindow(::GetWindow(m_hWnd, GW_OWNER));
        m_font = FTMakeFont();
        m_brush = ::CreateSolidBrush(kDialogBackground);
        for (int id : {8303, 8305, 8314, 8316})
            ::SendDlgItemMessageW(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        ::SendDlgItemMessageW(m_hWnd, 8314, EM_LIMITTEXT, 260, 0);
        ::SendDlgItemMessageW(m_hWnd, 8316, EM_LIMITTEXT, 200, 0);
        ::ShowWindow(GetDlgItem(8317), SW_HIDE);
        // One row per bitmap button: its control id, the four bitmap ids in the order Attach takes
        // them, and the member that wraps it.
        struct CFace
        {
            int m_id;
            UINT m_bitmaps[4];
            CFTBitmapButton* m_button;
        };
        const CFace faces[] = {{IDOK, {8220, 8221, 8220, 8213}, &m_ok},
                               {IDCANCEL, {8214, 8215, 8214, 8216}, &m_cancel},
                               {8315, {8217, 8218, 8217, 8219}, &m_browse}};
        for (const CFace& face : faces) {
            HWND button = GetDlgItem(face.m_id);
            face.m_button->Attach(button, face.m_bitmaps[0], face.m_bitmaps[1], face.m_bitmaps[2], face.m_bitmaps[3]);
            // A button whose bitmaps give no size keeps its template rectangle. Otherwise, with a
            // right edge at 180 and a bitmap 60 wide, the new left edge is 120.
            const SIZE size = face.m_button->BitmapSize();
            if (size.cx <= 0 || size.cy <= 0)
                continue;
            // Top and right edges stay.
            RECT r{};
            ::GetWindowRect(button, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::MoveWindow(button, r.right - size.cx, r.top, size.cx, size.cy, TRUE);
        }
        ::SetFocus(GetDlgItem(8316));
        // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the
        // first tab stop.
        return FALSE;
    }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        ::FillRect(dc, &client, m_brush);
        // Control 8317 is hidden in OnInitDialog and serves only as a placeholder: its rectangle,
        // mapped to client coordinates, is where the border is drawn.
        RECT frame{};
        ::GetWindowRect(GetDlgItem(8317), &frame);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
        HPEN pen = ::CreatePen(PS_SOLID, 1, kBorder);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // The null brush leaves the inside of the frame as filled above. Both old objects go back
        // before the pen is deleted, since a pen must not be deleted while selected into a DC.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    LRESULT OnCtlColorStatic(UINT, WPARAM aDc, LPARAM, BOOL&)
    {
        ::SetBkMode(reinterpret_cast<HDC>(aDc), TRANSPARENT);
        ::SetTextColor(reinterpret_cast<HDC>(aDc), 0);
        // The system does not free this brush, so the same one can be returned for every static
        // control; it matches the background that OnPaint fills.
        return reinterpret_cast<LRESULT>(m_brush);
    }
    // For WM_ERASEBKGND a nonzero result means the background is done, so it is painted once, in
    // OnPaint. Double clicks on the dialog end here as well.
    LRESULT OnSwallow(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        switch (LOWORD(aWParam)) {
        case 8315: {
            std::u16string chosen;
            if (Pick(m_hWnd, false, chosen))
                ::SetDlgItemTextW(m_hWnd, 8314, chosen.c_str());
            break;
        }
        case IDOK: {
            // Large enough for both sources of a path: typing is limited to 260 characters, but
            // Browse sets the text directly and can bring up to 1023.
            WCHAR text[1024] = {};
            ::GetDlgItemTextW(m_hWnd, 8314, text, static_cast<int>(std::size(text)));
            m_path = text;
            std::fill(std::begin(text), std::end(text), 0);
            ::GetDlgItemTextW(m_hWnd, 8316, text, static_cast<int>(std::size(text)));
            m_description = text;
            // A missing or unreadable path keeps the dialog open with the focus on the path field.
            // Only a readable one ends it with IDOK, so ShareNewFile can take m_path as it stands.
            if (m_path.empty()) {
                Say(m_hWnd, 8007, FTString(8002), MB_ICONEXCLAMATION);
                ::SetFocus(GetDlgItem(8314));
            } else if (!Readable(m_path)) {
                Say(m_hWnd, 8007, FTFormat(FTString(8003), {m_path}), MB_ICONEXCLAMATION);
                ::SetFocus(GetDlgItem(8314));
            } else {
                EndDialog(IDOK);
            }
            break;
        }
        case IDCANCEL:
            // An earlier refused OK may have filled these, so they are emptied. ShareNewFile
            // treats any result other than IDOK, such as this 0, as a cancel.
            m_path.clear();
            m_description.clear();
            EndDialog(0);
            break;
        default:
            aHandled = FALSE;
            break;
        }
        return 0;
    }

    std::u16string m_path;
    std::u16string m_description;

private:
    HFONT m_font = nullptr;
    HBRUSH m_brush = nullptr;
    CFTBitmapButton m_ok;
    CFTBitmapButton m_cancel;
    CFTBitmapButton m_browse;
};

} // namespace

CFTComponentHolder::CFTComponentHolder() : m_component(new (std::nothrow) CFTComponent)
{
    if (m_component != nullptr)
        m_component->StartPumps();
}

// The pumps call into the component from timers, so they are stopped before it is destroyed.
CFTComponentHolder::~CFTComponentHolder()
{
    if (m_component != nullptr)
        m_component->StopPumps();
    m_component.reset();
}

// The component keeps the plain aContainer pointer, so ClearWindow has to run before that
// container goes away.
void CFTComponentHolder::SetWindow(CFTContainer* aContainer, HWND aWindow)
{
    m_window = aWindow;
    if (m_component != nullptr)
        m_component->SetNotify(aContainer);
}

void CFTComponentHolder::ClearWindow()
{
    m_window = nullptr;
    if (m_component != nullptr)
        m_component->SetNotify(nullptr);
}

// Without a window of its own it falls back to the calling thread's active window, which can be
// null; dialogs then have no owner.
HWND CFTComponentHolder::Owner() const
{
    return m_window != nullptr ? m_window : ::GetActiveWindow();
}

IComponentBase* CFTComponentHolder::GetComponentBase()
{
    if (m_component == nullptr)
        return nullptr;
    void* base = nullptr;
    m_component->QueryInterface(KW_IID_COMPONENT_BASE, &base);
    // CFTComponent has several bases, and a cast from void* adjusts nothing. QueryInterface must
    // therefore store exactly an IComponentBase pointer for this id.
    return static_cast<IComponentBase*>(base);
}

// 0 means only that the request reached the component; the result of CancelFile is not passed on.
// CancelShareByPath works the same way.
int CFTComponentHolder::CancelDownload(DWORD aFileHandle)
{
    if (m_component == nullptr)
        return kFTNoSession;
    m_component->CancelFile(aFileHandle);
    return 0;
}

int CFTComponentHolder::CancelShareByPath(const std::u16string& aPath)
{
    if (m_component == nullptr)
        return kFTNoSession;
    m_component->CancelShareByPath(aPath);
    return 0;
}

// aSize is zeroed before the search. With no component the handle becomes 0xFFFFFFFF, so a caller
// never reads a stale one.
bool CFTComponentHolder::FindDownload(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD& aFileHandle,
                                      uint64_t& aSize) const
{
    aSize = 0;
    if (m_component == nullptr) {
        aFileHandle = 0xFFFFFFFFu;
        return false;
    }
    return m_component->FindOffer(aSharer, aFileName, aFileHandle, aSize);
}

// Both strings are outputs: empty after a cancel, but filled as soon as the dialog is confirmed,
// even if ShareFile then refuses the file.
int CFTComponentHolder::ShareNewFile(std::u16string& aPath, std::u16string& aDescription)
{
    aPath.clear();
    aDescription.clear();
    CFTNewShareDlg dialog;
    if (dialog.DoModal(Owner()) != IDOK || m_component == nullptr)
        return kFTNoSession;
    aPath = dialog.m_path;
    aDescription = dialog.m_description;
    return ShareFile(aPath, aDescription);
}

int CFTComponentHolder::ShareFile(const std::u16string& aPath, const std::u16string& aDescription)
{
    if (m_component == nullptr)
        return kFTNoSession;
    // The comparison ignores case, so the same path typed in other capitals is also reported as
    // already shared.
    if (m_component->IsShared(aPath)) {
        Say(Owner(), 8004, FTFormat(FTString(8016), {aPath}), MB_ICONEXCLAMATION);
        return kFTAgain;
    }
    char limit[64] = {};
    // Used only in the too-large message. The maximum is already in megabytes, so 20 becomes "20.0
    // MB", and a negative one is shown as "0.0 MB".
    std::snprintf(limit, sizeof(limit), "%.1f MB", double(std::max<LONGLONG>(m_component->MaxFileSizeMB(), 0)));
    uint64_t size = 0;
    const int checked = m_component->CheckFileSize(aPath, size);
    if (checked == 0) {
        // Once the size check has passed the caller gets 0; what FTShareFile returned goes only to
        // the log.
        const int shared = m_component->FTShareFile(aPath, aDescription);
        KW_INFO_TRACE("CFTComponentHolder::ShareFile, result:" << shared);
        return 0;
    }
    if (checked == kFTTooLarge) {
        Say(Owner(), 8004, FTFormat(FTString(8020), {aPath, FTSizeText(size), KwUtf8ToUtf16(limit)}),
            MB_ICONEXCLAMATION);
        return kFTTooLarge;
    }
    return kFTNoSession;
}

// Asks for the target, starting from the cleaned form of the offered name, then leaves the checks
// to AcceptInto. aSavePath stays empty if the picker is cancelled.
int CFTComponentHolder::AcceptOffer(const CQuenSID& aSharer, const std::u16string& aFileName, std::u16string& aSavePath)
{
    aSavePath.clear();
    std::u16string chosen = FTProposedName(aFileName);
    if (!Pick(Owner(), true, chosen) || m_component == nullptr)
        return kFTNoSession;
    aSavePath = chosen;
    return AcceptInto(aSharer, aFileName, aSavePath);
}

// aSavePath is input and output: an appended extension stays in it even when the user then
// declines, so callers should read it back.
int CFTComponentHolder::AcceptInto(const CQuenSID& aSharer, const std::u16string& aFileName, std::u16string& aSavePath)
{
    if (m_component == nullptr || aSavePath.empty())
        return kFTNoSession;
    // The sharer's extension, from the cleaned name: a separator in it would lead out of the chosen folder.
    const std::u16string extension = FTExtension(FTProposedName(aFileName));
    // The extension is added, not swapped: for an offered "report.pdf", "C:\x\a.txt" becomes
    // "C:\x\a.txt.pdf", while "C:\x\a.PDF" stays as it is. This comes before the tests below so
    // that they see the final name.
    if (!SameNoCase(extension, FTExtension(aSavePath)))
        aSavePath += u"." + extension;
    if (Readable(aSavePath) &&
        Say(Owner(), 8005, FTFormat(FTString(8018), {aSavePath}), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return kFTAgain;
    // A readable file with this path plus ".ft" refuses the accept outright; unlike the overwrite
    // question, there is no way to go on.
    if (Readable(aSavePath + u".ft")) {
        Say(Owner(), 8005, FTFormat(FTString(8017), {aSavePath}), MB_ICONEXCLAMATION);
        return kFTAgain;
    }
    DWORD handle = 0;
    uint64_t size = 0;
    // The space check needs the offer's size, so it is skipped when no matching download is found;
    // FTAcceptFile is still called and decides for itself.
    if (FindDownload(aSharer, aFileName, handle, size)) {
        // Everything before the first backslash: "C:\docs\a.pdf" gives "C:".
        const std::u16string drive = aSavePath.substr(0, aSavePath.find(u'\\'));
        ULARGE_INTEGER free{};
        // If the free space can't be read it counts as zero, so the user is asked instead of the
        // transfer going ahead unmentioned. Exactly as much space as the file needs also asks.
        if (!GetDiskFreeSpaceExW(drive.c_str(), nullptr, nullptr, &free))
            free.QuadPart = 0;
        if (free.QuadPart <= size &&
            Say(Owner(), 8005, FTFormat(FTString(8019), {drive, FTFreeSpaceText(free.QuadPart)}),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return kFTAgain;
    }
    const int accepted = m_component->FTAcceptFile(aSharer, aFileName, true, aSavePath, handle);
    KW_INFO_TRACE("CFTComponentHolder::AcceptInto, filehandle:" << handle << ", result:" << accepted);
    return 0;
}
