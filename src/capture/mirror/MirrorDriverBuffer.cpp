#include "MirrorDriverBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "KwLog.h"
#include "KwUserWindows.h"
#include "MirrorDriverManager.h"

namespace {

// Slices are short (a quarter of a block line: 32 bytes at 32 bits): words compared inline beat a memcmp call.
bool SameBytes(const BYTE* aA, const BYTE* aB, size_t aCount)
{
    size_t i = 0;
    for (; i + 8 <= aCount; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, aA + i, 8);
        std::memcpy(&b, aB + i, 8);
        if (a != b)
            return false;
    }
    for (; i < aCount; ++i) {
        if (aA[i] != aB[i])
            return false;
    }
    return true;
}

} // namespace

CMirrorDriverBuffer::CMirrorDriverBuffer() = default;

CMirrorDriverBuffer::~CMirrorDriverBuffer() = default;

int CMirrorDriverBuffer::SetManager(CMirrorDriverManager* aManager)
{
    m_Manager = aManager;
    return CheckBuffer();
}

void CMirrorDriverBuffer::SetAccuracy(int aAccuracy)
{
    m_Accuracy = std::max(1, aAccuracy);
    m_Phase = 0;
}

int CMirrorDriverBuffer::CheckBuffer()
{
    KW_INFO_TRACE_THIS("CMirrorDriverBuffer::CheckBuffer.");
    if (m_Manager == nullptr)
        return 0;
    m_Info = *m_Manager->GetScreenInfo();
    m_Stride = m_Manager->GetBytesPerRow();
    const size_t size = static_cast<size_t>(m_Info.height) * static_cast<size_t>(m_Stride);
    if (size == m_Size && m_MainBuffer != nullptr)
        return 1;
    m_Own.clear();
    m_Own.shrink_to_fit();
    m_BackBuffer.clear();
    m_BackBuffer.shrink_to_fit();
    m_MainBuffer = nullptr;
    m_Size = 0;
    try {
        m_Own.assign(size, 0);
    } catch (const std::bad_alloc&) {
        KW_ERROR_TRACE("CMirrorDriverBuffer::CheckBuffer.m_mainbuff.new byte error: " << static_cast<unsigned>(size));
        return 0;
    }
    try {
        m_BackBuffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        KW_ERROR_TRACE("CMirrorDriverBuffer::CheckBuffer.m_backbuff.new byte error: " << static_cast<unsigned>(size));
        m_Own.clear();
        return 0;
    }
    m_MainBuffer = m_Own.data();
    m_Size = size;
    m_Manager->BroadcastScreenInfo();
    return 1;
}

bool CMirrorDriverBuffer::Matches()
{
    return m_Manager != nullptr && m_MainBuffer != nullptr && !m_BackBuffer.empty();
}

DWORD CMirrorDriverBuffer::Pixel(const BYTE* aBuffer, int aX, int aY) const
{
    const int bytes = m_Info.bitsPerPixel / 8;
    DWORD value = 0;
    std::memcpy(&value, aBuffer + static_cast<size_t>(aY) * m_Stride + static_cast<size_t>(aX) * bytes, bytes);
    return value;
}

void CMirrorDriverBuffer::CheckRegion(CRegion& aChanged, CRegion& aCached, const CRegion& aRegion)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects, TRUE, TRUE);
    for (const RECT& r : rects)
        CheckRect(aChanged, aCached, r);
}

void CMirrorDriverBuffer::CheckRect(CRegion& aChanged, CRegion& aCached, const RECT& aRect)
{
    (void)aCached;
    if (!Matches())
        return;
    const int bytes = m_Info.bitsPerPixel / 8;
    // Clipped to the buffers: a rectangle from outside never indexes past them.
    RECT rect{std::max<LONG>(aRect.left, 0), std::max<LONG>(aRect.top, 0), std::min<LONG>(aRect.right, m_Info.width),
              std::min<LONG>(aRect.bottom, m_Info.height)};
    if (rect.right <= rect.left || rect.bottom <= rect.top || bytes == 0)
        return;
    // Left edge aligned so that a sampled slice starts on a word.
    if (bytes == 1)
        rect.left &= ~3L;
    else if (bytes == 2 || bytes == 3)
        rect.left &= ~1L;
    const int width = rect.right - rect.left;
    const bool narrow = width < 16;
    const int block = narrow ? 8 : width < 32 ? 16 : 32;
    const int columns = (width + block - 1) / block;
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    BYTE* back = m_BackBuffer.data();
    m_ChangedTop.resize(static_cast<size_t>(columns));
    for (LONG top = rect.top; top < rect.bottom; top += block) {
        const LONG rowEnd = std::min<LONG>(top + block, rect.bottom);
        const int lines = static_cast<int>(rowEnd - top);
        // First in memory order, a whole row at a time (most are equal): which block lines differ anywhere in the
        // span their slices sample. Walking a block's lines instead crosses a row's width at every step, which
        // neither the caches nor the prefetcher follow.
        m_LineDiffers.assign(static_cast<size_t>(lines) * columns, 0);
        bool any = false;
        for (int y = 0; y < lines; ++y) {
            const size_t at = static_cast<size_t>(top + y) * m_Stride + static_cast<size_t>(rect.left) * bytes;
            if (SameBytes(m_MainBuffer + at, back + at, rowBytes))
                continue;
            for (int c = 0; c < columns; ++c) {
                const LONG left = rect.left + static_cast<LONG>(c) * block;
                const size_t lineBytes = static_cast<size_t>(std::min<LONG>(left + block, rect.right) - left) * bytes;
                const size_t span = lineBytes / m_Accuracy * m_Accuracy;
                const size_t from = at + static_cast<size_t>(c) * block * bytes;
                if (!SameBytes(m_MainBuffer + from, back + from, span)) {
                    m_LineDiffers[static_cast<size_t>(y) * columns + c] = 1;
                    any = true;
                }
            }
        }
        if (!any) {
            // Each block's equal lines move the phase on, all but its last.
            m_Phase = static_cast<int>((m_Phase + static_cast<long long>(columns) * (lines - 1)) % m_Accuracy);
            continue;
        }
        // Then block by block as the phase moves: the sampled slice of each line that differs somewhere.
        bool changed = false;
        for (int c = 0; c < columns; ++c) {
            const LONG left = rect.left + static_cast<LONG>(c) * block;
            const size_t lineBytes = static_cast<size_t>(std::min<LONG>(left + block, rect.right) - left) * bytes;
            const size_t slice = lineBytes / m_Accuracy;
            m_ChangedTop[static_cast<size_t>(c)] = rowEnd;
            for (int y = 0; y < lines; ++y) {
                if (m_LineDiffers[static_cast<size_t>(y) * columns + c] != 0) {
                    const size_t at =
                        static_cast<size_t>(top + y) * m_Stride + static_cast<size_t>(left) * bytes + slice * m_Phase;
                    if (!SameBytes(m_MainBuffer + at, back + at, slice)) {
                        m_ChangedTop[static_cast<size_t>(c)] = narrow ? top + y : top;
                        changed = true;
                        break;
                    }
                }
                if (y != lines - 1)
                    m_Phase = m_Phase + 1 == m_Accuracy ? 0 : m_Phase + 1;
            }
        }
        if (!changed)
            continue;
        // Neighbouring changed blocks from the same line on are one rectangle and one copy a line.
        for (int c = 0; c < columns;) {
            const LONG from = m_ChangedTop[static_cast<size_t>(c)];
            if (from == rowEnd) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < columns && m_ChangedTop[static_cast<size_t>(end)] == from)
                ++end;
            const LONG left = rect.left + static_cast<LONG>(c) * block;
            const LONG right = std::min<LONG>(rect.left + static_cast<LONG>(end) * block, rect.right);
            aChanged.AddRect(RECT{left, from, right, rowEnd});
            const size_t runBytes = static_cast<size_t>(right - left) * bytes;
            for (LONG line = from; line < rowEnd; ++line) {
                const size_t at = static_cast<size_t>(line) * m_Stride + static_cast<size_t>(left) * bytes;
                std::memcpy(back + at, m_MainBuffer + at, runBytes);
            }
            c = end;
        }
    }
}

void CMirrorDriverBuffer::GrabRegion(const CRegion& aRegion)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects, TRUE, TRUE);
    bool open = false;
    RECT box{};
    for (const RECT& r : rects) {
        if (open && r.top > box.bottom) {
            GrabRect(box);
            open = false;
        }
        if (!open) {
            box = r;
            open = true;
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    if (open)
        GrabRect(box);
}

void CMirrorDriverBuffer::GrabRect(const RECT& aRect)
{
    if (!Matches())
        return;
    ++m_Grabs;
    m_Manager->CopyScreenRect(aRect, m_MainBuffer, m_Stride);
}

void CMirrorDriverBuffer::GrabMouse()
{
    if (!Matches())
        return;
    m_Manager->DrawCursor(m_MainBuffer, m_Stride);
}

void CMirrorDriverBuffer::PollScreen(CRegion& aRegion, const RECT& aRect)
{
    GrabRect(aRect);
    if (!Matches())
        return;
    const RECT screen{0, 0, m_Info.width, m_Info.height};
    const POINT offset = m_Manager->GetScreenOffset();
    std::set<HWND> taken;
    for (LONG y = std::max<LONG>(aRect.top, 0); y < std::min<LONG>(aRect.bottom, screen.bottom); y += 4) {
        for (LONG x = std::max<LONG>(aRect.left, 0); x < std::min<LONG>(aRect.right, screen.right); x += 4) {
            if (Pixel(m_MainBuffer, x, y) == Pixel(m_BackBuffer.data(), x, y))
                continue;
            HWND window = WindowFromPoint(POINT{x + offset.x, y + offset.y});
            if (window == nullptr || window == GetDesktopWindow() || taken.count(window) != 0)
                continue;
            RECT r{};
            if (!GetWindowRect(window, &r))
                continue;
            taken.insert(window);
            RECT local{r.left - offset.x, r.top - offset.y, r.right - offset.x, r.bottom - offset.y};
            RECT clipped{std::max(local.left, screen.left), std::max(local.top, screen.top),
                         std::min(local.right, screen.right), std::min(local.bottom, screen.bottom)};
            aRegion.AddRect(clipped);
        }
    }
}

void CMirrorDriverBuffer::ForceFullCompare()
{
    if (!m_BackBuffer.empty())
        std::memset(m_BackBuffer.data(), 1, m_BackBuffer.size());
}
