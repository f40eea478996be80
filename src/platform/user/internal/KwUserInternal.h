#pragma once
// Shared inside kwuser (not exported): the window records as the layer sees them, text conversion, and the calls
// one part of the layer makes into another.
#include <memory>
#include <string>

#include "KwGdiTypes.h"
#include "KwPlatformWindowLayer.h"
#include "KwUserTypes.h"

// Window record of a handle, or NULL (also for the desktop handle).
std::shared_ptr<CKwWindow> KwUserFind(HWND aWindow);
inline HWND KwUserHandle(const CKwWindow& aWindow)
{
    return reinterpret_cast<HWND>(aWindow.m_Id);
}
// Calls the window's procedure on its own thread directly, through SendMessageA from other threads.
LRESULT KwUserSend(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Sends or posts as a caller of the given form: text messages to a window of the other form are converted
// (KwUserMessageText.cpp). KwUserWindowIsWide gives the window's form and style.
LRESULT KwUserSendAs(bool aCallerWide, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
BOOL KwUserPostAs(bool aCallerWide, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
bool KwUserWindowIsWide(HWND aWindow, DWORD* aStyle);
// CallWindowProc of a caller of the given form: a procedure of the other form (set by SetWindowLongPtrA / W, or
// its class's) gets the text converted, and DefWindowProc answers the window in that procedure's form meanwhile.
LRESULT KwUserCallProcAs(bool aCallerWide, WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// SetWindowLongPtrA / W GWLP_WNDPROC: the procedure's form, and the window's from now on.
void KwUserSetProcForm(HWND aWindow, WNDPROC aProc, bool aWide);
// The window property that keeps the form the window was made with (1: W, 2: A).
constexpr const char* kKwCreatedFormProp = "kw:created-form";
// The form DefWindowProc's text messages take for the window (lock not held).
bool KwUserTextWide(const CKwWindow& aWindow);

// The ANSI code page (1252) <-> UTF-16.
std::u16string KwUserFromAnsi(const char* aText, size_t aLength);
std::u16string KwUserFromAnsi(const char* aText);
std::string KwUserToAnsi(const char16_t* aText, size_t aLength);
std::string KwUserToAnsi(const std::u16string& aText);
size_t KwUserWideLength(const WCHAR* aText);
// UTF-16 to UTF-8, for records.
std::string KwUserToUtf8(const std::u16string& aText);

// The screen rectangle of a window and the screen point of its client origin; lock held.
RECT KwUserWindowRectLocked(const CKwWindow& aWindow);
RECT KwUserClientRectLocked(const CKwWindow& aWindow);
// The window and its ancestors are visible; lock held.
bool KwUserReallyVisibleLocked(const CKwWindow& aWindow);
// The top-level window that holds aWindow (itself for a top-level one), or NULL.
HWND KwUserRoot(HWND aWindow);
// aAncestor is aWindow or one of its ancestors.
bool KwUserIsSelfOrAncestor(HWND aAncestor, HWND aWindow);
// The thread's WH_KEYBOARD hooks for a key message being taken from the queue: true when one discards it.
bool KwUserKeyboardHookDiscards(const MSG& aMsg);

// Runs the CBT hooks of the calling thread; non-zero means "refuse".
LRESULT KwUserCallCbt(int aCode, WPARAM aWParam, LPARAM aLParam);
// The low-level keyboard hooks' look at a key before it is delivered: true when one swallowed it.
bool KwUserCallKeyboardLL(UINT aVirtualKey, bool aDown, bool aAlt, bool aInjected);

// Focus, activation and capture as the window layer moves them.
HWND KwUserSetFocus(HWND aWindow);
HWND KwUserSetActive(HWND aWindow, bool aByClick);
// SetFocus is activating its target's top-level window: the activation leaves the focus to it.
bool KwUserFocusPending();
// A popup menu that a person answers takes the keys from the focus while it is up (NULL: they go back); the one
// it replaced is returned.
HWND KwUserSetMenuKeys(HWND aPopup);
// The window is being destroyed: focus, activation, capture and mouse tracking leave it and its children.
void KwUserInputWindowGoing(HWND aWindow);
// The caret (KwUserCaret.cpp) comes off its window while BeginPaint ... EndPaint paint it, and goes with it.
void KwUserCaretPainting(HWND aWindow, bool aBegin);
void KwUserCaretWindowGoing(HWND aWindow);
// The next top-level window that may take activation when aLeaving goes away, or NULL.
HWND KwUserNextActivatable(HWND aLeaving);
// TranslateMessage of the layer: WM_CHAR / WM_SYSCHAR for WM_KEYDOWN / WM_SYSKEYDOWN.
BOOL KwUserTranslateMessage(const MSG* aMsg);

// The modal things' script: what happens without an answer (KwUserScript.h), and a line on standard error.
void KwUserUnscripted(const std::string& aWhat);
void KwUserNote(const std::string& aText);

// The dialogs' half of the core's dialog calls (KwPlatformWindowLayer.h): -1 with a line on standard error when the
// module has no such template.
INT_PTR KwUserDialogBox(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner,
                        INT_PTR(CALLBACK* aProc)(HWND, UINT, WPARAM, LPARAM), LPARAM aParam);
bool KwUserEndDialog(HWND aDialog, INT_PTR aResult);
// A dialog of a template in memory, in the layout of a resource module's (KwUserDialogs.cpp reads it), made as
// CreateDialogParam makes one: NULL with a line on standard error when the bytes are damaged.
HWND KwUserCreateDialogIndirect(const unsigned char* aData, size_t aSize, HWND aOwner,
                                INT_PTR(CALLBACK* aProc)(HWND, UINT, WPARAM, LPARAM), LPARAM aParam);
// The layer's half of MessageBoxA / MessageBoxW (KwUserMessageBox.h).
int KwUserMessageBox(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType);

// The cursor resource aId of a module at the system cursor size (LoadCursor with a module); NULL when missing.
HCURSOR KwUserLoadModuleCursor(HINSTANCE aModule, UINT aId);

// The drop-shadow setting (SPI_SETDROPSHADOW): menus' windows get CS_DROPSHADOW while it is on.
bool KwUserDropShadow();

// Painting (KwUserPaint.cpp): a shown or sized window paints again with its frame and children; a gone
// window's update region and surface go; DefWindowProc's WM_PAINT, WM_ERASEBKGND and WM_NCPAINT.
void KwUserInvalidateAll(HWND aWindow);
// What of a window's whole rectangle shows, in screen coordinates; NULL when it is not shown. The caller deletes it.
HRGN KwUserShownRegion(HWND aWindow);
// A shown window moved by (aDx, aDy) keeping its size: the pixels of what showed before (aWasShown) move with it,
// the rest of its new place is invalidated in it and its children.
void KwUserMoveBits(HWND aWindow, HRGN aWasShown, int aDx, int aDy);
// A screen region that a moved or hidden window left is invalidated, with erase, in aParent and in the shown
// windows under it there, aMoved's own left out.
void KwUserInvalidateUncovered(HWND aParent, HRGN aScreen, HWND aMoved);
void KwUserPaintForget(HWND aWindow);
// A top-level window was activated (aPresent: the presenter hears of it) or went: its attention request ends.
void KwUserForgetAttention(HWND aWindow, bool aPresent);

// The presenter (KwUserPresenter.h), when one is on: a top-level window changed (other windows are left out), or
// pixels of a top-level window's surface did (surface coordinates). On the window's thread, no lock held.
void KwUserPresentChanged(HWND aWindow);
void KwUserPresentPainted(HWND aTopLevel, const RECT& aRect);
// A top-level window's surface in memory the display reads (NULL: none); the layer is about to draw into one.
HBITMAP KwUserPresentSurface(HWND aTopLevel, int aWidth, int aHeight);
void KwUserPresentDrawing(HWND aTopLevel);
// The screen source's watchers (KwUserScreenSource.h): a top-level window changed or painted (surface
// coordinates), or the cursor changed. KwUserScreenWanted: the presenter's switch asks for a real display (the
// presenter's library, which installs its screen source, is loaded then).
void KwUserScreenChanged(HWND aTopLevel);
void KwUserScreenPainted(HWND aTopLevel, const RECT& aRect);
void KwUserScreenCursor(HCURSOR aCursor);
bool KwUserScreenWanted();
// The virtual screen composed now (the layer's own bitmap: read it, keep no handle).
HBITMAP KwUserComposeScreen();
LRESULT KwUserDefaultPaint(HWND aWindow, UINT aMessage, WPARAM aWParam);
