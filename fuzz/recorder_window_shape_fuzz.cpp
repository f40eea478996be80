// Fuzz target: a window's shape as region data (a header and rectangles, any bytes) made into a region and read
// into the recorder's window record for a window of a small random size: the record never leaves the window, and
// holds exactly the pixels of the shape that lie inside the window, point by point.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CMirrorDriverProviderSinkBase.h"
#include "KwFuzzCheck.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"

namespace {

class CShapeReader : public CMirrorDriverProviderSinkBase
{
public:
    void OnMirrorError(int, const char*) override {}
    void OnScreenInfo(BYTE*, MirrorScreenInfo*, int) override {}
    void OnAppListOrDeskFlagChanged() override {}
    void OnWindowRegion(HWND, int, int, int, int, HRGN) override {}
    void AddFullScreen() override {}
};

bool Inside(const std::vector<RECT>& aRects, int aX, int aY)
{
    for (const RECT& r : aRects)
        if (aX >= r.left && aX < r.right && aY >= r.top && aY < r.bottom)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 4 + sizeof(RGNDATAHEADER))
        return 0;
    const int left = static_cast<int8_t>(aData[0]);
    const int top = static_cast<int8_t>(aData[1]);
    const int width = aData[2] % 48;
    const int height = aData[3] % 48;
    std::vector<BYTE> bytes(aData + 4, aData + aSize);
    HRGN shape = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes.size()), reinterpret_cast<RGNDATA*>(bytes.data()));
    if (shape == nullptr)
        return 0;
    CShapeReader reader;
    CScreenRegion region;
    reader.RegionFromHrgn(region, left, top, left + width, top + height, shape);
    std::vector<RECT> rects;
    region.GetRects(rects);
    for (const RECT& r : rects)
        KwFuzzCheck(r.left >= left && r.top >= top && r.right <= left + width && r.bottom <= top + height);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            KwFuzzCheck(Inside(rects, x, y) == (PtInRegion(shape, x - left, y - top) != FALSE));
    DeleteObject(shape);
    return 0;
}
