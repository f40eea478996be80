/*
 * Answers Win32 calls that walk or change the window tree, hold properties, text and regions, and
 * wrap narrow calls in their W forms. Window records come from a shared table guarded by
 * KwUserLock, and the tree lives in each record's parent handle and child list plus one top-level
 * list. Enumerations copy a handle list under the lock, release it, then look each handle up
 * again, because callbacks may create or destroy windows. Text is exchanged through WM_GETTEXT and
 * WM_SETTEXT in the window's own character form, or read from the record when another thread owns
 * the window. The W wrappers mostly forward to their A counterparts, adding the character form or
 * the keyboard hook where it matters.
 */
#include "KwUserWindows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformCopyData.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "internal/KwUserInternal.h"
#include "KwUserScrollBars.h"
#include "KwUserSystem.h"
#include "internal/KwUserWindowParts.h"

namespace {

// Null until KwPlatformSetRegionDeleter installs a function; until then KwUserFreeRegion does
// nothing. Atomic because it may be set and read on different threads without the window lock.
std::atomic<void (*)(HRGN)> g_RegionDeleter{nullptr};

// Builds the map key of a property. A pointer value below 0x10000 is an atom and must not be read
// as a string; it becomes "#" and its decimal number, so 0xC001 gives "#49153". Strings are folded
// to lower case, A to Z only, so "MyProp" and "MYPROP" name one property.
std::string PropKey(LPCSTR aName)
{
    if ((reinterpret_cast<uintptr_t>(aName) >> 16) == 0) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(aName));
    }
    std::string key(aName);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// Brings wide names to the same key as PropKey, so a property set through the W call is found
// through the A call.
std::string PropKeyW(LPCWSTR aName)
{
    // An atom has no characters to convert, so the value passes on unchanged and PropKey formats
    // it.
    if ((reinterpret_cast<uintptr_t>(aName) >> 16) == 0) {
        return PropKey(reinterpret_cast<LPCSTR>(aName));
    }
    std::string ansi = KwUserToAnsi(aName, KwUserWideLength(aName));
    return PropKey(ansi.c_str());
}

BOOL SetProp(HWND aWindow, const std::string& aKey, HANDLE aData)
{
    return KwUserWithWindow<BOOL>(aWindow, FALSE, [&](CKwWindow& aWnd) -> BOOL {
        // Setting a name again replaces the old handle; the old one is neither returned nor freed.
        aWnd.m_Props[aKey] = aData;
        return TRUE;
    });
}

// Serves both reading and removing. A property stored as null and one that does not exist give the
// same null result.
HANDLE GetProp(HWND aWindow, const std::string& aKey, bool aRemove)
{
    return KwUserWithWindow<HANDLE>(
        aWindow, nullptr,
        [&](CKwWindow& aWnd) -> HANDLE {
            auto it = aWnd.m_Props.find(aKey);
            if (it == aWnd.m_Props.end()) {
                return nullptr;
            }
            // Copied before the erase, which invalidates the iterator.
            HANDLE data = it->second;
            if (aRemove) {
                aWnd.m_Props.erase(it);
            }
            return data;
        },
        0);
}

// Tells whether the calling thread owns the window. The text getters send messages only in that
// case.
bool SameThread(const CKwWindow& aWindow)
{
    return aWindow.m_ThreadId == GetCurrentThreadId();
}

// Common part of the text getters. On the window's own thread the window procedure is asked; for
// another thread's window the stored text is copied, so the caller never waits for that thread.
// aMax includes the terminator: "Window" with aMax 5 yields "Wind" and returns 4.
int GetTextCommon(HWND aWindow, void* aText, int aMax, bool aWide)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    // Done before the handle is checked, so a failed call still leaves an empty string in the
    // caller's buffer.
    if (aText != nullptr && aMax > 0) {
        if (aWide) {
            static_cast<WCHAR*>(aText)[0] = 0;
        } else {
            static_cast<char*>(aText)[0] = 0;
        }
    }
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aText == nullptr || aMax <= 0) {
        return 0;
    }
    std::u16string text;
    if (SameThread(*wnd)) {
        // The window's own WM_GETTEXT, in its own form.
        if (wnd->m_Unicode) {
            // Zero-filled with one unit more than the procedure is told of, so the text stays
            // terminated even if all aMax units are written.
            std::vector<WCHAR> buffer(static_cast<size_t>(aMax) + 1, 0);
            LRESULT n =
                KwUserSend(aWindow, WM_GETTEXT, static_cast<WPARAM>(aMax), reinterpret_cast<LPARAM>(buffer.data()));
            // The count comes from a window procedure and can be any number; the clamp keeps the
            // copy within what was offered.
            text.assign(buffer.data(), static_cast<size_t>(std::clamp<LRESULT>(n, 0, aMax)));
        } else {
            // Offers two bytes for each character asked for, since a narrow character may take
            // more than one byte.
            std::vector<char> buffer(static_cast<size_t>(aMax) * 2 + 1, 0);
            LRESULT n =
                KwUserSend(aWindow, WM_GETTEXT, static_cast<WPARAM>(aMax) * 2, reinterpret_cast<LPARAM>(buffer.data()));
            text = KwUserFromAnsi(buffer.data(), static_cast<size_t>(std::clamp<LRESULT>(n, 0, aMax * 2)));
        }
    } else {
        // Another thread can replace m_Text at any time, so the copy is made under the lock.
        std::lock_guard<std::mutex> lock(KwUserLock());
        text = wnd->m_Text;
    }
    if (aWide) {
        // One unit is kept back for the terminator; with aMax 1 nothing is copied and the result
        // is 0.
        size_t n = std::min<size_t>(text.size(), static_cast<size_t>(aMax) - 1);
        std::memcpy(aText, text.data(), n * sizeof(WCHAR));
        static_cast<WCHAR*>(aText)[n] = 0;
        return static_cast<int>(n);
    }
    // From here lengths count bytes of the narrow text, not UTF-16 units.
    std::string ansi = KwUserToAnsi(text);
    size_t n = std::min<size_t>(ansi.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aText, ansi.data(), n);
    static_cast<char*>(aText)[n] = 0;
    return static_cast<int>(n);
}

// Sends WM_SETTEXT whichever thread owns the window. The message carries a bare pointer, so the
// text has to be in the form the window expects and must outlive the send; both strings do, as the
// send returns a result.
BOOL SetTextCommon(HWND aWindow, const std::u16string& aText)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (wnd->m_Unicode) {
        return KwUserSend(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(aText.c_str())) ? TRUE : FALSE;
    }
    std::string ansi = KwUserToAnsi(aText);
    return KwUserSend(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str())) ? TRUE : FALSE;
}

// Visits the windows below aParent depth first, each one before its own children: with children A
// and B and a grandchild A1 under A the order is A, A1, B. aGoOn is shared by the whole recursion,
// so one refusal ends it at every level.
void EnumDescendants(HWND aParent, const std::function<bool(HWND)>& aVisit, bool* aGoOn)
{
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aParent);
        if (!wnd) {
            return;
        }
        // Copied so that the lock is free during the callbacks. The mutex is not recursive, and a
        // callback that calls a window function would block on it.
        children = wnd->m_Children;
    }
    for (HWND c : children) {
        if (!*aGoOn) {
            return;
        }
        // An earlier callback may have destroyed this window.
        if (!KwUserFind(c)) {
            continue;
        }
        if (!aVisit(c)) {
            *aGoOn = false;
            return;
        }
        // If the visit destroyed c, the lookup at the start of the nested call finds nothing and
        // returns.
        EnumDescendants(c, aVisit, aGoOn);
    }
}

} // namespace

// A copy of the top-level list in Z-order, for loops that run without the lock. The handles were
// live when copied, but callers must look each one up again before use.
std::vector<HWND> KwUserTopLevelSnapshot()
{
    std::lock_guard<std::mutex> lock(KwUserLock());
    KwUserPruneLocked(KwUserTopLevels());
    return KwUserTopLevels();
}

// --- tree --------------------------------------------------------------------------------------------------------

HWND GetParent(HWND aWindow)
{
    return KwUserWithWindow<HWND>(aWindow, nullptr, [&](CKwWindow& aWnd) -> HWND {
        // A child reports its parent and a popup its owner. An overlapped window gives null even
        // when it has an owner; GetWindow with GW_OWNER tells that one.
        if (aWnd.m_Style & WS_CHILD) {
            return aWnd.m_Parent;
        }
        return (aWnd.m_Style & WS_POPUP) ? aWnd.m_Owner : nullptr;
    });
}

// Moves a window to another parent, or to the top level for null. m_Rect is not touched and is
// relative to the parent's client area, so the window keeps its offset and shifts on screen with
// the new parent's origin. Styles stay as they are.
HWND SetParent(HWND aWindow, HWND aParent)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    // A null m_Parent is how the records mark a top-level window, so the desktop handle is turned
    // into null.
    if (KwUserIsDesktop(aParent)) {
        aParent = nullptr;
    }
    if (!wnd || (aParent != nullptr && !KwUserFind(aParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A cycle of parents would keep the loops that climb m_Parent from ever ending.
    if (aParent != nullptr && KwUserIsSelfOrAncestor(aWindow, aParent)) {
        SetLastError(ERROR_INVALID_PARAMETER); // a window cannot become its own descendant
        return nullptr;
    }
    HWND old;
    bool visible;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        old = wnd->m_Parent;
        // Must come before m_Parent changes, because the sibling list to leave is found through
        // the old parent.
        KwUserUnlinkLocked(*wnd);
        wnd->m_Parent = aParent;
        // Cleared before placing: a message-only window has no sibling list, and KwUserPlaceLocked
        // would leave it out of the Z-order.
        if (aParent == nullptr) {
            wnd->m_MessageOnly = false;
        }
        KwUserPlaceLocked(*wnd, HWND_TOP);
        // Read after the move, as it depends on the new chain of parents.
        visible = KwUserReallyVisibleLocked(*wnd);
    }
    if (visible) {
        KwUserInvalidateAll(aWindow);
    }
    // A former top-level window reports the desktop, which keeps null as the sign of failure.
    return old != nullptr ? old : GetDesktopWindow();
}

HWND GetWindow(HWND aWindow, UINT aCommand)
{
    // The desktop has no record, so it is answered apart: its first child is the topmost top-level
    // window, and other commands give null.
    if (KwUserIsDesktop(aWindow)) {
        if (aCommand != GW_CHILD) {
            return nullptr;
        }
        std::vector<HWND> tops = KwUserTopLevelSnapshot();
        return tops.empty() ? nullptr : tops.front();
    }
    return KwUserWithWindow<HWND>(aWindow, nullptr, [&](CKwWindow& aWnd) -> HWND {
        if (aCommand == GW_OWNER) {
            return aWnd.m_Owner;
        }
        if (aCommand == GW_CHILD) {
            // Drops dead handles first, so the front entry is a living window.
            KwUserPruneLocked(aWnd.m_Children);
            return aWnd.m_Children.empty() ? nullptr : aWnd.m_Children.front();
        }
        if (aCommand == GW_ENABLEDPOPUP) {
            // The list is in Z-order, so this finds the topmost visible and enabled window that
            // aWindow owns.
            for (HWND h : KwUserTopLevels()) {
                std::shared_ptr<CKwWindow> other = KwPlatformWindowFindLocked(h);
                if (other && other->m_Owner == aWindow && (other->m_Style & WS_VISIBLE) &&
                    !(other->m_Style & WS_DISABLED)) {
                    return h;
                }
            }
            return nullptr;
        }
        // Null for a message-only window or when the parent's record is gone.
        std::vector<HWND>* list = KwUserSiblingsLocked(aWnd);
        if (list == nullptr) {
            return nullptr;
        }
        KwUserPruneLocked(*list);
        auto it = std::find(list->begin(), list->end(), aWindow);
        if (it == list->end() || list->empty()) {
            return nullptr;
        }
        switch (aCommand) {
        case GW_HWNDFIRST:
            return list->front();
        case GW_HWNDLAST:
            return list->back();
        case GW_HWNDNEXT:
            // For siblings A, B, C the next of B is C and the previous is A; C has no next and A
            // no previous, which gives null.
            return it + 1 == list->end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == list->begin() ? nullptr : *(it - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    });
}

// Unlike GetParent, GA_PARENT goes by m_Parent alone and never returns an owner. GA_ROOTOWNER
// climbs to the root and then along the owners: a button in a dialog owned by a main window leads
// to the dialog, then to the main window.
HWND GetAncestor(HWND aWindow, UINT aFlags)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return nullptr;
    }
    switch (aFlags) {
    case GA_PARENT: {
        std::lock_guard<std::mutex> lock(KwUserLock());
        return wnd->m_Parent != nullptr ? wnd->m_Parent : GetDesktopWindow();
    }
    case GA_ROOT:
        return KwUserRoot(aWindow);
    case GA_ROOTOWNER: {
        HWND h = KwUserRoot(aWindow);
        // No lock is held here, since GetWindow looks up each window itself. The loop ends at the
        // first window without an owner.
        for (;;) {
            HWND owner = GetWindow(h, GW_OWNER);
            if (owner == nullptr) {
                return h;
            }
            h = owner;
        }
    }
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND aWindow)
{
    // Null stands for the desktop, so it gives the front of the top-level list.
    return GetWindow(aWindow == nullptr ? GetDesktopWindow() : aWindow, GW_CHILD);
}

// Climbs from aWindow towards aParent through WS_CHILD windows only, so a popup is not a child of
// its owner. A window is not its own child.
BOOL IsChild(HWND aParent, HWND aWindow)
{
    if (aParent == aWindow || !KwUserFind(aParent)) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(KwUserLock());
    std::shared_ptr<CKwWindow> wnd = KwPlatformWindowFindLocked(aWindow);
    while (wnd && (wnd->m_Style & WS_CHILD) && wnd->m_Parent != nullptr) {
        if (wnd->m_Parent == aParent) {
            return TRUE;
        }
        wnd = KwPlatformWindowFindLocked(wnd->m_Parent);
    }
    return FALSE;
}

BOOL EnumChildWindows(HWND aParent, WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    bool goOn = true;
    // Without a real parent only the top-level windows are enumerated, not their descendants.
    if (aParent == nullptr || KwUserIsDesktop(aParent)) {
        return EnumWindows(aProc, aParam);
    }
    EnumDescendants(
        aParent, [&](HWND aWindow) { return aProc(aWindow, aParam) != FALSE; }, &goOn);
    return goOn ? TRUE : FALSE;
}

// Windows made during the enumeration are not visited, and those destroyed meanwhile are skipped.
// The result is FALSE as soon as the callback refuses.
BOOL EnumWindows(WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    for (HWND h : KwUserTopLevelSnapshot()) {
        if (KwUserFind(h) && !aProc(h, aParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL EnumThreadWindows(DWORD aThreadId, WNDENUMPROC aProc, LPARAM aParam)
{
    if (aProc == nullptr) {
        return FALSE;
    }
    for (HWND h : KwUserTopLevelSnapshot()) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        // The callback comes last in the condition, so it runs only for living windows of the
        // wanted thread.
        if (wnd && wnd->m_ThreadId == aThreadId && !aProc(h, aParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// Returns the first match in Z-order. A null argument places no condition on class or title.
HWND FindTopLevel(const std::string* aClass, const std::u16string* aTitle)
{
    std::string lowered;
    if (aClass != nullptr) {
        // Class names are compared with the lower-case m_Name, so the search ignores the case of A
        // to Z; the title must match exactly.
        lowered = *aClass;
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    for (HWND h : KwUserTopLevelSnapshot()) {
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        if (!wnd) {
            continue;
        }
        // Taken after KwUserFind and held for one window at a time, because m_Text may change on
        // its own thread.
        std::lock_guard<std::mutex> lock(KwUserLock());
        if (aClass != nullptr && wnd->m_Class->m_Name != lowered) {
            continue;
        }
        if (aTitle != nullptr && wnd->m_Text != *aTitle) {
            continue;
        }
        return h;
    }
    return nullptr;
}

} // namespace

HWND FindWindowA(LPCSTR aClassName, LPCSTR aWindowName)
{
    std::string cls;
    if (aClassName != nullptr && (reinterpret_cast<uintptr_t>(aClassName) >> 16) != 0) {
        cls = aClassName;
    }
    std::u16string title = aWindowName != nullptr ? KwUserFromAnsi(aWindowName) : std::u16string();
    // A null title and an empty one differ: null accepts any window, while "" finds only windows
    // whose text is empty.
    HWND found = FindTopLevel(cls.empty() ? nullptr : &cls, aWindowName != nullptr ? &title : nullptr);
    // None of ours: a window another process of the user shares under these names.
    return found != nullptr ? found : KwPlatformFindSharedWindow(aClassName, aWindowName);
}

HWND FindWindowW(LPCWSTR aClassName, LPCWSTR aWindowName)
{
    std::string cls;
    if (aClassName != nullptr && (reinterpret_cast<uintptr_t>(aClassName) >> 16) != 0) {
        // Converted because FindTopLevel compares narrow class names; the title stays UTF-16 like
        // m_Text.
        cls = KwUserToAnsi(aClassName, KwUserWideLength(aClassName));
    }
    std::u16string title = aWindowName != nullptr ? std::u16string(aWindowName) : std::u16string();
    return FindTopLevel(cls.empty() ? nullptr : &cls, aWindowName != nullptr ? &title : nullptr);
}

int GetDlgCtrlID(HWND aWindow)
{
    return KwUserWithWindow<int>(aWindow, 0, [&](CKwWindow& aWnd) -> int {
        // Only a child has a control id; other windows give 0.
        return (aWnd.m_Style & WS_CHILD) ? static_cast<int>(aWnd.m_CtrlId) : 0;
    });
}

// --- properties and text -----------------------------------------------------------------------------------------

BOOL SetPropA(HWND aWindow, LPCSTR aName, HANDLE aData)
{
    // Null is refused first, because PropKey would take it for atom 0 and use the key "#0".
    return aName == nullptr ? FALSE : SetProp(aWindow, PropKey(aName), aData);
}

BOOL SetPropW(HWND aWindow, LPCWSTR aName, HANDLE aData)
{
    return aName == nullptr ? FALSE : SetProp(aWindow, PropKeyW(aName), aData);
}

HANDLE GetPropA(HWND aWindow, LPCSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKey(aName), false);
}

HANDLE GetPropW(HWND aWindow, LPCWSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKeyW(aName), false);
}

HANDLE RemovePropA(HWND aWindow, LPCSTR aName)
{
    // Only the entry goes away. The handle is returned, and what it refers to is left to the
    // caller.
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKey(aName), true);
}

HANDLE RemovePropW(HWND aWindow, LPCWSTR aName)
{
    return aName == nullptr ? nullptr : GetProp(aWindow, PropKeyW(aName), true);
}

BOOL SetWindowTextA(HWND aWindow, LPCSTR aText)
{
    // A null text clears the caption just as an empty one does.
    return SetTextCommon(aWindow, aText != nullptr ? KwUserFromAnsi(aText) : std::u16string());
}

BOOL SetWindowTextW(HWND aWindow, LPCWSTR aText)
{
    return SetTextCommon(aWindow, aText != nullptr ? std::u16string(aText) : std::u16string());
}

int GetWindowTextA(HWND aWindow, LPSTR aText, int aMax)
{
    return GetTextCommon(aWindow, aText, aMax, false);
}

int GetWindowTextW(HWND aWindow, LPWSTR aText, int aMax)
{
    return GetTextCommon(aWindow, aText, aMax, true);
}

int GetWindowTextLengthA(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The window's own count fits only when its form is the one asked for; the same text can have
    // another length in the other form.
    if (SameThread(*wnd) && !wnd->m_Unicode) {
        return static_cast<int>(KwUserSend(aWindow, WM_GETTEXTLENGTH, 0, 0));
    }
    // Otherwise the text is really fetched and converted to be counted, so the result is at most
    // 65535.
    std::vector<char> buffer(65536);
    return GetTextCommon(aWindow, buffer.data(), static_cast<int>(buffer.size()), false);
}

int GetWindowTextLengthW(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (SameThread(*wnd) && wnd->m_Unicode) {
        return static_cast<int>(KwUserSend(aWindow, WM_GETTEXTLENGTH, 0, 0));
    }
    std::vector<WCHAR> buffer(65536);
    return GetTextCommon(aWindow, buffer.data(), static_cast<int>(buffer.size()), true);
}

// --- regions -----------------------------------------------------------------------------------------------------

int SetWindowRgn(HWND aWindow, HRGN aRegion, BOOL aRedraw)
{
    // The window takes over aRegion, and the caller must not delete it afterwards. A null region
    // removes the old one.
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    uintptr_t old;
    {
        std::lock_guard<std::mutex> lock(KwUserLock());
        old = wnd->m_Region;
        wnd->m_Region = reinterpret_cast<uintptr_t>(aRegion);
    }
    // Setting the same region again must not free it, as the window still uses it. The old handle
    // left the record under the lock, so GetWindowRgn can no longer pick it up when it is freed.
    if (old != reinterpret_cast<uintptr_t>(aRegion)) {
        KwUserFreeRegion(old);
    }
    if (aRedraw) {
        KwUserInvalidateAll(aWindow);
    }
    return 1;
}

// Gives the window's own handle, not a copy. It must not be deleted, and it stays good only until
// the region is replaced or the window goes; GetWindowRgn makes a copy.
HRGN KwPlatformWindowRegion(HWND aWindow)
{
    return KwUserWithWindow<HRGN>(
        aWindow, nullptr, [&](CKwWindow& aWnd) -> HRGN { return reinterpret_cast<HRGN>(aWnd.m_Region); }, 0);
}

int GetWindowRgn(HWND aWindow, HRGN aRegion)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd || aRegion == nullptr)
        return ERROR;
    // Copied under the lock: the window's thread may hand the region back to be freed meanwhile.
    std::lock_guard<std::mutex> lock(KwUserLock());
    if (wnd->m_Region == 0)
        return ERROR;
    // aRegion must be an existing region, which is overwritten; the window keeps its own. The
    // return value is the kind of region that CombineRgn reports.
    return CombineRgn(aRegion, reinterpret_cast<HRGN>(wnd->m_Region), nullptr, RGN_COPY);
}

void KwUserFreeRegion(uintptr_t aRegion)
{
    // Loaded once, so the pointer tested is the one called even if another is installed meanwhile.
    void (*deleter)(HRGN) = g_RegionDeleter.load();
    if (aRegion != 0 && deleter != nullptr) {
        deleter(reinterpret_cast<HRGN>(aRegion));
    }
}

void KwPlatformSetRegionDeleter(void (*aDeleter)(HRGN aRegion))
{
    g_RegionDeleter.store(aDeleter);
}

// --- W forms of the core's calls ---------------------------------------------------------------------------------

LRESULT DefWindowProcW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // No text is converted here; both forms share one default procedure.
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

LRESULT CallWindowProcW(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The flag tells the layer that the caller uses the W form; the narrow path passes false to
    // the same function. SendMessageW and PostMessageW work alike.
    return KwUserCallProcAs(true, aProc, aWindow, aMessage, aWParam, aLParam);
}

LRESULT SendMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwUserSendAs(true, aWindow, aMessage, aWParam, aLParam);
}

BOOL PostMessageW(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwUserPostAs(true, aWindow, aMessage, aWParam, aLParam);
}

BOOL IsWindowUnicode(HWND aWindow)
{
    return KwUserFind(aWindow) && KwUserWindowIsWide(aWindow, nullptr) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* aMsg)
{
    return DispatchMessageA(aMsg);
}

BOOL GetMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax)
{
    for (;;) {
        BOOL got = GetMessageA(aMsg, aWindow, aMin, aMax);
        // Zero means WM_QUIT and a negative value an error, and both go straight back. A key
        // message the hook discards is dropped, and the wait goes on.
        if (got <= 0 || !KwUserKeyboardHookDiscards(*aMsg))
            return got;
    }
}

BOOL PeekMessageW(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove)
{
    for (;;) {
        BOOL got = PeekMessageA(aMsg, aWindow, aMin, aMax, aRemove);
        // Only a message really taken off the queue is shown to the hook. With a mere peek a
        // discarded message would stay queued, and the loop would meet it again without end.
        if (!got || (aRemove & PM_REMOVE) == 0 || !KwUserKeyboardHookDiscards(*aMsg))
            return got;
    }
}

LONG_PTR SetWindowLongPtrW(HWND aWindow, int aIndex, LONG_PTR aValue)
{
    // Zero can be a real old value or a failure; clearing the error first lets the two be told
    // apart below.
    SetLastError(ERROR_SUCCESS);
    LONG_PTR old = SetWindowLongPtrA(aWindow, aIndex, aValue);
    if (aIndex == GWLP_WNDPROC && (old != 0 || GetLastError() == ERROR_SUCCESS)) {
        // Must follow the A call: the layer's OnWindowProcSet records a new procedure as narrow,
        // and this marks it as wide.
        KwUserSetProcForm(aWindow, reinterpret_cast<WNDPROC>(aValue), true);
    }
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND aWindow, int aIndex)
{
    return GetWindowLongPtrA(aWindow, aIndex);
}

LONG SetWindowLongW(HWND aWindow, int aIndex, LONG aValue)
{
    return SetWindowLongA(aWindow, aIndex, aValue);
}

LONG GetWindowLongW(HWND aWindow, int aIndex)
{
    return GetWindowLongA(aWindow, aIndex);
}
