/*
 * Answers the common file, colour, font and folder dialogs from a queue of prepared answers
 * instead of asking a user, and records what each call was given and how it ended. A picker checks
 * its structure, takes the front answer if that is of its kind, writes it back in the caller's
 * ANSI or UTF-16 form and adds the record. When the caller supplies a hook, the file, colour and
 * font pickers also put up a dialog so that the hook has a window to work on. Answers must be
 * pushed before the picker runs and in the order the pickers will ask for them. One mutex guards
 * the queue and the records together, while the error code belongs to the calling thread.
 */
#include "KwUserPickers.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "KwPlatformCodePages.h"
#include "KwPlatformCom.h"
#include "KwUserDialogs.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserWindows.h"
#include "internal/KwUserInternal.h"
#include "internal/KwUserTemplateWriter.h"

namespace {

// State shared by the pickers of all threads; both lists are touched only with m_Mutex held.
// Answers leave from the front as they are used, records stay until they are cleared.
struct CKwPickerScript
{
    std::mutex m_Mutex;
    std::deque<KwPlatformPickerAnswer> m_Answers;
    std::vector<KwPlatformPickerRecord> m_Records;
};

// The object is never deleted, so a picker or a query that runs during static destruction still
// finds a live mutex and live lists.
CKwPickerScript& Script()
{
    static CKwPickerScript* script = new CKwPickerScript;
    return *script;
}

// Set to 0 at the start of each picker call, so after a failed return 0 means a cancel and any
// other value an error. Being per thread, it tells nothing about a picker run elsewhere.
thread_local DWORD t_LastError = 0;

const char* NameOf(UINT aKind)
{
    switch (aKind) {
    case KW_PICKER_OPEN:
        return "open file picker";
    case KW_PICKER_SAVE:
        return "save file picker";
    case KW_PICKER_COLOR:
        return "colour picker";
    case KW_PICKER_FOLDER:
        return "folder picker";
    default:
        return "font picker";
    }
}

// The next answer when it is for this kind of picker; else the unscripted path (false).
bool TakeAnswer(UINT aKind, KwPlatformPickerAnswer* aAnswer)
{
    {
        // The inner block ends the lock before KwUserUnscripted is called: the mutex is not
        // recursive, so anything reached from there that uses the script again would deadlock.
        CKwPickerScript& script = Script();
        std::lock_guard<std::mutex> lock(script.m_Mutex);
        // Only the front is looked at. With a colour answer in front of a file answer, a file
        // picker goes the unscripted way and both answers stay queued.
        if (!script.m_Answers.empty() && script.m_Answers.front().m_Kind == aKind) {
            *aAnswer = script.m_Answers.front();
            script.m_Answers.pop_front();
            return true;
        }
    }
    KwUserUnscripted(NameOf(aKind));
    // Only the kind and m_Ok are set here; the other fields keep what the caller's object held
    // before.
    aAnswer->m_Kind = aKind;
    aAnswer->m_Ok = false;
    return false;
}

// Called as a picker's last step, so a picker still waiting in its hook is not in the list yet,
// and one opened from inside that hook is listed before it.
void Record(KwPlatformPickerRecord aRecord)
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    script.m_Records.push_back(std::move(aRecord));
}

// Text of either form as UTF-8 and back.
std::string Utf8(const char* aText)
{
    // A null pointer and an empty text both give an empty string, so a record does not tell them
    // apart.
    return aText == nullptr ? std::string() : KwUserToUtf8(KwUserFromAnsi(aText));
}
std::string Utf8(const char16_t* aText)
{
    return aText == nullptr ? std::string() : KwUserToUtf8(std::u16string(aText));
}
std::u16string FromUtf8(const std::string& aText)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
    // call.
    if (aText.empty()) {
        return {};
    }
    // The first call only measures. The length is passed explicitly, so no closing NUL is counted
    // or written, and a failed conversion (0) gives an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, aText.data(), static_cast<int>(aText.size()), out.data(), n);
    }
    return out;
}
// The two overloads are chosen by the type of the output string, which lets the picker templates
// write one call for both the ANSI and the UTF-16 structures.
void ToForm(const std::string& aUtf8, std::string* aOut)
{
    *aOut = KwUserToAnsi(FromUtf8(aUtf8));
}
void ToForm(const std::string& aUtf8, std::u16string* aOut)
{
    *aOut = FromUtf8(aUtf8);
}

// A filter's NUL-separated pairs, ended by two NULs, as "a|b|c|d".
template <class C>
std::string FilterText(const C* aFilter)
{
    std::string out;
    if (aFilter == nullptr) {
        return out;
    }
    // Each step skips a part and its NUL and stops at an empty part, so the second closing NUL is
    // required. "Text\0*.txt\0\0" becomes "Text|*.txt".
    for (const C* p = aFilter; *p != 0;) {
        std::basic_string<C> part(p);
        if (!out.empty()) {
            out += '|';
        }
        out += Utf8(part.c_str());
        p += part.size() + 1;
    }
    return out;
}

// The file name a picker starts with: the buffer's text up to its NUL or its end.
template <class C>
std::string InitialFile(const C* aBuffer, DWORD aRoom)
{
    size_t n = 0;
    // The room is tested before the character is read, so a buffer with no NUL in it is not read
    // past its end.
    while (n < aRoom && aBuffer[n] != 0) {
        ++n;
    }
    return Utf8(std::basic_string<C>(aBuffer, n).c_str());
}

// Links a hooked dialog to its caller: the hook to call and the caller's structure, handed over at
// WM_INITDIALOG. It lives on the picker's stack and the dialog keeps a pointer to it, so the
// dialog must be destroyed before the picker returns.
struct CKwHooked
{
    LPCCHOOKPROC m_Hook;
    LPARAM m_Structure;
};
template <class OFN, class C>
BOOL DeliverFile(OFN* aDialog, const KwPlatformPickerAnswer& answer);
std::vector<unsigned char> FileTemplate(bool aSave);
HWND OpenHooked(const std::vector<unsigned char>& aTemplate, HWND aOwner, CKwHooked* aHooked,
                KwPlatformPickerRecord* aRecord);
void CloseHooked(HWND aDialog, HWND aOwner);
template <class OFN>
bool FileRefused(HWND aDialog, CKwHooked* aHooked, OFN* aStructure);

// Runs one open or save call: the starting values are recorded first, because DeliverFile later
// overwrites the same buffer with the answer.
template <class OFN, class C>
BOOL FilePicker(OFN* aDialog, UINT aKind)
{
    t_LastError = 0;
    // Structures that end just before pvReserved are accepted too, since that shorter form is a
    // valid size for this dialog; the fields from there on must therefore not be read here.
    if (aDialog == nullptr || aDialog->lStructSize < offsetof(OFN, pvReserved) || aDialog->lpstrFile == nullptr) {
        t_LastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // The values are matched to the record's members by position, so a change of member order in
    // the record type must be followed here and in the other pickers.
    KwPlatformPickerRecord record{aKind,
                                  aDialog->hwndOwner,
                                  Utf8(aDialog->lpstrTitle),
                                  FilterText(aDialog->lpstrFilter),
                                  Utf8(aDialog->lpstrInitialDir),
                                  InitialFile(aDialog->lpstrFile, aDialog->nMaxFile),
                                  aDialog->Flags,
                                  false,
                                  {},
                                  false};
    // With a hook: its dialog first, and each accepted name offered to it (CDN_FILEOK); a refused one takes the
    // next scripted answer with the dialog still up.
    const bool hooked = (aDialog->Flags & OFN_ENABLEHOOK) != 0 && aDialog->lpfnHook != nullptr;
    CKwHooked hook{aDialog->lpfnHook, reinterpret_cast<LPARAM>(aDialog)};
    // A dialog that could not be made leaves this null, and the call then goes on as if there were
    // no hook: the first answer is final and nothing is offered for refusal.
    HWND dialog =
        hooked ? OpenHooked(FileTemplate(aKind == KW_PICKER_SAVE), aDialog->hwndOwner, &hook, &record) : nullptr;
    // Each refusal uses up one answer. Once the front of the queue is missing or of another kind,
    // TakeAnswer gives a cancel, DeliverFile returns FALSE and the loop ends.
    for (;;) {
        // Declared inside the loop so that each round starts from a fresh answer and nothing of a
        // refused one carries over into the record.
        KwPlatformPickerAnswer answer;
        record.m_bScripted = TakeAnswer(aKind, &answer);
        record.m_Answer = answer;
        if (!DeliverFile<OFN, C>(aDialog, answer)) {
            CloseHooked(dialog, aDialog->hwndOwner);
            Record(record);
            return FALSE;
        }
        if (dialog != nullptr && FileRefused(dialog, &hook, aDialog)) {
            ++record.m_nRefused;
            continue;
        }
        CloseHooked(dialog, aDialog->hwndOwner);
        record.m_Ok = true;
        Record(record);
        return TRUE;
    }
}

// The answer into the caller's structure; FALSE for a cancel or a buffer too small.
template <class OFN, class C>
BOOL DeliverFile(OFN* aDialog, const KwPlatformPickerAnswer& answer)
{
    if (!answer.m_Ok || answer.m_Paths.empty())
        return FALSE;
    // The answer in the caller's form: one path, or the folder and the names.
    std::vector<std::basic_string<C>> paths;
    for (const std::string& p : answer.m_Paths) {
        std::basic_string<C> path;
        ToForm(p, &path);
        paths.push_back(path);
    }
    // The default extension is added only to a single path whose last part has no dot.
    // "C:\d.x\name" with "txt" becomes "C:\d.x\name.txt", because its only dot lies before the
    // last backslash.
    if (aDialog->lpstrDefExt != nullptr && *aDialog->lpstrDefExt != 0 && paths.size() == 1) {
        size_t slash = paths[0].find_last_of(static_cast<C>('\\'));
        size_t dot = paths[0].find_last_of(static_cast<C>('.'));
        if (dot == std::basic_string<C>::npos || (slash != std::basic_string<C>::npos && dot < slash)) {
            paths[0] += static_cast<C>('.');
            paths[0] += aDialog->lpstrDefExt;
        }
    }
    std::basic_string<C> out;
    size_t nameAt = 0;
    // Several names share one folder, taken from the first path. "C:\d\a.txt" and "C:\d\b.txt"
    // give "C:\d", "a.txt" and "b.txt", each with its NUL, and nameAt is 5, the start of "a.txt".
    if (paths.size() > 1 && (aDialog->Flags & OFN_ALLOWMULTISELECT)) {
        size_t slash = paths[0].find_last_of(static_cast<C>('\\'));
        std::basic_string<C> folder =
            slash == std::basic_string<C>::npos ? std::basic_string<C>() : paths[0].substr(0, slash);
        out = folder;
        out += static_cast<C>(0);
        nameAt = out.size();
        for (const auto& p : paths) {
            size_t s = p.find_last_of(static_cast<C>('\\'));
            out += s == std::basic_string<C>::npos ? p : p.substr(s + 1);
            out += static_cast<C>(0);
        }
    } else {
        out = paths[0];
        size_t slash = out.find_last_of(static_cast<C>('\\'));
        nameAt = slash == std::basic_string<C>::npos ? 0 : slash + 1;
        out += static_cast<C>(0);
    }
    // This second NUL closes a list of names. For a single path it is surplus and left out of the
    // needed size below.
    out += static_cast<C>(0);
    // One path: its NUL; several: the list and its closing NUL.
    size_t needed = paths.size() > 1 && (aDialog->Flags & OFN_ALLOWMULTISELECT) ? out.size() : out.size() - 1;
    // Counted in characters, NULs included: "C:\d\a.txt" needs 11, and the two-file list above
    // needs 18. The caller's buffer is checked before any of the answer is copied.
    if (needed > aDialog->nMaxFile) {
        t_LastError = FNERR_BUFFERTOOSMALL;
        // The caller learns the size to retry with from the first two bytes of its own buffer,
        // capped at 65535; a buffer that cannot hold even a WORD is left alone.
        if (aDialog->nMaxFile * sizeof(C) >= sizeof(WORD)) {
            WORD size = static_cast<WORD>(std::min<size_t>(needed, 0xFFFF));
            std::memcpy(aDialog->lpstrFile, &size, sizeof size);
        }
        return FALSE;
    }
    std::memcpy(aDialog->lpstrFile, out.data(), needed * sizeof(C));
    const std::basic_string<C>& first = paths[0];
    // The offset counts characters from the start of the buffer, so for "C:\d\a.txt" it is 5, and
    // the extension offset below is 7.
    aDialog->nFileOffset = static_cast<WORD>(nameAt);
    size_t dot = first.find_last_of(static_cast<C>('.'));
    size_t slash = first.find_last_of(static_cast<C>('\\'));
    // A dot before the last backslash belongs to a folder name and does not count as an extension;
    // 0 tells the caller there is none.
    aDialog->nFileExtension =
        paths.size() > 1 || dot == std::basic_string<C>::npos || (slash != std::basic_string<C>::npos && dot < slash)
            ? 0
            : static_cast<WORD>(dot + 1);
    if (aDialog->lpstrFileTitle != nullptr && aDialog->nMaxFileTitle > 0) {
        std::basic_string<C> title = slash == std::basic_string<C>::npos ? first : first.substr(slash + 1);
        // The title is cut to fit and always gets its NUL; unlike a path that does not fit, a long
        // title is no error.
        size_t n = std::min<size_t>(title.size(), aDialog->nMaxFileTitle - 1);
        std::memcpy(aDialog->lpstrFileTitle, title.data(), n * sizeof(C));
        aDialog->lpstrFileTitle[n] = 0;
    }
    // 0 means the answer names no filter, and the caller's own index stays.
    if (answer.m_FilterIndex != 0) {
        aDialog->nFilterIndex = answer.m_FilterIndex;
    }
    return TRUE;
}

// The hooked pickers' dialogs: the system's children in a layout of our own (dialog units), every message to the
// hook.
constexpr DWORD kPushButton = 0x0000u;
constexpr DWORD kAutoCheckBox = 0x0003u;
constexpr DWORD kGroupBox = 0x0007u;
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u; // and a vertical scroll bar
// Shared by several labels at once, so it cannot be used to find one particular child.
constexpr int kNoId = 0xFFFF;

// Dialog procedure of the hooked pickers. It has no handling of its own: the hook's result is
// returned as the dialog's result, and without a stored CKwHooked the message is left to the
// default handling.
INT_PTR CALLBACK HookedProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        auto* hooked = reinterpret_cast<CKwHooked*>(aLParam);
        // Stored before the hook runs, because the hook may send messages to the dialog while it
        // initialises and those come back through this procedure.
        SetWindowLongPtrW(aDialog, DWLP_USER, reinterpret_cast<LONG_PTR>(hooked));
        // The hook gets the caller's structure as its parameter here, not the internal CKwHooked
        // that creation passed in.
        return static_cast<INT_PTR>(hooked->m_Hook(aDialog, aMessage, aWParam, hooked->m_Structure));
    }
    auto* hooked = reinterpret_cast<CKwHooked*>(GetWindowLongPtrW(aDialog, DWLP_USER));
    return hooked == nullptr ? FALSE : static_cast<INT_PTR>(hooked->m_Hook(aDialog, aMessage, aWParam, aLParam));
}

// Builds the colour dialog. The number written after the face name must equal the count of Item
// calls that follow, here 8, so adding or removing an item means changing both; the same holds for
// the other templates.
std::vector<unsigned char> ColorTemplate()
{
    CKwTemplateWriter w;
    w.U32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT);
    w.U32(0);
    w.Rect(0, 0, 148, 186);
    w.U16(8);
    w.Text(u"Color");
    w.Text(u"MS Shell Dlg");
    w.U16(8);
    w.Item(0, 4, 4, 140, 9, kNoId, u"STATIC", u"&Basic colors:");
    w.Item(WS_TABSTOP, 4, 14, 140, 86, COLOR_BOX1, u"STATIC", u"");
    w.Item(0, 4, 106, 140, 9, kNoId, u"STATIC", u"&Custom colors:");
    w.Item(WS_TABSTOP, 4, 116, 140, 28, COLOR_CUSTOM1, u"STATIC", u"");
    w.Item(WS_TABSTOP | kPushButton, 4, 150, 140, 14, COLOR_MIX, u"BUTTON", u"&Define Custom Colors >>");
    w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 168, 44, 14, IDOK, u"BUTTON", u"OK");
    w.Item(WS_TABSTOP | kPushButton, 52, 168, 44, 14, IDCANCEL, u"BUTTON", u"Cancel");
    w.Item(WS_TABSTOP | kPushButton, 100, 168, 44, 14, pshHelp, u"BUTTON", u"&Help");
    return w.Bytes();
}

std::vector<unsigned char> FileTemplate(bool aSave)
{
    CKwTemplateWriter w;
    w.U32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT);
    w.U32(0);
    w.Rect(0, 0, 280, 64);
    w.U16(8);
    w.Text(aSave ? u"Save As" : u"Open");
    w.Text(u"MS Shell Dlg");
    // Five items follow for both the open and the save form, which differ only in the title and
    // the text of the default button.
    w.U16(5);
    w.Item(0, 6, 8, 50, 9, stc3, u"STATIC", u"File &name:");
    w.Item(WS_TABSTOP | WS_BORDER | 0x0080u, 60, 6, 214, 12, edt1, u"EDIT", u"");
    w.Item(0, 6, 26, 50, 9, stc2, u"STATIC", u"Files of &type:");
    w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 44, 48, 14, IDOK, u"BUTTON", aSave ? u"&Save" : u"&Open");
    w.Item(WS_TABSTOP | kPushButton, 228, 44, 48, 14, IDCANCEL, u"BUTTON", u"Cancel");
    return w.Bytes();
}

// CDN_FILEOK to the hook, the chosen name already in the structure: refused when the hook answers non-zero with a
// non-zero DWLP_MSGRESULT.
template <class OFN>
bool FileRefused(HWND aDialog, CKwHooked* aHooked, OFN* aStructure)
{
    OFNOTIFYA note{};
    note.hdr.hwndFrom = aDialog;
    note.hdr.idFrom = 0;
    note.hdr.code = CDN_FILEOK;
    // One notification type serves both forms: the ANSI and wide versions differ only in what
    // their pointers point to, so the layout is the same and a wide hook reads its own structure
    // through it.
    note.lpOFN = reinterpret_cast<LPOPENFILENAMEA>(aStructure);
    // Cleared first, so that a value left from an earlier message is not taken for a refusal. A
    // hook that returns 1 but leaves this at 0 accepts the name.
    SetWindowLongPtrW(aDialog, DWLP_MSGRESULT, 0);
    const UINT_PTR answered = aHooked->m_Hook(aDialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    return answered != 0 && GetWindowLongPtrW(aDialog, DWLP_MSGRESULT) != 0;
}

std::vector<unsigned char> FontTemplate(bool aEffects)
{
    CKwTemplateWriter w;
    w.U32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT);
    w.U32(0);
    w.Rect(0, 0, 264, 188);
    w.U16(8);
    w.Text(u"Font");
    w.Text(u"MS Shell Dlg");
    // The effects group adds five items to the eleven that are there in either case, hence 16 or
    // 11; the count and the condition below must agree.
    w.U16(aEffects ? 16 : 11);
    w.Item(0, 6, 4, 94, 9, kNoId, u"STATIC", u"&Font:");
    w.Item(WS_TABSTOP | kDropDownList, 6, 14, 94, 76, cmb1, u"COMBOBOX", u"");
    w.Item(0, 108, 4, 64, 9, kNoId, u"STATIC", u"Font st&yle:");
    w.Item(WS_TABSTOP | kDropDownList, 108, 14, 64, 76, cmb2, u"COMBOBOX", u"");
    w.Item(0, 180, 4, 32, 9, kNoId, u"STATIC", u"&Size:");
    w.Item(WS_TABSTOP | kDropDownList, 180, 14, 32, 76, cmb3, u"COMBOBOX", u"");
    if (aEffects) {
        w.Item(kGroupBox, 6, 96, 84, 64, grp1, u"BUTTON", u"Effects");
        w.Item(WS_TABSTOP | kAutoCheckBox, 12, 108, 70, 10, chx1, u"BUTTON", u"Stri&keout");
        w.Item(WS_TABSTOP | kAutoCheckBox, 12, 120, 70, 10, chx2, u"BUTTON", u"&Underline");
        w.Item(0, 12, 134, 70, 9, kNoId, u"STATIC", u"&Color:");
        w.Item(WS_TABSTOP | kDropDownList, 12, 144, 70, 100, cmb4, u"COMBOBOX", u"");
    }
    w.Item(kGroupBox, 98, 96, 116, 64, grp2, u"BUTTON", u"Sample");
    w.Item(0, 104, 108, 104, 46, stc5, u"STATIC", u"AaBbYyZz");
    w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 218, 6, 42, 14, IDOK, u"BUTTON", u"OK");
    w.Item(WS_TABSTOP | kPushButton, 218, 23, 42, 14, IDCANCEL, u"BUTTON", u"Cancel");
    w.Item(WS_TABSTOP | kPushButton, 218, 40, 42, 14, pshHelp, u"BUTTON", u"&Help");
    return w.Bytes();
}

// Makes the hooked dialog (WM_INITDIALOG reaches the hook), shows it with its owner disabled, and records what it
// shows; NULL when it could not be made.
HWND OpenHooked(const std::vector<unsigned char>& aTemplate, HWND aOwner, CKwHooked* aHooked,
                KwPlatformPickerRecord* aRecord)
{
    // WM_INITDIALOG is handled inside this call, so everything measured below already shows what
    // the hook moved, hid or added.
    HWND dialog = KwUserCreateDialogIndirect(aTemplate.data(), aTemplate.size(), aOwner, &HookedProc,
                                             reinterpret_cast<LPARAM>(aHooked));
    if (dialog == nullptr) {
        KwUserNote(std::string(NameOf(aRecord->m_Kind)) + ": its dialog could not be made");
        return nullptr;
    }
    if (aOwner != nullptr)
        EnableWindow(aOwner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    aRecord->m_bHooked = true;
    GetWindowRect(dialog, &aRecord->m_DialogRect);
    RECT client{};
    GetClientRect(dialog, &client);
    aRecord->m_ClientSize = SIZE{client.right, client.bottom};
    aRecord->m_bTopmost = (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        // The child's rectangle comes in screen coordinates; mapping its two corners makes it
        // relative to the dialog's client area, so the record does not depend on where the dialog
        // stands.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&rect), 2);
        // The child's own style bit is read rather than IsWindowVisible, which would also depend
        // on whether its parents are shown.
        aRecord->m_Items.push_back(
            KwPlatformPickerItem{GetDlgCtrlID(child), (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0, rect});
    }
    return dialog;
}

void CloseHooked(HWND aDialog, HWND aOwner)
{
    // Without a dialog the owner was never disabled by OpenHooked, so its state must be left
    // alone.
    if (aDialog == nullptr)
        return;
    // The owner is enabled before the dialog goes: a disabled window cannot be activated, so the
    // other order would let the activation pass to some other window.
    if (aOwner != nullptr)
        EnableWindow(aOwner, TRUE);
    DestroyWindow(aDialog);
}

template <class CC>
BOOL ColorPicker(CC* aDialog)
{
    t_LastError = 0;
    if (aDialog == nullptr || aDialog->lStructSize < sizeof(CC)) {
        t_LastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    KwPlatformPickerRecord record{
        KW_PICKER_COLOR, aDialog->hwndOwner, {}, {}, {}, {}, aDialog->Flags, false, {}, false};
    bool hooked = (aDialog->Flags & CC_ENABLEHOOK) && aDialog->lpfnHook != nullptr;
    CKwHooked hook{aDialog->lpfnHook, reinterpret_cast<LPARAM>(aDialog)};
    HWND dialog = hooked ? OpenHooked(ColorTemplate(), aDialog->hwndOwner, &hook, &record) : nullptr;
    // The hook recognises the question by this registered message, whose number is the same for
    // everyone who registers that string and needs looking up only once.
    static const UINT okMessage = RegisterWindowMessageA(COLOROKSTRINGA);
    KwPlatformPickerAnswer answer;
    // Kept so that a refusal can put the caller's colour back; a later cancel then leaves the
    // structure's colour as it was.
    COLORREF initial = aDialog->rgbResult;
    for (;;) {
        record.m_bScripted = TakeAnswer(KW_PICKER_COLOR, &answer);
        if (!answer.m_Ok)
            break;
        // A COLORREF uses the low three bytes only, so 0xFF112233 is delivered as 0x00112233.
        aDialog->rgbResult = answer.m_Color & 0x00FFFFFFu;
        // The colour has to be in the structure before the hook is asked, since the hook judges it
        // from there. 0 accepts and anything else refuses; with no dialog the colour is accepted
        // at once.
        if (dialog == nullptr || aDialog->lpfnHook(dialog, okMessage, 0, reinterpret_cast<LPARAM>(aDialog)) == 0)
            break;
        aDialog->rgbResult = initial; // refused: the dialog stays for the next answer
        ++record.m_nRefused;
    }
    CloseHooked(dialog, aDialog->hwndOwner);
    record.m_Answer = answer;
    record.m_Ok = answer.m_Ok;
    Record(record);
    return answer.m_Ok ? TRUE : FALSE;
}

template <class CF, class C>
BOOL FontPicker(CF* aDialog)
{
    t_LastError = 0;
    if (aDialog == nullptr || aDialog->lStructSize < sizeof(CF) || aDialog->lpLogFont == nullptr) {
        t_LastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // The face name is read only when the caller says the LOGFONT is filled in; otherwise its
    // contents may be uninitialised.
    KwPlatformPickerRecord record{KW_PICKER_FONT,
                                  aDialog->hwndOwner,
                                  {},
                                  {},
                                  {},
                                  (aDialog->Flags & CF_INITTOLOGFONTSTRUCT) ? Utf8(aDialog->lpLogFont->lfFaceName)
                                                                            : std::string(),
                                  aDialog->Flags,
                                  false,
                                  {},
                                  false};
    bool hooked = (aDialog->Flags & CF_ENABLEHOOK) && aDialog->lpfnHook != nullptr;
    CKwHooked hook{aDialog->lpfnHook, reinterpret_cast<LPARAM>(aDialog)};
    HWND dialog = hooked
                      ? OpenHooked(FontTemplate((aDialog->Flags & CF_EFFECTS) != 0), aDialog->hwndOwner, &hook, &record)
                      : nullptr;
    KwPlatformPickerAnswer answer;
    record.m_bScripted = TakeAnswer(KW_PICKER_FONT, &answer);
    // The font hook is not asked to accept the answer, so the dialog can close before the result
    // is written, and one answer settles the call.
    CloseHooked(dialog, aDialog->hwndOwner);
    record.m_Answer = answer;
    if (answer.m_Ok) {
        std::basic_string<C> face;
        ToForm(answer.m_Face, &face);
        // At most LF_FACESIZE - 1 characters, 31, are copied, which leaves room for the NUL; a
        // longer name is cut.
        size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
        std::memcpy(aDialog->lpLogFont->lfFaceName, face.data(), n * sizeof(C));
        aDialog->lpLogFont->lfFaceName[n] = 0;
        aDialog->lpLogFont->lfHeight = answer.m_Height;
        aDialog->lpLogFont->lfWeight = answer.m_Weight;
        aDialog->lpLogFont->lfItalic = answer.m_Italic ? 1 : 0;
        aDialog->iPointSize = answer.m_PointSize;
        if (aDialog->Flags & CF_EFFECTS) {
            aDialog->rgbColors = answer.m_Color & 0x00FFFFFFu;
        }
        record.m_Ok = true;
    }
    Record(record);
    return answer.m_Ok ? TRUE : FALSE;
}

// Our item lists: one item of this tag and the UTF-8 path with its NUL, then the ending item.
constexpr BYTE kFolderTag[4] = {'K', 'w', 'F', 'd'};

// Builds the list in task memory, which passes to whoever receives it and is to be freed with
// CoTaskMemFree. Null when the path is too long or memory runs out.
PIDLIST_ABSOLUTE MakeList(const std::string& aPath)
{
    // The size counts itself, the tag, the path and its NUL. "C:\x" gives 2 + 4 + 5 = 11, followed
    // by a two-byte ending item of size 0, 13 bytes in all. The size field has 16 bits, so the
    // longest path is 65528 bytes.
    size_t item = sizeof(USHORT) + sizeof kFolderTag + aPath.size() + 1;
    if (item > 0xFFFF) {
        return nullptr;
    }
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(item + sizeof(USHORT)));
    if (bytes == nullptr) {
        return nullptr;
    }
    USHORT cb = static_cast<USHORT>(item);
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + sizeof cb, kFolderTag, sizeof kFolderTag);
    std::memcpy(bytes + sizeof cb + sizeof kFolderTag, aPath.c_str(), aPath.size() + 1);
    std::memset(bytes + item, 0, sizeof(USHORT));
    return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

// The path of one of our lists; false for any other.
bool PathOfList(PCIDLIST_ABSOLUTE aList, std::string* aPath)
{
    if (aList == nullptr) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(aList);
    USHORT cb = 0;
    // Copied out rather than read through a USHORT pointer, as a list carries no promise of
    // alignment.
    std::memcpy(&cb, bytes, sizeof cb);
    size_t head = sizeof cb + sizeof kFolderTag;
    // The size test comes first: it turns away an empty list, whose size is 0, before the tag is
    // read, and keeps cb - head - 1 below from wrapping. For "C:\x" that is 11 - 6 - 1 = 4.
    if (cb <= head || std::memcmp(bytes + sizeof cb, kFolderTag, sizeof kFolderTag) != 0 || bytes[cb - 1] != 0) {
        return false;
    }
    *aPath = std::string(reinterpret_cast<const char*>(bytes + head), cb - head - 1);
    return true;
}

// Folder version of the pickers: no hook and no retry. The result is a list made by MakeList, and
// null stands for a cancel as well as for a list that could not be made.
template <class BI, class C>
PIDLIST_ABSOLUTE FolderPicker(BI* aInfo)
{
    t_LastError = 0;
    if (aInfo == nullptr) {
        t_LastError = CDERR_STRUCTSIZE;
        return nullptr;
    }
    std::string root;
    // The result is not needed: for a null root or a list not made here, root stays empty and is
    // recorded so.
    PathOfList(aInfo->pidlRoot, &root);
    KwPlatformPickerRecord record{
        KW_PICKER_FOLDER, aInfo->hwndOwner, Utf8(aInfo->lpszTitle), {}, root, {}, aInfo->ulFlags, false, {}, false};
    KwPlatformPickerAnswer answer;
    record.m_bScripted = TakeAnswer(KW_PICKER_FOLDER, &answer);
    PIDLIST_ABSOLUTE list = nullptr;
    if (answer.m_Ok && !answer.m_Paths.empty()) {
        const std::string& path = answer.m_Paths.front();
        list = MakeList(path);
        if (list != nullptr && aInfo->pszDisplayName != nullptr) {
            // The search starts one character before the last, so a closing separator does not
            // hide the name: "C:\Work\" finds the backslash at 2, takes "Work\" and trims it to
            // "Work". "C:\" finds none and ends as "C:".
            size_t slash = path.find_last_of("\\/", path.size() >= 2 ? path.size() - 2 : 0);
            std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
            while (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
                name.pop_back();
            }
            std::basic_string<C> shown;
            ToForm(name, &shown);
            // The caller's buffer is taken to hold MAX_PATH characters, as this call requires; a
            // longer name is cut to fit with its NUL.
            size_t n = std::min<size_t>(shown.size(), MAX_PATH - 1);
            std::memcpy(aInfo->pszDisplayName, shown.data(), n * sizeof(C));
            aInfo->pszDisplayName[n] = 0;
        }
    }
    record.m_Answer = answer;
    record.m_Ok = list != nullptr;
    Record(record);
    return list;
}

// Turns a list from MakeList back into its path. It neither frees the list nor sets the error
// code.
template <class C>
BOOL PathFromList(PCIDLIST_ABSOLUTE aList, C* aPath)
{
    if (aPath == nullptr) {
        return FALSE;
    }
    // Emptied first, so a caller that ignores a FALSE result reads an empty string instead of old
    // contents.
    aPath[0] = 0;
    std::string path;
    if (!PathOfList(aList, &path)) {
        return FALSE;
    }
    std::basic_string<C> text;
    ToForm(path, &text);
    // A path of 260 characters or more fails instead of being cut, since a shortened path could
    // name something else; 259 characters and the NUL just fit.
    if (text.size() >= MAX_PATH) {
        return FALSE;
    }
    std::memcpy(aPath, text.c_str(), (text.size() + 1) * sizeof(C));
    return TRUE;
}

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA aInfo)
{
    return FolderPicker<BROWSEINFOA, char>(aInfo);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW aInfo)
{
    return FolderPicker<BROWSEINFOW, char16_t>(aInfo);
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE aList, LPSTR aPath)
{
    return PathFromList(aList, aPath);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE aList, LPWSTR aPath)
{
    return PathFromList(aList, aPath);
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA aDialog)
{
    return FilePicker<OPENFILENAMEA, char>(aDialog, KW_PICKER_OPEN);
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW aDialog)
{
    return FilePicker<OPENFILENAMEW, char16_t>(aDialog, KW_PICKER_OPEN);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA aDialog)
{
    return FilePicker<OPENFILENAMEA, char>(aDialog, KW_PICKER_SAVE);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW aDialog)
{
    return FilePicker<OPENFILENAMEW, char16_t>(aDialog, KW_PICKER_SAVE);
}

// No character type is passed for colours, as the picker handles no text; the structure type alone
// tells the two forms apart.
BOOL ChooseColorA(LPCHOOSECOLORA aDialog)
{
    return ColorPicker(aDialog);
}

BOOL ChooseColorW(LPCHOOSECOLORW aDialog)
{
    return ColorPicker(aDialog);
}

BOOL ChooseFontA(LPCHOOSEFONTA aDialog)
{
    return FontPicker<CHOOSEFONTA, char>(aDialog);
}

BOOL ChooseFontW(LPCHOOSEFONTW aDialog)
{
    return FontPicker<CHOOSEFONTW, char16_t>(aDialog);
}

// Reading does not clear the value: it stays until the next picker call on this thread, and the
// folder picker resets it too.
DWORD CommDlgExtendedError()
{
    return t_LastError;
}

void KwPlatformPickerPushAnswer(const KwPlatformPickerAnswer& aAnswer)
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    script.m_Answers.push_back(aAnswer);
}

// Drops the answers still waiting; the records already made are kept and have their own call for
// clearing.
void KwPlatformPickerClearScript()
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    script.m_Answers.clear();
}

// Answers still in the queue, of any kind. A number above 0 after the pickers have run means some
// answers were not reached or did not match the picker that asked.
size_t KwPlatformPickerPendingAnswers()
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    return script.m_Answers.size();
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding
// records.
std::vector<KwPlatformPickerRecord> KwPlatformPickerRecords()
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    return script.m_Records;
}

void KwPlatformPickerClearRecords()
{
    CKwPickerScript& script = Script();
    std::lock_guard<std::mutex> lock(script.m_Mutex);
    script.m_Records.clear();
}
