/*
 * Supplies the texts, font and small controls of the file transfer windows. The text helpers build
 * and clean strings without keeping any state. The bitmap button tracks the pointer in its mouse
 * handlers and reads that state when it draws itself. The tab strip computes its rectangles in
 * Layout, which must run after each change to tabs, fonts or selection, because painting and hit
 * testing only read the stored result. It reports a change of selection to its parent through
 * WM_NOTIFY, and the page container shows one page at a time; the two are not linked here, so
 * their owner must connect them.
 */
#include "CFTControls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KwControls.h"
#include "KwGdiDc.h"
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
#include "KwPlatformCodePages.h"
#include "KwPlatformShell.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

// --- texts ----------------------------------------------------------------------------------------------------------

std::u16string FTFormat(const std::u16string& aFormat, std::initializer_list<std::u16string> aArgs)
{
    // The result is capped at 511 characters. The loop stops once that length is reached, and the
    // final substr cuts an argument that ran past it.
    constexpr size_t kMost = 511;
    std::u16string out;
    auto next = aArgs.begin();
    for (size_t i = 0; i < aFormat.size() && out.size() < kMost; ++i) {
        // Each %s takes the next argument, or becomes nothing when they run out: "%s of %s" with
        // only "3" gives "3 of ". Surplus arguments are ignored, and any other use of % is copied
        // as it stands.
        if (aFormat[i] == u'%' && i + 1 < aFormat.size() && aFormat[i + 1] == u's') {
            if (next != aArgs.end())
                out += *next++;
            ++i;
        } else if (aFormat[i] == u'%' && i + 1 < aFormat.size() && aFormat[i + 1] == u'%') {
            out.push_back(u'%');
            ++i;
        } else {
            out.push_back(aFormat[i]);
        }
    }
    return out.substr(0, kMost);
}

// Counts the %s in a format, or gives -1 if it holds anything FTFormat would not convert: "%s:
// 5%%" gives 1, while "%d" or a single % at the end gives -1. A caller can use this to check a
// text before giving it arguments.
int FTCountTextConversions(const std::u16string& aFormat)
{
    int count = 0;
    for (size_t i = 0; i < aFormat.size(); ++i) {
        if (aFormat[i] != u'%')
            continue;
        if (i + 1 >= aFormat.size())
            return -1;
        if (aFormat[i + 1] == u's')
            ++count;
        else if (aFormat[i + 1] != u'%')
            return -1;
        // Steps over the second character of the pair, so that the second % of "%%" isn't read as
        // the start of a new conversion.
        ++i;
    }
    return count;
}

BYTE FTCharsetOf(LANGID aLanguage)
{
    switch (aLanguage) {
    case 1041:
        return 128;
    case 1028:
        return 136;
    case 2052:
    case 3076:
    case 4100:
    case 5124:
        return 134;
    case 1042:
    case 2066:
        return 130;
    default:
        return 1;
    }
}

int FTFontHeight(int aPoints)
{
    // The negative sign makes GDI take the value as character height, not cell height. The cast
    // cuts towards zero: 9 points give -10.8, so -10.
    return static_cast<int>(static_cast<double>(aPoints) * -1.2);
}

// The caller owns the font and has to delete it. Face and size come from string resources; a size
// text that isn't a number becomes 0, which GDI takes as its default height.
HFONT FTMakeFont()
{
    LOGFONTW font{};
    const std::u16string face = FTString(110);
    // The face goes through the system code page, as the font table keeps it: at most 31 characters.
    const std::string narrow = KwUtf16ToUtf8(face.data(), face.size());
    const std::u16string back = KwUtf8ToUtf16(narrow.c_str());
    // The structure starts zeroed and at most 31 of its 32 characters are written, so the name
    // stays terminated.
    std::memcpy(font.lfFaceName, back.data(), std::min<size_t>(back.size(), 31) * sizeof(WCHAR));
    const std::u16string size = FTString(111);
    font.lfHeight = FTFontHeight(std::atoi(KwUtf16ToUtf8(size.data(), size.size()).c_str()));
    font.lfWeight = 400;
    font.lfCharSet = FTCharsetOf(GetSystemDefaultLangID());
    font.lfQuality = 2;
    font.lfPitchAndFamily = 18;
    return ::CreateFontIndirectW(&font);
}

namespace {

std::u16string Ascii(const char* aText)
{
    return KwUtf8ToUtf16(aText);
}

} // namespace

std::u16string FTSizeText(uint64_t aSize)
{
    char text[64] = {};
    const unsigned size = static_cast<unsigned>(aSize);
    // Below 1024 the bytes are shown as they are, above that with one decimal: 1536 gives "1.5 KB"
    // and 1048576 gives "1.0 MB".
    if (size < 1024) {
        std::snprintf(text, sizeof(text), "%u B", size);
    } else {
        const double k = double(size) / 1024.0;
        if (k < 1024.0)
            std::snprintf(text, sizeof(text), "%.1f KB", k);
        else
            std::snprintf(text, sizeof(text), "%.1f MB", k / 1024.0);
    }
    return Ascii(text);
}

// Whole units only, rounded down, so the text doesn't promise more room than there is: 2000000
// bytes are 1953 KB, which is shown as "1 MB". Megabytes are the largest unit.
std::u16string FTFreeSpaceText(uint64_t aBytes)
{
    char text[64] = {};
    if (aBytes < 1024) {
        std::snprintf(text, sizeof(text), "%u B", static_cast<unsigned>(aBytes));
    } else {
        const uint64_t k = aBytes / 1024;
        if (k < 1024)
            std::snprintf(text, sizeof(text), "%u KB", static_cast<unsigned>(k));
        else
            std::snprintf(text, sizeof(text), "%llu MB", static_cast<unsigned long long>(k / 1024));
    }
    return Ascii(text);
}

// Gives what follows the last dot, without the dot: "a.tar.gz" gives "gz". A name without a dot,
// or ending in one, gives an empty text.
std::u16string FTExtension(const std::u16string& aName)
{
    const size_t dot = aName.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : aName.substr(dot + 1);
}

std::u16string FTDisplayName(const std::u16string& aName)
{
    const size_t slash = aName.find_last_of(u'\\');
    return slash == std::u16string::npos ? aName : aName.substr(slash + 1);
}

// Makes a bare local file name from the sharer's path. Both kinds of slash end a folder part, and
// characters that Windows doesn't allow in names are left out: "C:\docs\a?b.txt" becomes "ab.txt".
std::u16string FTProposedName(const std::u16string& aRemotePath)
{
    const size_t slash = aRemotePath.find_last_of(u"\\/");
    const std::u16string name = slash == std::u16string::npos ? aRemotePath : aRemotePath.substr(slash + 1);
    std::u16string clean;
    for (char16_t c : name) {
        if (c < 0x20 || c == u':' || c == 0x7F || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|')
            continue;
        clean.push_back(c);
    }
    // Tested after the cleaning, because removing characters can produce these names: ".?."
    // becomes "..", which means a folder and not a file.
    if (clean.empty() || clean == u"." || clean == u"..")
        return u"download";
    return clean;
}

// The shell is asked by extension alone. With SHGFI_USEFILEATTRIBUTES it doesn't look for the
// file, so a made-up name will do, even for a file that hasn't been downloaded yet. A failed query
// gives an empty text.
std::u16string FTTypeText(const std::u16string& aName)
{
    const std::u16string extension = FTExtension(aName);
    const std::u16string probe = extension.empty() ? std::u16string(u"file") : u"file." + extension;
    SHFILEINFOW info{};
    if (SHGetFileInfoW(probe.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                       SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) == 0)
        return std::u16string();
    return info.szTypeName;
}

// --- bitmap button ----------------------------------------------------------------------------------------------------

CFTBitmapButton::~CFTBitmapButton()
{
    FreeBitmaps();
}

// Each handle is set to null after deletion, so Attach and the destructor can both call this
// without deleting a bitmap twice.
void CFTBitmapButton::FreeBitmaps()
{
    for (HBITMAP& bitmap : m_bitmaps) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

// Takes over an existing button. The old images are freed only once subclassing has succeeded, so
// a failed call leaves them as they were. An image that can't be loaded stays null, and Draw copes
// with that.
BOOL CFTBitmapButton::Attach(HWND aButton, UINT aNormal, UINT aPressed, UINT aHot, UINT aDisabled)
{
    if (aButton == nullptr || !SubclassWindow(aButton))
        return FALSE;
    FreeBitmaps();
    const UINT ids[4] = {aNormal, aPressed, aHot, aDisabled};
    for (int i = 0; i < 4; ++i)
        m_bitmaps[i] = ::LoadBitmapW(FTResources(), MAKEINTRESOURCEW(ids[i]));
    const LONG style = ::GetWindowLongW(aButton, GWL_STYLE);
    // The button type is one value in a masked field, not a set of flags, so the whole field is
    // cleared before BS_OWNERDRAW goes in. Without that style the parent would get no request to
    // draw the button.
    if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
        ::SetWindowLongW(aButton, GWL_STYLE, (style & ~LONG(BS_TYPEMASK)) | BS_OWNERDRAW);
    return TRUE;
}

SIZE CFTBitmapButton::BitmapSize() const
{
    BITMAP info{};
    if (m_bitmaps[0] == nullptr || ::GetObjectW(m_bitmaps[0], sizeof(info), &info) == 0)
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void CFTBitmapButton::Draw(const DRAWITEMSTRUCT& aItem)
{
    // The item state is only the starting point. While the button holds the capture, the pointer
    // position replaces it, so dragging off the button releases the look. The capture is checked
    // as well as m_held because it can be lost without a button-up message.
    bool pressed = (aItem.itemState & ODS_SELECTED) != 0;
    // While held, the pushed look follows the pointer.
    if (m_held && m_hWnd != nullptr && ::GetCapture() == m_hWnd) {
        POINT at{};
        ::GetCursorPos(&at);
        ::ScreenToClient(m_hWnd, &at);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        pressed = ::PtInRect(&client, at) != FALSE;
    }
    const bool disabled = (aItem.itemState & ODS_DISABLED) != 0;
    // The order decides: pressed wins over disabled, and disabled over hot. A missing hot image
    // falls back to the normal one, while a missing pressed or disabled image leads to the plain
    // face drawn below.
    HBITMAP bitmap = pressed                    ? m_bitmaps[1]
                     : disabled                 ? m_bitmaps[3]
                     : m_inside && m_bitmaps[2] ? m_bitmaps[2]
                                                : m_bitmaps[0];
    const RECT& r = aItem.rcItem;
    BITMAP info{};
    if (bitmap != nullptr && ::GetObjectW(bitmap, sizeof(info), &info) != 0) {
        // The image is stretched to the item's rectangle. The old bitmap must be selected back
        // before the DC is deleted, since the image belongs to the button and is used again.
        HDC source = ::CreateCompatibleDC(aItem.hDC);
        HGDIOBJ old = ::SelectObject(source, bitmap);
        ::StretchBlt(aItem.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, info.bmWidth,
                     info.bmHeight, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
        return;
    }
    RECT face = r;
    HBRUSH highlight = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
    ::FillRect(aItem.hDC, &face, highlight);
    ::DeleteObject(highlight);
    ::InflateRect(&face, -1, -1);
    HBRUSH button = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(aItem.hDC, &face, button);
    ::DeleteObject(button);
    WCHAR text[1024] = {};
    ::GetWindowTextW(aItem.hwndItem, text, static_cast<int>(std::size(text)));
    ::SetBkMode(aItem.hDC, TRANSPARENT);
    ::SetTextColor(aItem.hDC, disabled ? 0x808080 : 0);
    ::DrawTextW(aItem.hDC, text, -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CFTBitmapButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Windows sends WM_MOUSELEAVE only on request, and each request serves once, so it is made
    // anew whenever the pointer comes in. m_inside is set only if the request succeeded; otherwise
    // nothing would clear the hot look.
    if (!m_inside) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_inside = true;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
    }
    // Draw reads the pointer position while the button is held, so each move needs a repaint for
    // the pushed look to follow.
    if (m_held)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // Leaving the message unhandled passes it on to the standard button, which still does the
    // pressing and clicking. The other mouse handlers do the same.
    aHandled = FALSE;
    return 0;
}

LRESULT CFTBitmapButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_inside = false;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    aHandled = FALSE;
    return 0;
}

LRESULT CFTBitmapButton::OnButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Cancels the pending leave request and clears m_inside with it, so the next move starts
    // tracking afresh.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    m_inside = false;
    m_held = true;
    aHandled = FALSE;
    return 0;
}

LRESULT CFTBitmapButton::OnButtonUp(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_held = false;
    aHandled = FALSE;
    return 0;
}

// --- tab strip --------------------------------------------------------------------------------------------------------

HWND CFTTabCtrl::Create(HWND aParent, const RECT& aRect, int aId)
{
    // The id is stored before the window exists, so that Notify already has it for anything sent
    // during creation.
    m_id = aId;
    CWindowImpl<CFTTabCtrl>::Create(aParent, aRect, u"FT_TabCtrl", 0x50000400u, 0, static_cast<UINT_PTR>(aId));
    return m_hWnd;
}

HFONT CFTTabCtrl::Font() const
{
    return m_font != nullptr ? m_font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CFTTabCtrl::SetFonts(HFONT aFont, HFONT aCurrentFont)
{
    // Only the handles are kept, so the fonts must stay alive as long as the strip uses them. The
    // current tab may have a wider font, hence the new layout.
    m_font = aFont;
    m_currentFont = aCurrentFont;
    Layout();
}

void CFTTabCtrl::SetColors(COLORREF aText, COLORREF aCurrentText, COLORREF aCurrentFill, COLORREF aStrip,
                           COLORREF aFrame)
{
    m_text = aText;
    m_currentText = aCurrentText;
    m_currentFill = aCurrentFill;
    m_strip = aStrip;
    m_frame = aFrame;
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Sends the notice and waits for the parent's answer, which SetCurSel needs for TCN_SELCHANGING.
// The parent's handler runs inside this call and may call back into the strip, so the state should
// be settled first. Without a parent the answer is 0.
LRESULT CFTTabCtrl::Notify(int aCode)
{
    HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (parent == nullptr)
        return 0;
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(m_id), static_cast<UINT>(aCode)};
    return ::SendMessageW(parent, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&header));
}

int CFTTabCtrl::InsertItem(const std::u16string& aCaption)
{
    m_items.push_back({aCaption, {}});
    Layout();
    const int index = static_cast<int>(m_items.size()) - 1;
    // The first tab selects itself. The layout runs a second time because the current tab has its
    // own font and margin. The parent gets TCN_SELCHANGE but no TCN_SELCHANGING, so it can't
    // refuse this selection.
    if (index == 0) {
        m_current = 0;
        Layout();
        if (m_hWnd != nullptr)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        Notify(TCN_SELCHANGE);
    }
    return index;
}

void CFTTabCtrl::DeleteItem(int aIndex)
{
    if (aIndex < 0 || aIndex >= ItemCount())
        return;
    m_items.erase(m_items.begin() + aIndex);
    // Keeps the selection on the same tab. With tab 2 current, deleting tab 0 moves the index to
    // 1, and deleting tab 3 leaves it alone. Deleting tab 2 itself selects tab 0, or nothing if
    // the strip is now empty. The parent gets no notice of this.
    if (aIndex < m_current)
        --m_current;
    else if (aIndex == m_current)
        m_current = m_items.empty() ? -1 : 0;
    Layout();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Gives the previous index, or -1 if nothing changed: same tab, index out of range, or refusal by
// the parent. Passing -1 clears the selection. The previous index is also -1 when no tab was
// selected before.
int CFTTabCtrl::SetCurSel(int aIndex)
{
    if (aIndex == m_current || aIndex < -1 || aIndex >= ItemCount())
        return -1;
    // The parent refuses the change by answering 1, and at this point nothing has been altered
    // yet.
    if (Notify(TCN_SELCHANGING) == 1)
        return -1;
    const int previous = m_current;
    m_current = aIndex;
    Layout();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // Sent last, so a handler that asks the strip already sees the new tab and its rectangles.
    Notify(TCN_SELCHANGE);
    return previous;
}

RECT CFTTabCtrl::ItemRect(int aIndex) const
{
    return aIndex >= 0 && aIndex < ItemCount() ? m_items[size_t(aIndex)].m_rect : RECT{};
}

int CFTTabCtrl::HitTest(POINT aPoint) const
{
    // Layout widens the current tab over its neighbours, so it is tested first and wins where they
    // overlap, matching what is painted on top.
    if (m_current >= 0 && ::PtInRect(&m_items[size_t(m_current)].m_rect, aPoint))
        return m_current;
    for (int i = 0; i < ItemCount(); ++i)
        if (::PtInRect(&m_items[size_t(i)].m_rect, aPoint))
            return i;
    return -1;
}

// The current tab comes last so that it is painted over the edges of its neighbours.
std::vector<int> CFTTabCtrl::DrawOrder() const
{
    std::vector<int> order;
    for (int i = 0; i < ItemCount(); ++i)
        if (i != m_current)
            order.push_back(i);
    if (m_current >= 0)
        order.push_back(m_current);
    return order;
}

// Places the tabs from left to right. For example, with a text 40 wide, a text margin of 5, an
// item margin of 3 and a current margin of 2, a tab is 40 + 10 + 6 = 56 wide, or 60 when current.
// The next one starts after that width plus the gap.
void CFTTabCtrl::Layout()
{
    RECT client{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    HDC dc = m_hWnd != nullptr ? ::GetDC(m_hWnd) : nullptr;
    int x = m_metrics.m_start;
    for (int i = 0; i < ItemCount(); ++i) {
        CItem& item = m_items[size_t(i)];
        const bool current = i == m_current;
        int content = 0;
        // Without a window there is no DC to measure with, and a tab gets only its margins until a
        // later layout.
        if (!item.m_caption.empty() && dc != nullptr) {
            HGDIOBJ old = ::SelectObject(dc, current && m_currentFont != nullptr ? m_currentFont : Font());
            RECT measure{0, 0, 0, 0};
            ::DrawTextW(dc, item.m_caption.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
            ::SelectObject(dc, old);
            content = (measure.right - measure.left) + 2 * m_metrics.m_textMargin;
        }
        const int width = content + 2 * m_metrics.m_itemMargin + (current ? 2 * m_metrics.m_currentMargin : 0);
        item.m_rect = RECT{x, client.top, x + width, client.bottom};
        x += width + m_metrics.m_gap;
    }
    // The widening comes after the loop, so it overlaps the neighbours instead of pushing them
    // along: with a widening of 2, a tab from 50 to 110 becomes 48 to 112.
    if (m_current >= 0) {
        RECT& rect = m_items[size_t(m_current)].m_rect;
        rect.left -= m_metrics.m_widening;
        rect.right += m_metrics.m_widening;
    }
    if (dc != nullptr)
        ::ReleaseDC(m_hWnd, dc);
}

LRESULT CFTTabCtrl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT CFTTabCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Everything is drawn into a bitmap in memory and copied to the window in one go, which avoids
    // flicker.
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP buffer = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBuffer = ::SelectObject(dc, buffer);
    HBRUSH strip = ::CreateSolidBrush(m_strip);
    ::FillRect(dc, &client, strip);
    ::DeleteObject(strip);
    ::SetBkMode(dc, TRANSPARENT);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_frame);
    for (int i : DrawOrder()) {
        const bool current = i == m_current;
        RECT r = m_items[size_t(i)].m_rect;
        r.top += 3;
        r.right -= 2;
        if (current) {
            HBRUSH fill = ::CreateSolidBrush(m_currentFill);
            ::FillRect(dc, &r, fill);
            ::DeleteObject(fill);
            // One continuous line runs along the bottom to the current tab, around its top and on
            // to the right edge. The bottom of the tab itself stays open, so it seems to join the
            // page below.
            HGDIOBJ oldPen = ::SelectObject(dc, pen);
            ::MoveToEx(dc, client.left, r.bottom - 1, nullptr);
            ::LineTo(dc, r.left, r.bottom - 1);
            ::LineTo(dc, r.left, r.top);
            ::LineTo(dc, r.right, r.top);
            ::LineTo(dc, r.right, r.bottom - 1);
            ::LineTo(dc, client.right, r.bottom - 1);
            ::SelectObject(dc, oldPen);
        }
        RECT caption{r.left + 2 + m_metrics.m_textMargin, r.top + 1, r.right - m_metrics.m_textMargin, r.bottom};
        HGDIOBJ oldFont = ::SelectObject(dc, current && m_currentFont != nullptr ? m_currentFont : Font());
        ::SetTextColor(dc, current ? m_currentText : m_text);
        // At most 127 characters are drawn. Layout measures the full caption, so a longer one has
        // a wide tab with a shortened text.
        const std::u16string text = m_items[size_t(i)].m_caption.substr(0, 127);
        ::DrawTextW(dc, text.c_str(), -1, &caption,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SelectObject(dc, oldFont);
    }
    ::DeleteObject(pen);
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBuffer);
    ::DeleteObject(buffer);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CFTTabCtrl::OnButtonDown(UINT aMessage, WPARAM, LPARAM aLParam, BOOL&)
{
    // The click is reported before any change of tab, and the right-click after it, so a handler
    // for NM_RCLICK finds the clicked tab already current unless the parent refused. The right
    // button selects a tab just like the left one.
    Notify(NM_CLICK);
    const POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    const int hit = HitTest(at);
    if (hit >= 0) {
        ::SetFocus(m_hWnd);
        SetCurSel(hit);
    }
    if (aMessage == WM_RBUTTONDOWN)
        Notify(NM_RCLICK);
    return 0;
}

LRESULT CFTTabCtrl::OnHitTest(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    // This message carries screen coordinates, unlike the button messages, so they are converted
    // first. Outside the tabs, HTTRANSPARENT passes the mouse to the window beneath, which lets
    // the empty part of the strip act as part of its parent.
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    ::ScreenToClient(m_hWnd, &at);
    return HitTest(at) >= 0 ? HTCLIENT : HTTRANSPARENT;
}

LRESULT CFTTabCtrl::OnKeyDown(UINT, WPARAM aKey, LPARAM, BOOL& aHandled)
{
    // On an empty strip this is -1. Home and End are harmless then, because SetCurSel turns down
    // index 0 as out of range and -1 as the index it already has. Left and Right stop at the ends
    // and don't wrap around.
    const int last = ItemCount() - 1;
    switch (aKey) {
    case VK_HOME:
        if (m_current != 0)
            SetCurSel(0);
        break;
    case VK_END:
        SetCurSel(last);
        break;
    case VK_LEFT:
        if (m_current >= 1)
            SetCurSel(m_current - 1);
        break;
    case VK_RIGHT:
        if (m_current < last)
            SetCurSel(m_current + 1);
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CFTTabCtrl::OnSetFont(UINT, WPARAM aFont, LPARAM aRedraw, BOOL&)
{
    m_font = reinterpret_cast<HFONT>(aFont);
    // Without the redraw flag the font is stored, but the tabs keep their old widths until the
    // next layout.
    if (aRedraw != 0) {
        Layout();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    return 0;
}

LRESULT CFTTabCtrl::OnGetFont(UINT, WPARAM, LPARAM, BOOL&)
{
    return reinterpret_cast<LRESULT>(Font());
}

// --- page container ---------------------------------------------------------------------------------------------------

int CFTPageContainer::AddPage(HWND aPage)
{
    // A page starts hidden and shows only through SetActivePage. WS_EX_CONTROLPARENT lets the Tab
    // key of a dialog reach the controls inside it. The index returned is the one SetActivePage
    // expects.
    m_pages.push_back(aPage);
    ::ShowWindow(aPage, SW_HIDE);
    ::SetWindowLongW(aPage, GWL_EXSTYLE, ::GetWindowLongW(aPage, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    return static_cast<int>(m_pages.size()) - 1;
}

HWND CFTPageContainer::Page(int aIndex) const
{
    return aIndex >= 0 && aIndex < static_cast<int>(m_pages.size()) ? m_pages[size_t(aIndex)] : nullptr;
}

// An unknown index gives false and leaves the present page showing. Choosing the page already
// active is a success with nothing to do.
bool CFTPageContainer::SetActivePage(int aIndex)
{
    if (Page(aIndex) == nullptr)
        return false;
    if (aIndex == m_current)
        return true;
    HWND old = Page(m_current);
    if (old != nullptr)
        ::ShowWindow(old, SW_HIDE);
    m_current = aIndex;
    // Fit resizes only the current page, so a page that was hidden may still have an old size. It
    // is fitted before it is shown, so the old size isn't seen.
    Fit();
    ::ShowWindow(Page(aIndex), SW_SHOWNA);
    return true;
}

void CFTPageContainer::Fit()
{
    HWND page = Page(m_current);
    if (page == nullptr || m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::MoveWindow(page, 0, 0, client.right, client.bottom, TRUE);
}

LRESULT CFTPageContainer::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Fit();
    return 0;
}

LRESULT CFTPageContainer::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // Commands that reach the container are passed to the active page, and its answer goes back to
    // the sender. Hidden pages get none, and without an active page the answer is 0.
    HWND page = Page(m_current);
    return page != nullptr ? ::SendMessageW(page, WM_COMMAND, aWParam, aLParam) : 0;
}
