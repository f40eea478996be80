// What every control shares: the per-window states, text in the window's own form, notifications, the classic
// drawing, and the registration of the classes when the library is loaded.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserSystem.h"

namespace KwControlsBase {
namespace {

// Code page used for both directions of the ANSI conversion below, so text that goes out through
// one function and back through the other is read the same way.
constexpr UINT kAnsi = 1252;

// The mutex guards the window-to-state map. It is created on first use, so it is ready even when a
// window appears during static initialisation, and it is not destroyed at exit, so late window
// messages can still lock it.
std::mutex& StatesLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Same lifetime as the lock: built on first use and kept until the process ends. Callers must hold
// StatesLock() for as long as they use the returned map or an iterator into it.
std::map<HWND, std::shared_ptr<CKwCtlState>>& States()
{
    static auto* states = new std::map<HWND, std::shared_ptr<CKwCtlState>>;
    return *states;
}

} // namespace
} // namespace KwControlsBase

// Ties a state to a window handle. The map shares ownership until KwCtlDetach, and attaching to
// the same handle again replaces the earlier state.
void KwCtlAttach(HWND aWindow, std::shared_ptr<CKwCtlState> aState)
{
    using namespace KwControlsBase;
    std::lock_guard<std::mutex> lock(StatesLock());
    States()[aWindow] = std::move(aState);
}

// Returns a shared pointer rather than a reference, so the state stays alive for the caller even
// if the window is detached while a message is being handled. An unknown window gives null.
std::shared_ptr<CKwCtlState> KwCtlFindState(HWND aWindow)
{
    using namespace KwControlsBase;
    std::lock_guard<std::mutex> lock(StatesLock());
    auto it = States().find(aWindow);
    return it != States().end() ? it->second : nullptr;
}

void KwCtlDetach(HWND aWindow)
{
    using namespace KwControlsBase;
    // Declared outside the locked block on purpose: the map's reference moves here, and if it is
    // the last one, the state is destroyed after the lock is released. A destructor that led back
    // to KwCtlFindState under the lock would block on the non-recursive mutex.
    std::shared_ptr<CKwCtlState> gone;
    {
        std::lock_guard<std::mutex> lock(StatesLock());
        auto it = States().find(aWindow);
        if (it != States().end()) {
            gone = std::move(it->second);
            States().erase(it);
        }
    }
}

// --- text ----------------------------------------------------------------------------------------------------------

std::u16string KwCtlAnsiToWide(const char* aText, size_t aLength)
{
    using namespace KwControlsBase;
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered before the
    // call.
    if (aLength == 0) {
        return std::u16string();
    }
    // One UTF-16 unit per input byte is enough for this single-byte code page. The string is then
    // cut to the count really written, which is 0 if the conversion fails.
    std::u16string out(aLength, u'\0');
    int n = MultiByteToWideChar(kAnsi, 0, aText, static_cast<int>(aLength), reinterpret_cast<LPWSTR>(out.data()),
                                static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

std::string KwCtlWideToAnsi(const std::u16string& aText)
{
    using namespace KwControlsBase;
    if (aText.empty()) {
        return std::string();
    }
    // Two bytes per UTF-16 unit is more room than the code page needs, so one call does the work
    // without a sizing pass. The length is passed explicitly, so no terminator is counted in the
    // result.
    std::string out(aText.size() * 2, '\0');
    int n = WideCharToMultiByte(kAnsi, 0, reinterpret_cast<LPCWSTR>(aText.data()), static_cast<int>(aText.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// Reads a message's text pointer in the form the window uses, wide or ANSI, and always hands back
// wide text. The pointer must lead to a terminated string; null counts as empty text.
std::u16string KwCtlReadText(const CKwCtlState& aState, LPARAM aText)
{
    if (aText == 0) {
        return std::u16string();
    }
    if (aState.m_Unicode) {
        return std::u16string(reinterpret_cast<const char16_t*>(aText));
    }
    const char* text = reinterpret_cast<const char*>(aText);
    return KwCtlAnsiToWide(text, std::strlen(text));
}

// Copies text to a caller's buffer in the window's own form. aMax counts characters including the
// terminator, and a negative aMax means no limit, so the caller must then have made the buffer
// large enough. The result is the number of characters copied, without the terminator.
LRESULT KwCtlWriteText(const CKwCtlState& aState, const std::u16string& aText, LPARAM aOut, long aMax)
{
    if (aOut == 0 || aMax == 0) {
        return 0;
    }
    if (aState.m_Unicode) {
        // One place is kept for the terminator: with aMax 5, "Button" is stored as "Butt" plus the
        // zero and 4 is returned. With aMax 1 only the zero is written.
        size_t n = aMax < 0 ? aText.size() : std::min<size_t>(aText.size(), static_cast<size_t>(aMax) - 1);
        auto* out = reinterpret_cast<char16_t*>(aOut);
        std::memcpy(out, aText.data(), n * sizeof(char16_t));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    std::string ansi = KwCtlWideToAnsi(aText);
    // The limit is applied after conversion, because for an ANSI window it counts bytes of the
    // converted text, not UTF-16 units.
    size_t n = aMax < 0 ? ansi.size() : std::min<size_t>(ansi.size(), static_cast<size_t>(aMax) - 1);
    auto* out = reinterpret_cast<char*>(aOut);
    std::memcpy(out, ansi.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// Gives the length in the units the window's callers use. An ANSI window converts the text first,
// so the answer matches what KwCtlWriteText would copy without a limit.
LRESULT KwCtlTextLength(const CKwCtlState& aState, const std::u16string& aText)
{
    return static_cast<LRESULT>(aState.m_Unicode ? aText.size() : KwCtlWideToAnsi(aText).size());
}

std::u16string KwCtlWindowText(HWND aWindow)
{
    int n = GetWindowTextLengthW(aWindow);
    // The reported length leaves out the terminator, which GetWindowTextW does write, hence the
    // extra place. The final size comes from the second call, since the first is only an estimate.
    std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
    int got = GetWindowTextW(aWindow, reinterpret_cast<LPWSTR>(text.data()), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// Orders text without regard to case for a to z only; other characters compare by their code unit,
// independent of locale. "abc" equals "ABC", and "ab" comes before "ABC" because a shorter text
// precedes a longer one that starts with it.
int KwCtlCompareText(const std::u16string& aA, const std::u16string& aB)
{
    size_t n = std::min(aA.size(), aB.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t a = (aA[i] >= u'a' && aA[i] <= u'z') ? static_cast<char16_t>(aA[i] - 32) : aA[i];
        char16_t b = (aB[i] >= u'a' && aB[i] <= u'z') ? static_cast<char16_t>(aB[i] - 32) : aB[i];
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return aA.size() == aB.size() ? 0 : (aA.size() < aB.size() ? -1 : 1);
}

// Finds where a new item belongs in an owner-sorted control by binary search, with the parent as
// the judge through WM_COMPAREITEM. The existing items must already be in the parent's order.
// Without a parent the item goes at the end.
int KwCtlSortedPlace(HWND aControl, UINT aType, int aCount, ULONG_PTR aData,
                     const std::function<ULONG_PTR(int)>& aDataAt)
{
    HWND parent = GetParent(aControl);
    int low = 0;
    int high = aCount;
    while (low < high && parent != nullptr) {
        int middle = low + (high - low) / 2;
        COMPAREITEMSTRUCT compare{};
        compare.CtlType = aType;
        compare.CtlID = static_cast<UINT>(GetDlgCtrlID(aControl));
        compare.hwndItem = aControl;
        compare.itemID1 = static_cast<UINT>(middle);
        compare.itemData1 = aDataAt(middle);
        // Item 2 is the new item, which has no index yet, so -1 stands in its place and the parent
        // has to judge by itemData2.
        compare.itemID2 = static_cast<UINT>(-1);
        compare.itemData2 = aData;
        compare.dwLocaleId = 0x0409;
        auto order =
            static_cast<int>(SendMessageW(parent, WM_COMPAREITEM, compare.CtlID, reinterpret_cast<LPARAM>(&compare)));
        // Zero or less means the existing item comes first or is equal, so a new item lands behind
        // its equals. With 5 items, an answer of 1 at index 2 and then -1 at index 1 gives place
        // 2.
        if (order <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return parent != nullptr ? low : aCount;
}

// --- notifications -------------------------------------------------------------------------------------------------

LRESULT KwCtlToParent(HWND aControl, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // GetParent yields the owner for a popup window, so such a control reports there. With neither
    // parent nor owner the answer is 0, which callers treat as no reply.
    HWND parent = GetParent(aControl);
    return parent != nullptr ? SendMessageW(parent, aMessage, aWParam, aLParam) : 0;
}

void KwCtlCommand(HWND aControl, int aCode)
{
    KwCtlToParent(aControl, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(aControl), static_cast<WORD>(aCode)),
                  reinterpret_cast<LPARAM>(aControl));
}

// The position travels in the high word of wParam, so only its low 16 bits reach the parent in
// this message.
void KwCtlScrollNotify(HWND aControl, bool aVertical, int aCode, int aPos)
{
    KwCtlToParent(aControl, aVertical ? WM_VSCROLL : WM_HSCROLL,
                  MAKEWPARAM(static_cast<WORD>(aCode), static_cast<WORD>(aPos)), reinterpret_cast<LPARAM>(aControl));
}

bool KwCtlScrollLine(WPARAM aWParam, int aTop, int aPage, int aBottom, int& aLine)
{
    switch (LOWORD(aWParam)) {
    case SB_LINEUP:
        aLine = aTop - 1;
        return true;
    case SB_LINEDOWN:
        aLine = aTop + 1;
        return true;
    case SB_PAGEUP:
        aLine = aTop - aPage;
        return true;
    case SB_PAGEDOWN:
        aLine = aTop + aPage;
        return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position is read as a signed 16-bit value, so it lies between -32768 and
        // 32767.
        aLine = static_cast<short>(HIWORD(aWParam));
        return true;
    case SB_TOP:
        aLine = 0;
        // A negative aBottom switches off the jumps to top and bottom: both codes then return
        // false.
        return aBottom >= 0;
    case SB_BOTTOM:
        aLine = aBottom;
        return aBottom >= 0;
    default:
        return false;
    }
}

int KwCtlWheelLine(WPARAM aWParam, int aTop)
{
    return aTop - static_cast<short>(HIWORD(aWParam)) / WHEEL_DELTA * 3;
}

// Fills in the common header and sends WM_NOTIFY, returning the parent's answer. For a larger
// notification structure aHeader must be its first member, because the parent gets this address
// and casts it back. The send is synchronous, so a header on the stack is enough.
LRESULT KwCtlNotify(HWND aControl, NMHDR* aHeader, UINT aCode)
{
    aHeader->hwndFrom = aControl;
    aHeader->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(aControl));
    aHeader->code = aCode;
    return KwCtlToParent(aControl, WM_NOTIFY, aHeader->idFrom, reinterpret_cast<LPARAM>(aHeader));
}

LRESULT KwCtlNotify(HWND aControl, UINT aCode)
{
    NMHDR header{};
    return KwCtlNotify(aControl, &header, aCode);
}

// Asks the parent for a control's colours and background brush. The returned brush belongs to the
// parent or to the system, so callers must not delete it.
HBRUSH KwCtlColor(HWND aControl, HDC aDc, UINT aMessage, int aDefaultBrush)
{
    bool field = aMessage == WM_CTLCOLOREDIT || aMessage == WM_CTLCOLORLISTBOX;
    // The defaults go into the DC before the parent is asked, so that any colours the parent sets
    // there win over them.
    SetTextColor(aDc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(aDc, GetSysColor(aDefaultBrush));
    LRESULT brush =
        KwCtlToParent(aControl, aMessage, reinterpret_cast<WPARAM>(aDc), reinterpret_cast<LPARAM>(aControl));
    return brush != 0 ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(aDefaultBrush);
}

// Returns the object that was selected before; the caller has to select it back before the DC goes
// away or is handed on.
HGDIOBJ KwCtlSelectFont(const CKwCtlState& aState, HDC aDc)
{
    HGDIOBJ font = aState.m_Font != nullptr ? static_cast<HGDIOBJ>(aState.m_Font) : GetStockObject(DEFAULT_GUI_FONT);
    return SelectObject(aDc, font);
}

int KwCtlLineHeight(const CKwCtlState& aState)
{
    // A memory DC is enough for measuring, so the height can be found without a window or a paint
    // in progress.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // At least 1 even when the metrics could not be read, so the height can serve as a divisor
    // when rows are counted.
    return std::max<int>(1, tm.tmHeight);
}

int KwCtlRowHeight(const CKwCtlState& aState, HIMAGELIST aImages)
{
    // The taller of text and icon decides, each with its own spacing: a line height of 13 gives
    // 16, and icons 16 high raise that to 17.
    int height = KwCtlLineHeight(aState) + 3;
    if (aImages != nullptr) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(aImages, &cx, &cy);
        height = std::max(height, cy + 1);
    }
    return height;
}

// --- drawing -------------------------------------------------------------------------------------------------------

void KwCtlFill(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

void KwCtlFrame(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    HBRUSH brush = CreateSolidBrush(aColor);
    FrameRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

namespace KwControlsBase {
namespace {

// One ring: top and left in aTopLeft, bottom and right in aBottomRight.
void Ring(HDC aDc, RECT* aRect, COLORREF aTopLeft, COLORREF aBottomRight)
{
    RECT& r = *aRect;
    // Too small for a ring: nothing is drawn and the rectangle stays as it is.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) {
        return;
    }
    // The top and left strips stop one short, so the top right and bottom left corners take the
    // colour of the bottom right side.
    KwCtlFill(aDc, RECT{r.left, r.top, r.right - 1, r.top + 1}, aTopLeft);
    KwCtlFill(aDc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, aTopLeft);
    KwCtlFill(aDc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, aBottomRight);
    KwCtlFill(aDc, RECT{r.right - 1, r.top, r.right, r.bottom}, aBottomRight);
    // The caller's rectangle shrinks to what is inside the ring, so a second call draws the next
    // ring within the first.
    InflateRect(aRect, -1, -1);
}

} // namespace
} // namespace KwControlsBase

// Draws a border and leaves in aRect the area inside it, which callers go on to fill or label. The
// two-ring edges and the etched one take 2 from each side, the flat one takes 1.
void KwCtlDrawEdge(HDC aDc, RECT* aRect, EKwEdge aEdge)
{
    using namespace KwControlsBase;
    COLORREF light = GetSysColor(COLOR_3DLIGHT);
    COLORREF hilight = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    switch (aEdge) {
    case EKwEdge::Raised:
        Ring(aDc, aRect, hilight, dark);
        Ring(aDc, aRect, light, shadow);
        break;
    case EKwEdge::Pushed:
        Ring(aDc, aRect, dark, dark);
        Ring(aDc, aRect, shadow, shadow);
        break;
    case EKwEdge::Sunken:
        Ring(aDc, aRect, shadow, hilight);
        Ring(aDc, aRect, dark, light);
        break;
    case EKwEdge::Etched: {
        RECT outer = *aRect;
        // Two frames offset by one make the groove. The shadow frame comes second, so it stays
        // whole where the two cross.
        KwCtlFrame(aDc, RECT{outer.left + 1, outer.top + 1, outer.right, outer.bottom}, hilight);
        KwCtlFrame(aDc, RECT{outer.left, outer.top, outer.right - 1, outer.bottom - 1}, shadow);
        InflateRect(aRect, -2, -2);
        break;
    }
    case EKwEdge::Flat:
        Ring(aDc, aRect, shadow, shadow);
        break;
    }
}

void KwCtlDrawCheck(HDC aDc, const RECT& aBox, UINT aCheck, bool aPushed, bool aDisabled)
{
    RECT inner = aBox;
    KwCtlDrawEdge(aDc, &inner, EKwEdge::Sunken);
    KwCtlFill(aDc, inner, GetSysColor(aPushed || aDisabled ? COLOR_BTNFACE : COLOR_WINDOW));
    if (aCheck == 0) {
        return;
    }
    COLORREF mark = GetSysColor(aCheck == 2 || aDisabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    // A tick of three-point-thick strokes: down from the left, then up to the right.
    int x = inner.left + (inner.right - inner.left - 7) / 2;
    // The mark is 7 by 7 and is centred in what the edge leaves: a 13-point box keeps 9 inside, so
    // the tick starts 1 in from the left and top.
    int y = inner.top + (inner.bottom - inner.top - 7) / 2;
    // Top of each one-wide column of the tick. The lowest column starts at 4 and is 3 high, which
    // is how the mark comes to 7.
    static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i) {
        KwCtlFill(aDc, RECT{x + i, y + kTop[i], x + i + 1, y + kTop[i] + 3}, mark);
    }
}

void KwCtlDrawRadio(HDC aDc, const RECT& aBox, bool aChecked, bool aPushed, bool aDisabled)
{
    int size = std::min(aBox.right - aBox.left, aBox.bottom - aBox.top);
    RECT box{aBox.left, aBox.top, aBox.left + size, aBox.top + size};
    HGDIOBJ oldPen = SelectObject(aDc, GetStockObject(NULL_PEN));
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HBRUSH hilight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    HBRUSH field = CreateSolidBrush(GetSysColor(aPushed || aDisabled ? COLOR_BTNFACE : COLOR_WINDOW));
    HGDIOBJ oldBrush = SelectObject(aDc, hilight);
    // Painting order makes the rim: the highlight disc sits one to the lower right, the shadow
    // disc covers all but its edge, and the field disc then leaves only a shadow arc at the upper
    // left.
    Ellipse(aDc, box.left + 1, box.top + 1, box.right + 1, box.bottom + 1);
    SelectObject(aDc, shadow);
    Ellipse(aDc, box.left, box.top, box.right, box.bottom);
    SelectObject(aDc, field);
    Ellipse(aDc, box.left + 1, box.top + 1, box.right, box.bottom);
    if (aChecked) {
        HBRUSH dot = CreateSolidBrush(GetSysColor(aDisabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        SelectObject(aDc, dot);
        int c = size / 2;
        Ellipse(aDc, box.left + c - 2, box.top + c - 2, box.left + c + 3, box.top + c + 3);
        // The dot brush must leave the DC before it can be deleted, so the field brush is selected
        // in its place.
        SelectObject(aDc, field);
        DeleteObject(dot);
    }
    // The original brush and pen go back first, since the three brushes may not be deleted while
    // one is still selected.
    SelectObject(aDc, oldBrush);
    SelectObject(aDc, oldPen);
    DeleteObject(shadow);
    DeleteObject(hilight);
    DeleteObject(field);
}

void KwCtlDrawArrow(HDC aDc, const RECT& aBox, EKwArrow aArrow, bool aDisabled)
{
    COLORREF colour = GetSysColor(aDisabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    int cx = (aBox.left + aBox.right) / 2;
    int cy = (aBox.top + aBox.bottom) / 2;
    // A filled triangle of four rows, widest at its base.
    for (int i = 0; i < 4; ++i) {
        // Up and down arrows are built from rows, left and right ones from columns. The up arrow
        // grows 1, 3, 5, 7 from row cy - 2 to cy + 1; the down arrow shrinks 7, 5, 3, 1 from cy -
        // 1 to cy + 2.
        switch (aArrow) {
        case EKwArrow::Up:
            KwCtlFill(aDc, RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, colour);
            break;
        case EKwArrow::Down:
            KwCtlFill(aDc, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, colour);
            break;
        case EKwArrow::Left:
            KwCtlFill(aDc, RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, colour);
            break;
        case EKwArrow::Right:
            KwCtlFill(aDc, RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i}, colour);
            break;
        }
    }
}

// Gives the engraved look by drawing the text twice: a highlight copy one to the lower right, then
// the shadow copy on top. The background must be transparent, or the second pass would wipe out
// the first.
void KwCtlDrawDisabledText(HDC aDc, const std::u16string& aText, RECT aRect, UINT aFormat)
{
    int mode = SetBkMode(aDc, TRANSPARENT);
    COLORREF old = SetTextColor(aDc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = aRect;
    OffsetRect(&shifted, 1, 1);
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &shifted, aFormat);
    SetTextColor(aDc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &aRect, aFormat);
    SetTextColor(aDc, old);
    SetBkMode(aDc, mode);
}

// --- classes -------------------------------------------------------------------------------------------------------

void KwCtlRegisterClass(LPCSTR aName, WNDPROC aProc, UINT aStyle, LPCSTR aCursor)
{
    // The class gets no background brush, so erasing and filling are up to the window procedure.
    // aCursor has to be one of the system's cursors, because it is loaded without a module.
    WNDCLASSA cls{};
    cls.style = aStyle;
    cls.lpfnWndProc = aProc;
    cls.hCursor = LoadCursorA(nullptr, aCursor);
    cls.lpszClassName = aName;
    RegisterClassA(&cls);
}

namespace KwControlsBase {
namespace {

// Reached from the load-time object and from both InitCommonControls calls; the once flag lets the
// registrations run a single time, whichever comes first and from whichever thread.
void RegisterAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KwCtlRegisterStatic();
        KwCtlRegisterButton();
        KwCtlRegisterEdit();
        KwCtlRegisterRichEdit();
        KwCtlRegisterListBox();
        KwCtlRegisterComboBox();
        KwCtlRegisterScrollBar();
        KwCtlRegisterTrackBar();
        KwCtlRegisterProgress();
        KwCtlRegisterToolTips();
        KwCtlRegisterHeader();
        KwCtlRegisterListView();
        KwCtlRegisterTreeView();
        KwCtlRegisterReBar();
        KwCtlRegisterToolBar();
        KwCtlRegisterHotKey();
    });
}

// The classes exist as soon as the library is loaded, as the system's do.
struct CKwRegisterAtLoad
{
    CKwRegisterAtLoad() { RegisterAll(); }
} g_RegisterAtLoad;

} // namespace
} // namespace KwControlsBase

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* aInit)
{
    using namespace KwControlsBase;
    // Only the structure's size is checked. The class flags in it are not read, because every
    // class is registered together anyway.
    if (aInit == nullptr || aInit->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RegisterAll();
    return TRUE;
}

void InitCommonControls()
{
    using namespace KwControlsBase;
    RegisterAll();
}
