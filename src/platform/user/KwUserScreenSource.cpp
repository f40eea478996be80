#include "KwUserScreenSource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPalettes.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "internal/KwUserInternal.h"

namespace {

struct CKwHeadlessScreen
{
    std::mutex m_Mutex;
    int m_Bits = 32;
    CKwScreenWatchers m_Watchers;
    // Where each shown top-level window was last told to be, for the area a move or a hide uncovers.
    std::unordered_map<HWND, RECT> m_Shown;
    // Nearest palette index of each 5-5-5 colour, made on the first 8-bit copy.
    std::vector<BYTE> m_Nearest;
};

CKwHeadlessScreen& Headless()
{
    static CKwHeadlessScreen* screen = new CKwHeadlessScreen;
    return *screen;
}

std::atomic<const KwPlatformScreenSource*> g_Installed{nullptr};

RECT PrimaryRect()
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

BOOL HeadlessOpen(char* aWhy, int aWhyLength)
{
    if (aWhy != nullptr && aWhyLength > 0)
        aWhy[0] = 0;
    return TRUE;
}

BOOL HeadlessFormat(CKwScreenFormat& aFormat)
{
    const RECT primary = PrimaryRect();
    aFormat = CKwScreenFormat{};
    aFormat.m_Width = primary.right - primary.left;
    aFormat.m_Height = primary.bottom - primary.top;
    aFormat.m_Origin = POINT{primary.left, primary.top};
    {
        std::lock_guard<std::mutex> lock(Headless().m_Mutex);
        aFormat.m_BitsPerPixel = Headless().m_Bits;
    }
    switch (aFormat.m_BitsPerPixel) {
    case 16:
        aFormat.m_RedMask = 0xF800;
        aFormat.m_GreenMask = 0x07E0;
        aFormat.m_BlueMask = 0x001F;
        break;
    case 24:
    case 32:
        aFormat.m_RedMask = 0xFF0000;
        aFormat.m_GreenMask = 0x00FF00;
        aFormat.m_BlueMask = 0x0000FF;
        break;
    default:
        aFormat.m_TrueColour = FALSE;
        break;
    }
    return TRUE;
}

std::vector<PALETTEENTRY> SystemPalette()
{
    std::vector<PALETTEENTRY> entries(256);
    HDC dc = CreateCompatibleDC(nullptr);
    const UINT n = GetSystemPaletteEntries(dc, 0, 256, entries.data());
    DeleteDC(dc);
    entries.resize(n);
    return entries;
}

UINT HeadlessPalette(RGBQUAD* aEntries, UINT aCount)
{
    CKwScreenFormat format;
    HeadlessFormat(format);
    if (format.m_TrueColour || aEntries == nullptr)
        return 0;
    const std::vector<PALETTEENTRY> entries = SystemPalette();
    UINT n = 0;
    for (; n < aCount && n < entries.size(); ++n)
        aEntries[n] = RGBQUAD{entries[n].peBlue, entries[n].peGreen, entries[n].peRed, 0};
    return n;
}

// The nearest palette colour of each 5-5-5 colour; the first of equals wins.
const std::vector<BYTE>& NearestTable()
{
    CKwHeadlessScreen& screen = Headless();
    std::lock_guard<std::mutex> lock(screen.m_Mutex);
    if (screen.m_Nearest.empty()) {
        const std::vector<PALETTEENTRY> entries = SystemPalette();
        screen.m_Nearest.resize(32768);
        for (int c = 0; c < 32768; ++c) {
            const int r = ((c >> 10) & 31) * 255 / 31;
            const int g = ((c >> 5) & 31) * 255 / 31;
            const int b = (c & 31) * 255 / 31;
            int best = 0;
            int bestDistance = 1 << 30;
            for (size_t i = 0; i < entries.size(); ++i) {
                const int dr = r - entries[i].peRed;
                const int dg = g - entries[i].peGreen;
                const int db = b - entries[i].peBlue;
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
            }
            screen.m_Nearest[c] = static_cast<BYTE>(best);
        }
    }
    return screen.m_Nearest;
}

BOOL HeadlessCopy(const RECT& aRect, BYTE* aBits, int aStride)
{
    CKwScreenFormat format;
    HeadlessFormat(format);
    RECT r{std::max<LONG>(aRect.left, 0), std::max<LONG>(aRect.top, 0), std::min<LONG>(aRect.right, format.m_Width),
           std::min<LONG>(aRect.bottom, format.m_Height)};
    if (aBits == nullptr || aStride <= 0)
        return FALSE;
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    DIBSECTION section{};
    HBITMAP screen = KwUserComposeScreen();
    if (screen == nullptr || GetObjectA(screen, sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBits == nullptr)
        return FALSE;
    // The composed bitmap holds the whole virtual screen, top-down, 32 bits.
    const int vx = format.m_Origin.x - GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int vy = format.m_Origin.y - GetSystemMetrics(SM_YVIRTUALSCREEN);
    const BYTE* base = static_cast<const BYTE*>(section.dsBm.bmBits);
    const int from = section.dsBm.bmWidthBytes;
    const std::vector<BYTE>* nearest = format.m_BitsPerPixel <= 8 ? &NearestTable() : nullptr;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* src = base + static_cast<size_t>(y + vy) * from + static_cast<size_t>(r.left + vx) * 4;
        BYTE* row = aBits + static_cast<size_t>(y) * aStride;
        for (LONG x = r.left; x < r.right; ++x, src += 4) {
            const BYTE b = src[0], g = src[1], red = src[2];
            switch (format.m_BitsPerPixel) {
            case 24:
            case 32:
                row[x * 4] = b;
                row[x * 4 + 1] = g;
                row[x * 4 + 2] = red;
                row[x * 4 + 3] = 0;
                break;
            case 16: {
                const uint16_t p = static_cast<uint16_t>(((red >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                std::memcpy(row + x * 2, &p, 2);
                break;
            }
            default:
                row[x] = (*nearest)[((red >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
                break;
            }
        }
    }
    return TRUE;
}

BOOL HeadlessWatch(KwPlatformScreenNotice aNotice, void* aContext)
{
    return Headless().m_Watchers.Watch(aNotice, aContext);
}

BOOL HeadlessCursorPos(POINT& aPoint)
{
    return GetCursorPos(&aPoint);
}

BOOL HeadlessCursorImage(CKwScreenCursor&)
{
    return FALSE;
}

const KwPlatformScreenSource kHeadless = {"headless",      HeadlessOpen,  HeadlessFormat,    HeadlessCopy,
                                          HeadlessPalette, HeadlessWatch, HeadlessCursorPos, HeadlessCursorImage};

void Tell(const RECT* aRect, HCURSOR aCursor)
{
    Headless().m_Watchers.Tell(aRect, aCursor);
}

} // namespace

const KwPlatformScreenSource* KwPlatformScreen()
{
    if (KwUserScreenWanted()) {
        if (const KwPlatformScreenSource* source = g_Installed.load())
            return source;
    }
    return &kHeadless;
}

void KwPlatformSetScreenSource(const KwPlatformScreenSource* aSource)
{
    g_Installed.store(aSource);
}

BOOL KwPlatformSetScreenProfile(int aBits)
{
    if (aBits != 4 && aBits != 8 && aBits != 16 && aBits != 24 && aBits != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(Headless().m_Mutex);
        Headless().m_Bits = aBits;
    }
    KwPlatformSetScreenBitsPixel(aBits);
    const RECT primary = PrimaryRect();
    LPARAM size = MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top);
    struct CKwChange
    {
        int m_Bits;
        LPARAM m_Size;
    } change{aBits, size};
    EnumWindows(
        [](HWND aWindow, LPARAM aChange) -> BOOL {
            const CKwChange* c = reinterpret_cast<const CKwChange*>(aChange);
            PostMessageA(aWindow, WM_DISPLAYCHANGE, static_cast<WPARAM>(c->m_Bits), c->m_Size);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&change));
    return TRUE;
}

void KwUserScreenPainted(HWND aTopLevel, const RECT& aRect)
{
    if (Headless().m_Watchers.Empty())
        return;
    RECT w{};
    if (!GetWindowRect(aTopLevel, &w) || !IsWindowVisible(aTopLevel))
        return;
    RECT r{aRect.left + w.left, aRect.top + w.top, aRect.right + w.left, aRect.bottom + w.top};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    Tell(&r, nullptr);
}

void KwUserScreenChanged(HWND aTopLevel)
{
    // Kept without watchers too: one that comes later must still hear the place a window leaves.
    RECT now{};
    const bool shown = IsWindowVisible(aTopLevel) && !IsIconic(aTopLevel) && GetWindowRect(aTopLevel, &now);
    RECT before{};
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(Headless().m_Mutex);
        auto it = Headless().m_Shown.find(aTopLevel);
        if (it != Headless().m_Shown.end()) {
            before = it->second;
            was = true;
            Headless().m_Shown.erase(it);
        }
        if (shown)
            Headless().m_Shown[aTopLevel] = now;
    }
    if (Headless().m_Watchers.Empty())
        return;
    // The place it left shows what lies below it now; the place it took shows it.
    if (was)
        Tell(&before, nullptr);
    if (shown && (!was || std::memcmp(&before, &now, sizeof(now)) != 0))
        Tell(&now, nullptr);
}

void KwUserScreenCursor(HCURSOR aCursor)
{
    if (Headless().m_Watchers.Empty())
        return;
    Tell(nullptr, aCursor);
}

namespace {
// Notices this thread is running: a notice that removes a watcher cannot wait for itself.
thread_local int t_Telling = 0;
} // namespace

BOOL CKwScreenWatchers::Watch(KwPlatformScreenNotice aNotice, void* aContext)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto it = std::find_if(m_List.begin(), m_List.end(), [&](const CKwWatcher& w) { return w.m_Context == aContext; });
    if (aNotice == nullptr) {
        if (it == m_List.end())
            return FALSE;
        m_List.erase(it);
        m_Count.store(static_cast<int>(m_List.size()));
        m_Quiet.wait(lock, [&] { return m_Telling <= t_Telling; });
        return TRUE;
    }
    if (it != m_List.end())
        return FALSE;
    m_List.push_back(CKwWatcher{aNotice, aContext});
    m_Count.store(static_cast<int>(m_List.size()));
    return TRUE;
}

void CKwScreenWatchers::Tell(const RECT* aRect, HCURSOR aCursor)
{
    std::vector<CKwWatcher> list;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        list = m_List;
        ++m_Telling;
    }
    ++t_Telling;
    for (const CKwWatcher& w : list)
        w.m_Notice(w.m_Context, aRect, aCursor);
    --t_Telling;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        --m_Telling;
    }
    m_Quiet.notify_all();
}
