#include "UNBitmapRegion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"

namespace {

constexpr size_t kRectsGrowBy = 100;

// Joins the collected rectangles into aRegion (made on the first call) and empties the list.
void Flush(std::vector<RECT>& aRects, HRGN& aRegion)
{
    if (aRects.empty()) {
        if (aRegion == nullptr) {
            aRegion = CreateRectRgn(0, 0, 0, 0); // nothing opaque: an empty region
        }
        return;
    }
    std::vector<char> bytes(sizeof(RGNDATAHEADER) + aRects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(aRects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(aRects.size() * sizeof(RECT));
    RECT bound = aRects.front();
    for (const RECT& r : aRects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    data->rdh.rcBound = bound;
    memcpy(bytes.data() + sizeof(RGNDATAHEADER), aRects.data(), aRects.size() * sizeof(RECT));
    HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes.size()), data);
    if (aRegion == nullptr) {
        aRegion = part;
    } else if (part != nullptr) {
        CombineRgn(aRegion, aRegion, part, RGN_OR);
        DeleteObject(part);
    }
    aRects.clear();
}

} // namespace

HRGN BitmapToRegion(HBITMAP aBitmap, COLORREF aColor, COLORREF aTolerance)
{
    if (aBitmap == nullptr) {
        return nullptr;
    }
    BITMAP info{};
    if (GetObjectA(aBitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return nullptr;
    }
    const int width = info.bmWidth;
    const int height = info.bmHeight;
    HDC work = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    if (work == nullptr || source == nullptr) {
        DeleteDC(work);
        DeleteDC(source);
        return nullptr;
    }
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height; // top row first
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(work, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    HRGN region = nullptr;
    if (copy != nullptr && bits != nullptr) {
        HGDIOBJ oldCopy = SelectObject(work, copy);
        HGDIOBJ oldSource = SelectObject(source, aBitmap);
        BitBlt(work, 0, 0, width, height, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        GdiFlush();

        // Each component's transparent range, compared with the pixel's own component (a 32-bit pixel is B, G, R).
        auto low = [](BYTE aValue) { return static_cast<int>(aValue); };
        auto high = [](BYTE aValue, BYTE aTolerance) { return std::min(255, aValue + aTolerance); };
        const int lr = low(GetRValue(aColor));
        const int lg = low(GetGValue(aColor));
        const int lb = low(GetBValue(aColor));
        const int hr = high(GetRValue(aColor), GetRValue(aTolerance));
        const int hg = high(GetGValue(aColor), GetGValue(aTolerance));
        const int hb = high(GetBValue(aColor), GetBValue(aTolerance));
        auto transparent = [&](const BYTE* aPixel) {
            return aPixel[2] >= lr && aPixel[2] <= hr && aPixel[1] >= lg && aPixel[1] <= hg && aPixel[0] >= lb &&
                   aPixel[0] <= hb;
        };

        std::vector<RECT> rects;
        rects.reserve(kRectsGrowBy);
        const auto* rows = static_cast<const BYTE*>(bits);
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = rows + stride * static_cast<size_t>(y);
            for (int x = 0; x < width; ++x) {
                int start = x;
                while (x < width && !transparent(row + static_cast<size_t>(x) * 4)) {
                    ++x;
                }
                if (x > start) {
                    if (rects.size() == rects.capacity()) {
                        rects.reserve(rects.capacity() + kRectsGrowBy);
                    }
                    rects.push_back(RECT{start, y, x, y + 1});
                    if (rects.size() == static_cast<size_t>(kUNRegionUnionEvery)) {
                        Flush(rects, region);
                    }
                }
            }
        }
        Flush(rects, region);
        SelectObject(work, oldCopy);
    }
    DeleteObject(copy);
    DeleteDC(work);
    DeleteDC(source);
    return region;
}
