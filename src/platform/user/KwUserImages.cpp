#include "KwUserImages.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImages.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"
#include "KwPlatformFiles.h"
#include "KwUserInput.h"
#include "KwUserPresenter.h"
#include "internal/KwUserInternal.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"

namespace {

constexpr uintptr_t kIconBase = 0x00060000u;
constexpr size_t kMaxPictureFile = 64u << 20;

struct CKwIcon
{
    HBITMAP m_Color = nullptr; // 32-bit top-down DIB section; NULL for a monochrome icon
    HBITMAP m_Mask = nullptr; // monochrome; twice the height for a monochrome icon
    HBITMAP m_Premultiplied = nullptr; // the colour with its alpha applied, for icons that carry alpha
    int m_Width = 0;
    int m_Height = 0;
    POINT m_Hotspot{0, 0};
    bool m_IsIcon = true;
    bool m_Shared = false;
};

struct CKwIcons
{
    std::mutex m_Mutex;
    std::map<uintptr_t, std::shared_ptr<CKwIcon>> m_Icons;
    uintptr_t m_Next = kIconBase;
    // Shared loads (LoadIcon, LoadCursor, LR_SHARED) by module, kind, id and size.
    std::map<std::tuple<HINSTANCE, UINT, UINT, int, int>, HANDLE> m_SharedLoads;
};

CKwIcons& Icons()
{
    static CKwIcons* icons = new CKwIcons;
    return *icons;
}

std::shared_ptr<CKwIcon> FindIcon(HICON aIcon)
{
    CKwIcons& icons = Icons();
    std::lock_guard<std::mutex> lock(icons.m_Mutex);
    auto it = icons.m_Icons.find(reinterpret_cast<uintptr_t>(aIcon));
    return it != icons.m_Icons.end() ? it->second : nullptr;
}

BITMAPINFO Info32(int aWidth, int aHeight)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = aWidth;
    info.bmiHeader.biHeight = -aHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool SizeOf(HBITMAP aBitmap, int* aWidth, int* aHeight, int* aBpp = nullptr)
{
    BITMAP bm{};
    if (aBitmap == nullptr || GetObjectA(aBitmap, sizeof bm, &bm) == 0) {
        return false;
    }
    *aWidth = bm.bmWidth;
    *aHeight = bm.bmHeight;
    if (aBpp != nullptr) {
        *aBpp = bm.bmBitsPixel;
    }
    return true;
}

// The bitmap's pixels as 32-bit BGRA rows, top row first (a 32-bit store keeps its fourth bytes).
bool Pixels32(HBITMAP aBitmap, int aWidth, int aHeight, std::vector<uint32_t>* aPixels)
{
    BITMAPINFO info = Info32(aWidth, aHeight);
    aPixels->assign(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, aBitmap, 0, static_cast<UINT>(aHeight), aPixels->data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines == aHeight;
}

HBITMAP NewDib32(int aWidth, int aHeight, const std::vector<uint32_t>& aPixels)
{
    BITMAPINFO info = Info32(aWidth, aHeight);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr && bits != nullptr) {
        std::memcpy(bits, aPixels.data(), aPixels.size() * sizeof(uint32_t));
    }
    return dib;
}

// A bitmap of aBpp bits (1 or 32) and the given size holding aSource stretched (or copied) into it.
HBITMAP CopyBitmap(HBITMAP aSource, int aBpp, int aWidth, int aHeight)
{
    int w = 0;
    int h = 0;
    if (!SizeOf(aSource, &w, &h)) {
        return nullptr;
    }
    HBITMAP copy = CreateBitmap(aWidth, aHeight, 1, static_cast<UINT>(aBpp), nullptr);
    if (copy == nullptr) {
        return nullptr;
    }
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, aSource);
    HGDIOBJ oldTo = SelectObject(to, copy);
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, aWidth, aHeight, from, 0, 0, w, h, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return copy;
}

// Alpha counts when the fourth bytes differ; all 0 (a device bitmap) or all 255 (a plain icon) leave the mask.
bool CarriesAlpha(const std::vector<uint32_t>& aPixels)
{
    for (uint32_t p : aPixels) {
        if ((p >> 24) != (aPixels.front() >> 24)) {
            return true;
        }
    }
    return false;
}

HICON AddIcon(std::shared_ptr<CKwIcon> aIcon)
{
    if (aIcon->m_Color != nullptr) {
        std::vector<uint32_t> pixels;
        if (Pixels32(aIcon->m_Color, aIcon->m_Width, aIcon->m_Height, &pixels) && CarriesAlpha(pixels)) {
            for (uint32_t& p : pixels) {
                uint32_t a = p >> 24;
                uint32_t out = a << 24;
                for (int shift = 0; shift < 24; shift += 8) {
                    out |= ((((p >> shift) & 0xFFu) * a + 127) / 255) << shift;
                }
                p = out;
            }
            aIcon->m_Premultiplied = NewDib32(aIcon->m_Width, aIcon->m_Height, pixels);
        }
    }
    CKwIcons& icons = Icons();
    std::lock_guard<std::mutex> lock(icons.m_Mutex);
    uintptr_t id = icons.m_Next++;
    icons.m_Icons.emplace(id, std::move(aIcon));
    return reinterpret_cast<HICON>(id);
}

void FreeIcon(const CKwIcon& aIcon)
{
    for (HBITMAP b : {aIcon.m_Color, aIcon.m_Mask, aIcon.m_Premultiplied}) {
        if (b != nullptr) {
            DeleteObject(b);
        }
    }
}

UINT IdOf(const void* aName)
{
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(aName));
}

bool IsPng(const BYTE* aData, size_t aSize)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return aSize >= 8 && std::memcmp(aData, kSignature, 8) == 0;
}

bool ReadPicture(const std::string& aNativePath, std::vector<BYTE>* aBytes)
{
    std::ifstream in(aNativePath, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxPictureFile) {
        KwUserNote("picture file " + aNativePath + " is larger than a picture may be");
        return false;
    }
    in.seekg(0);
    aBytes->resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(aBytes->data()), size));
}

// A BMP or PNG picture as LoadImage gives it.
HBITMAP BitmapFromBytes(const BYTE* aData, size_t aSize, int aWidth, int aHeight, UINT aFlags)
{
    HBITMAP dib = nullptr;
    if (IsPng(aData, aSize)) {
        int w = 0;
        int h = 0;
        std::vector<uint32_t> pixels;
        std::vector<BYTE> alpha;
        if (!KwGdiReadPngMemory(aData, aSize, w, h, pixels, &alpha)) {
            KwUserNote("a PNG picture could not be read");
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] |= static_cast<uint32_t>(i < alpha.size() ? alpha[i] : 255) << 24;
        }
        dib = NewDib32(w, h, pixels);
    } else {
        dib = KwPlatformReadBmp(aData, aSize);
    }
    if (dib == nullptr) {
        return nullptr;
    }
    int w = 0;
    int h = 0;
    int bpp = 0;
    SizeOf(dib, &w, &h, &bpp);
    bool resize = (aWidth > 0 && aWidth != w) || (aHeight > 0 && aHeight != h);
    if ((aFlags & LR_CREATEDIBSECTION) && !resize) {
        return dib;
    }
    int cx = aWidth > 0 ? aWidth : w;
    int cy = aHeight > 0 ? aHeight : h;
    HBITMAP result = nullptr;
    if (aFlags & LR_CREATEDIBSECTION) {
        result = NewDib32(cx, cy, std::vector<uint32_t>(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0));
        if (result != nullptr) {
            HDC from = CreateCompatibleDC(nullptr);
            HDC to = CreateCompatibleDC(nullptr);
            HGDIOBJ oldFrom = SelectObject(from, dib);
            HGDIOBJ oldTo = SelectObject(to, result);
            SetStretchBltMode(to, COLORONCOLOR);
            StretchBlt(to, 0, 0, cx, cy, from, 0, 0, w, h, SRCCOPY);
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteDC(from);
            DeleteDC(to);
        }
    } else {
        // A device bitmap: monochrome pictures stay monochrome, the others take the screen's 32 bits.
        result = CopyBitmap(dib, bpp == 1 || (aFlags & LR_MONOCHROME) ? 1 : 32, cx, cy);
    }
    DeleteObject(dib);
    return result;
}

// An icon or cursor from an ICO / CUR file's bytes: the image nearest to the size.
HICON IconFromBytes(const BYTE* aData, size_t aSize, int aWidth, int aHeight, bool aIsIcon)
{
    HBITMAP colour = nullptr;
    HBITMAP mask = nullptr;
    if (!KwPlatformReadIco(aData, aSize, aWidth, aHeight, &colour, &mask)) {
        return nullptr;
    }
    auto icon = std::make_shared<CKwIcon>();
    icon->m_Color = colour;
    icon->m_Mask = mask;
    icon->m_IsIcon = aIsIcon;
    SizeOf(colour, &icon->m_Width, &icon->m_Height);
    if (!aIsIcon) {
        // The hotspot of the directory entry that holds the chosen image (an entry of 0 means 256).
        WORD count = static_cast<WORD>(aData[4] | (aData[5] << 8));
        for (size_t i = 0; i < count && 6 + i * 16 + 16 <= aSize; ++i) {
            const BYTE* e = aData + 6 + i * 16;
            int w = e[0] == 0 ? 256 : e[0];
            int h = e[1] == 0 ? 256 : e[1];
            if (w == icon->m_Width && h == icon->m_Height) {
                icon->m_Hotspot = POINT{e[4] | (e[5] << 8), e[6] | (e[7] << 8)};
                break;
            }
        }
    }
    return AddIcon(std::move(icon));
}

std::string NativePathOf(const std::u16string& aName)
{
    return KwPlatformToNativePath(KwUserToUtf8(aName).c_str());
}

HANDLE LoadImageCommon(HINSTANCE aModule, const void* aName, const std::u16string* aFileName, UINT aType, int aWidth,
                       int aHeight, UINT aFlags)
{
    if (aType != IMAGE_BITMAP && aType != IMAGE_ICON && aType != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool icon = aType == IMAGE_ICON;
    if (aType != IMAGE_BITMAP && (aFlags & LR_DEFAULTSIZE)) {
        aWidth = aWidth != 0 ? aWidth : GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
        aHeight = aHeight != 0 ? aHeight : GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
    }
    std::vector<BYTE> file;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (aFlags & LR_LOADFROMFILE) {
        std::string path = aFileName != nullptr ? NativePathOf(*aFileName) : std::string();
        if (path.empty() || !ReadPicture(path, &file)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        data = file.data();
        size = static_cast<DWORD>(file.size());
    } else {
        if (!IS_INTRESOURCE(aName)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        if (aFlags & LR_SHARED) {
            CKwIcons& icons = Icons();
            std::lock_guard<std::mutex> lock(icons.m_Mutex);
            auto it = icons.m_SharedLoads.find({aModule, aType, IdOf(aName), aWidth, aHeight});
            if (it != icons.m_SharedLoads.end()) {
                return it->second;
            }
        }
        UINT kind = aType == IMAGE_BITMAP ? KW_RES_BITMAP : icon ? KW_RES_ICON : KW_RES_CURSOR;
        data = KwPlatformResourceBytes(aModule, kind, IdOf(aName), &size);
        if (data == nullptr) {
            return nullptr;
        }
    }
    HANDLE made = aType == IMAGE_BITMAP ? static_cast<HANDLE>(BitmapFromBytes(data, size, aWidth, aHeight, aFlags))
                                        : static_cast<HANDLE>(IconFromBytes(data, size, aWidth, aHeight, icon));
    if (made == nullptr) {
        KwUserNote(std::string("a ") +
                   (aType == IMAGE_BITMAP ? "bitmap"
                    : icon                ? "icon"
                                          : "cursor") +
                   " picture could not be read");
        return nullptr;
    }
    if ((aFlags & LR_SHARED) && !(aFlags & LR_LOADFROMFILE)) {
        CKwIcons& icons = Icons();
        std::lock_guard<std::mutex> lock(icons.m_Mutex);
        if (aType != IMAGE_BITMAP) {
            icons.m_Icons[reinterpret_cast<uintptr_t>(made)]->m_Shared = true;
        }
        auto key = std::make_tuple(aModule, aType, IdOf(aName), aWidth, aHeight);
        auto it = icons.m_SharedLoads.find(key);
        if (it != icons.m_SharedLoads.end()) {
            // Another thread loaded it meanwhile: keep that one.
            HANDLE first = it->second;
            if (aType == IMAGE_BITMAP) {
                DeleteObject(made);
            } else {
                FreeIcon(*icons.m_Icons[reinterpret_cast<uintptr_t>(made)]);
                icons.m_Icons.erase(reinterpret_cast<uintptr_t>(made));
            }
            return first;
        }
        icons.m_SharedLoads.emplace(key, made);
    }
    return made;
}

// The system icons: 32 x 32 pictures of the layer's own, drawn once.
HICON SystemIcon(UINT aId)
{
    if (aId < 32512 || aId > 32517) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    {
        CKwIcons& icons = Icons();
        std::lock_guard<std::mutex> lock(icons.m_Mutex);
        auto it = icons.m_SharedLoads.find({nullptr, IMAGE_ICON, aId, 0, 0});
        if (it != icons.m_SharedLoads.end()) {
            return static_cast<HICON>(it->second);
        }
    }
    constexpr int kSize = 32;
    std::vector<uint32_t> pixels(kSize * kSize, 0xFF000000u);
    std::vector<BYTE> maskRows(static_cast<size_t>(kSize / 8) * kSize, 0); // 1 = transparent
    const uint32_t red = 0xFFD02020u, blue = 0xFF2050D0u, yellow = 0xFFF0D020u, white = 0xFFFFFFFFu,
                   black = 0xFF000000u;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double dx = x - 15.5;
            double dy = y - 15.5;
            bool disc = dx * dx + dy * dy <= 14.5 * 14.5;
            bool inside = true;
            uint32_t c = black;
            switch (aId) {
            case 32512: // a window
                inside = x >= 2 && x <= 29 && y >= 4 && y <= 27;
                c = (x == 2 || x == 29 || y == 4 || y == 27) ? black : y <= 9 ? blue : white;
                break;
            case 32513: // a red disc with a cross
                inside = disc;
                c = (std::abs(dx - dy) < 2 || std::abs(dx + dy) < 2) && std::abs(dx) < 8 ? white : red;
                break;
            case 32515: // a yellow triangle with a mark
                inside = y >= 3 && y <= 28 && std::abs(dx) <= (y - 3) * 0.55 + 1;
                c = std::abs(dx) < 1.5 && ((y >= 10 && y <= 20) || (y >= 23 && y <= 25)) ? black : yellow;
                break;
            case 32517: // four squares
                inside = x >= 3 && x <= 28 && y >= 3 && y <= 28 && x != 15 && x != 16 && y != 15 && y != 16;
                c = x < 16 ? (y < 16 ? red : blue) : (y < 16 ? 0xFF20A020u : yellow);
                break;
            default: { // 32514 question, 32516 information: a blue disc with a white mark
                inside = disc;
                bool dot = std::abs(dx) < 2 && y >= 7 && y <= 10;
                bool bar = std::abs(dx) < 2 && y >= 13 && y <= 25;
                if (aId == 32514) {
                    double r = std::sqrt((x - 15.5) * (x - 15.5) + (y - 11.5) * (y - 11.5));
                    dot = std::abs(dx) < 2 && y >= 22 && y <= 25;
                    bar = (r >= 4 && r <= 7 && (y <= 11 || x >= 16)) || (std::abs(dx) < 2 && y >= 15 && y <= 19);
                }
                c = dot || bar ? white : blue;
                break;
            }
            }
            if (inside) {
                pixels[static_cast<size_t>(y) * kSize + x] = c;
            } else {
                maskRows[static_cast<size_t>(y) * (kSize / 8) + x / 8] |= static_cast<BYTE>(0x80u >> (x % 8));
            }
        }
    }
    auto icon = std::make_shared<CKwIcon>();
    icon->m_Color = NewDib32(kSize, kSize, pixels);
    icon->m_Mask = CreateBitmap(kSize, kSize, 1, 1, maskRows.data()); // 32 pixels fill 16-bit rows exactly
    icon->m_Width = kSize;
    icon->m_Height = kSize;
    icon->m_Shared = true;
    HICON made = AddIcon(icon);
    CKwIcons& icons = Icons();
    std::lock_guard<std::mutex> lock(icons.m_Mutex);
    auto [it, added] = icons.m_SharedLoads.emplace(std::make_tuple(nullptr, IMAGE_ICON, aId, 0, 0), made);
    if (!added) {
        FreeIcon(*icon);
        icons.m_Icons.erase(reinterpret_cast<uintptr_t>(made));
    }
    return static_cast<HICON>(it->second);
}

} // namespace

HCURSOR KwUserLoadModuleCursor(HINSTANCE aModule, UINT aId)
{
    return static_cast<HCURSOR>(LoadImageCommon(aModule, MAKEINTRESOURCEA(aId), nullptr, IMAGE_CURSOR,
                                                GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR),
                                                LR_SHARED));
}

HANDLE LoadImageA(HINSTANCE aModule, LPCSTR aName, UINT aType, int aWidth, int aHeight, UINT aFlags)
{
    std::u16string file;
    if ((aFlags & LR_LOADFROMFILE) && aName != nullptr && !IS_INTRESOURCE(aName)) {
        file = KwUserFromAnsi(aName);
    }
    return LoadImageCommon(aModule, aName, &file, aType, aWidth, aHeight, aFlags);
}

HANDLE LoadImageW(HINSTANCE aModule, LPCWSTR aName, UINT aType, int aWidth, int aHeight, UINT aFlags)
{
    std::u16string file;
    if ((aFlags & LR_LOADFROMFILE) && aName != nullptr && !IS_INTRESOURCE(aName)) {
        file = aName;
    }
    return LoadImageCommon(aModule, aName, &file, aType, aWidth, aHeight, aFlags);
}

// The system's bitmaps (LoadBitmap(NULL, OBM_...)): drawn here in the classic look from the system colours, each
// call a new bitmap the caller deletes.
// Scroll arrows (and the combo box's) are SM_CXVSCROLL square buttons, caption buttons SM_CXSIZE x SM_CYSIZE;
// the ...D forms are pushed, the ...I forms greyed. OBM_CHECK and OBM_MNARROW are monochrome, SM_CXMENUCHECK
// square, the mark black (0) on white (1).
namespace {

HBITMAP SystemBitmap(UINT aId)
{
    enum class EGlyph
    {
        Up,
        Down,
        Left,
        Right,
        Close,
        Reduce,
        Zoom,
        Restore,
    };
    enum class EState
    {
        Normal,
        Pushed,
        Greyed,
    };
    struct CKwObm
    {
        UINT m_Id;
        EGlyph m_Glyph;
        EState m_State;
        bool m_Caption;
    };
    static const CKwObm kTable[] = {
        {OBM_UPARROW, EGlyph::Up, EState::Normal, false},     {OBM_DNARROW, EGlyph::Down, EState::Normal, false},
        {OBM_LFARROW, EGlyph::Left, EState::Normal, false},   {OBM_RGARROW, EGlyph::Right, EState::Normal, false},
        {OBM_UPARROWD, EGlyph::Up, EState::Pushed, false},    {OBM_DNARROWD, EGlyph::Down, EState::Pushed, false},
        {OBM_LFARROWD, EGlyph::Left, EState::Pushed, false},  {OBM_RGARROWD, EGlyph::Right, EState::Pushed, false},
        {OBM_UPARROWI, EGlyph::Up, EState::Greyed, false},    {OBM_DNARROWI, EGlyph::Down, EState::Greyed, false},
        {OBM_LFARROWI, EGlyph::Left, EState::Greyed, false},  {OBM_RGARROWI, EGlyph::Right, EState::Greyed, false},
        {OBM_COMBO, EGlyph::Down, EState::Normal, false},     {OBM_CLOSE, EGlyph::Close, EState::Normal, true},
        {OBM_REDUCE, EGlyph::Reduce, EState::Normal, true},   {OBM_REDUCED, EGlyph::Reduce, EState::Pushed, true},
        {OBM_ZOOM, EGlyph::Zoom, EState::Normal, true},       {OBM_ZOOMD, EGlyph::Zoom, EState::Pushed, true},
        {OBM_RESTORE, EGlyph::Restore, EState::Normal, true}, {OBM_RESTORED, EGlyph::Restore, EState::Pushed, true},
    };
    if (aId == OBM_CHECK || aId == OBM_MNARROW) {
        int n = GetSystemMetrics(SM_CXMENUCHECK);
        int stride = (n + 15) / 16 * 2;
        std::vector<BYTE> bits(static_cast<size_t>(stride) * n, 0xFF);
        auto mark = [&](int aX, int aY) {
            if (aX >= 0 && aX < n && aY >= 0 && aY < n)
                bits[static_cast<size_t>(aY) * stride + aX / 8] &= static_cast<BYTE>(~(0x80 >> (aX % 8)));
        };
        int c = n / 2;
        if (aId == OBM_CHECK) {
            // A tick three pixels thick: down from the left to the bottom point, then up to the right.
            for (int i = 0; i < 3; ++i)
                for (int t = 0; t < 3; ++t)
                    mark(c - 3 + i, c - 1 + i + t);
            for (int i = 0; i < 4; ++i)
                for (int t = 0; t < 3; ++t)
                    mark(c + i, c + 1 - i + t);
        } else {
            // A triangle pointing right, seven rows high.
            for (int col = 0; col < 4; ++col)
                for (int row = -(3 - col); row <= 3 - col; ++row)
                    mark(c - 2 + col, c + row);
        }
        return CreateBitmap(n, n, 1, 1, bits.data());
    }
    const CKwObm* obm = nullptr;
    for (const CKwObm& o : kTable)
        if (o.m_Id == aId)
            obm = &o;
    if (obm == nullptr) {
        KwUserNote("LoadBitmap: no system bitmap " + std::to_string(aId));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    int w = obm->m_Caption ? GetSystemMetrics(SM_CXSIZE) : GetSystemMetrics(SM_CXVSCROLL);
    int h = obm->m_Caption ? GetSystemMetrics(SM_CYSIZE) : GetSystemMetrics(SM_CYVSCROLL);
    auto rgb = [](int aIndex) {
        COLORREF c = GetSysColor(aIndex);
        return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
    };
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, rgb(COLOR_BTNFACE));
    auto put = [&](int aX, int aY, uint32_t aColor) {
        if (aX >= 0 && aX < w && aY >= 0 && aY < h)
            px[static_cast<size_t>(aY) * w + aX] = aColor;
    };
    // The button's edges: raised (light outside top left, dark outside bottom right), or one shadow line pushed.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            bool outer = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            bool inner = !outer && (x == 1 || y == 1 || x == w - 2 || y == h - 2);
            bool bottomRight = x == w - 1 || y == h - 1 || (inner && (x == w - 2 || y == h - 2));
            if (obm->m_State == EState::Pushed) {
                if (outer)
                    put(x, y, rgb(COLOR_BTNSHADOW));
            } else if (outer) {
                put(x, y, bottomRight ? rgb(COLOR_3DDKSHADOW) : rgb(COLOR_3DLIGHT));
            } else if (inner) {
                put(x, y, bottomRight ? rgb(COLOR_BTNSHADOW) : rgb(COLOR_BTNHIGHLIGHT));
            }
        }
    int shift = obm->m_State == EState::Pushed ? 1 : 0;
    int cx = (w - 1) / 2 + shift;
    int cy = (h - 1) / 2 + shift;
    auto glyph = [&](int aDx, int aDy, uint32_t aColor) {
        auto dot = [&](int aX, int aY) { put(cx + aX + aDx, cy + aY + aDy, aColor); };
        switch (obm->m_Glyph) {
        case EGlyph::Up:
        case EGlyph::Down:
        case EGlyph::Left:
        case EGlyph::Right:
            // Four rows of 1, 3, 5, 7 pixels, the point towards the arrow's way.
            for (int r = 0; r < 4; ++r)
                for (int i = -r; i <= r; ++i) {
                    int along = r - 2;
                    if (obm->m_Glyph == EGlyph::Up)
                        dot(i, along);
                    else if (obm->m_Glyph == EGlyph::Down)
                        dot(i, -along);
                    else if (obm->m_Glyph == EGlyph::Left)
                        dot(along, i);
                    else
                        dot(-along, i);
                }
            break;
        case EGlyph::Close:
            for (int i = -3; i <= 3; ++i) {
                dot(i, i);
                dot(i + 1, i);
                dot(i, -i);
                dot(i + 1, -i);
            }
            break;
        case EGlyph::Reduce:
            for (int i = -3; i <= 2; ++i) {
                dot(i, 3);
                dot(i, 4);
            }
            break;
        case EGlyph::Zoom:
            for (int i = -4; i <= 4; ++i) {
                dot(i, -4);
                dot(i, -3);
                dot(i, 4);
                dot(-4, i);
                dot(4, i);
            }
            break;
        case EGlyph::Restore:
            for (int i = 0; i <= 5; ++i) {
                dot(-4 + i, -1); // the front window's top, two rows
                dot(-4 + i, 0);
                dot(-4 + i, 5);
                dot(-1 + i, -4); // the back window's top, two rows
                dot(-1 + i, -3);
            }
            for (int i = 0; i <= 5; ++i) {
                dot(-4, i);
                dot(1, i);
            }
            for (int i = -4; i <= 1; ++i)
                dot(4, i);
            dot(2, 1);
            dot(3, 1);
            break;
        }
    };
    if (obm->m_State == EState::Greyed) {
        glyph(1, 1, rgb(COLOR_BTNHIGHLIGHT));
        glyph(0, 0, rgb(COLOR_BTNSHADOW));
    } else {
        glyph(0, 0, rgb(COLOR_BTNTEXT));
    }
    return CreateBitmap(w, h, 1, 32, px.data());
}

} // namespace

HBITMAP LoadBitmapA(HINSTANCE aModule, LPCSTR aName)
{
    if (aModule == nullptr) {
        if (!IS_INTRESOURCE(aName)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return SystemBitmap(IdOf(aName));
    }
    return static_cast<HBITMAP>(LoadImageA(aModule, aName, IMAGE_BITMAP, 0, 0, 0));
}

HBITMAP LoadBitmapW(HINSTANCE aModule, LPCWSTR aName)
{
    return LoadBitmapA(aModule, reinterpret_cast<LPCSTR>(aName));
}

HICON LoadIconA(HINSTANCE aModule, LPCSTR aName)
{
    if (aModule == nullptr) {
        return IS_INTRESOURCE(aName) ? SystemIcon(IdOf(aName)) : nullptr;
    }
    return static_cast<HICON>(LoadImageA(aModule, aName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HICON LoadIconW(HINSTANCE aModule, LPCWSTR aName)
{
    return LoadIconA(aModule, reinterpret_cast<LPCSTR>(aName));
}

HICON CreateIconIndirect(PICONINFO aInfo)
{
    int w = 0;
    int h = 0;
    if (aInfo == nullptr || !SizeOf(aInfo->hbmMask, &w, &h)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<CKwIcon>();
    icon->m_IsIcon = aInfo->fIcon != FALSE;
    icon->m_Hotspot = icon->m_IsIcon ? POINT{w / 2, h / 2}
                                     : POINT{static_cast<LONG>(aInfo->xHotspot), static_cast<LONG>(aInfo->yHotspot)};
    if (aInfo->hbmColor != nullptr) {
        int cw = 0;
        int ch = 0;
        std::vector<uint32_t> pixels;
        if (!SizeOf(aInfo->hbmColor, &cw, &ch) || !Pixels32(aInfo->hbmColor, cw, ch, &pixels)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        icon->m_Color = NewDib32(cw, ch, pixels);
        icon->m_Width = cw;
        icon->m_Height = ch;
        icon->m_Mask = CopyBitmap(aInfo->hbmMask, 1, cw, ch);
    } else {
        // Monochrome: the AND mask above the XOR mask.
        icon->m_Width = w;
        icon->m_Height = h / 2;
        icon->m_Mask = CopyBitmap(aInfo->hbmMask, 1, w, h);
    }
    if (icon->m_Mask == nullptr || (aInfo->hbmColor != nullptr && icon->m_Color == nullptr)) {
        FreeIcon(*icon);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return AddIcon(std::move(icon));
}

BOOL GetIconInfo(HICON aIcon, PICONINFO aInfo)
{
    std::shared_ptr<CKwIcon> icon = FindIcon(aIcon);
    if (!icon || aInfo == nullptr) {
        SetLastError(icon ? ERROR_INVALID_PARAMETER : ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    aInfo->fIcon = icon->m_IsIcon ? TRUE : FALSE;
    aInfo->xHotspot = static_cast<DWORD>(icon->m_Hotspot.x);
    aInfo->yHotspot = static_cast<DWORD>(icon->m_Hotspot.y);
    int mh = icon->m_Color != nullptr ? icon->m_Height : icon->m_Height * 2;
    aInfo->hbmMask = CopyBitmap(icon->m_Mask, 1, icon->m_Width, mh);
    aInfo->hbmColor = icon->m_Color != nullptr ? CopyBitmap(icon->m_Color, 32, icon->m_Width, icon->m_Height) : nullptr;
    return TRUE;
}

bool KwPlatformIconPixels(HICON aIcon, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels)
{
    std::shared_ptr<CKwIcon> icon = FindIcon(aIcon);
    if (!icon) {
        return false;
    }
    aWidth = icon->m_Width;
    aHeight = icon->m_Height;
    std::vector<uint32_t> mask;
    // A monochrome icon's mask is its AND half over its XOR half: the XOR half is the picture, black and white.
    int maskHeight = icon->m_Color != nullptr ? aHeight : aHeight * 2;
    if (!Pixels32(icon->m_Mask, aWidth, maskHeight, &mask)) {
        return false;
    }
    if (icon->m_Color != nullptr) {
        if (!Pixels32(icon->m_Color, aWidth, aHeight, &aPixels)) {
            return false;
        }
        if (CarriesAlpha(aPixels)) {
            return true;
        }
    } else {
        aPixels.assign(mask.begin() + static_cast<std::ptrdiff_t>(mask.size() / 2), mask.end());
    }
    // Without alpha, the mask's set bits (white here) are the see-through ones.
    for (size_t i = 0; i < aPixels.size(); ++i) {
        aPixels[i] = (mask[i] & 0xFFFFFFu) != 0 ? 0u : (0xFF000000u | (aPixels[i] & 0xFFFFFFu));
    }
    return true;
}

HICON CopyIcon(HICON aIcon)
{
    ICONINFO info{};
    if (!GetIconInfo(aIcon, &info)) {
        return nullptr;
    }
    HICON copy = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    return copy;
}

BOOL DestroyIcon(HICON aIcon)
{
    std::shared_ptr<CKwIcon> icon;
    {
        CKwIcons& icons = Icons();
        std::lock_guard<std::mutex> lock(icons.m_Mutex);
        auto it = icons.m_Icons.find(reinterpret_cast<uintptr_t>(aIcon));
        if (it == icons.m_Icons.end()) {
            SetLastError(ERROR_INVALID_CURSOR_HANDLE);
            return FALSE;
        }
        if (it->second->m_Shared) {
            return TRUE;
        }
        icon = it->second;
        icons.m_Icons.erase(it);
    }
    FreeIcon(*icon);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR aCursor)
{
    if (KwPlatformCursorId(aCursor) != 0) {
        return TRUE;
    }
    return DestroyIcon(aCursor);
}

BOOL DrawIconEx(HDC aDc, int aX, int aY, HICON aIcon, int aWidth, int aHeight, UINT, HBRUSH aBrush, UINT aFlags)
{
    std::shared_ptr<CKwIcon> icon = FindIcon(aIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (aFlags & DI_DEFAULTSIZE) {
        aWidth = aWidth != 0 ? aWidth : GetSystemMetrics(icon->m_IsIcon ? SM_CXICON : SM_CXCURSOR);
        aHeight = aHeight != 0 ? aHeight : GetSystemMetrics(icon->m_IsIcon ? SM_CYICON : SM_CYCURSOR);
    }
    int cx = aWidth != 0 ? aWidth : icon->m_Width;
    int cy = aHeight != 0 ? aHeight : icon->m_Height;
    if (aBrush != nullptr) {
        RECT r{aX, aY, aX + cx, aY + cy};
        FillRect(aDc, &r, aBrush);
    }
    HDC mem = CreateCompatibleDC(aDc);
    if (mem == nullptr) {
        return FALSE;
    }
    HGDIOBJ old = nullptr;
    BOOL ok = TRUE;
    if (icon->m_Premultiplied != nullptr && (aFlags & DI_NORMAL) == DI_NORMAL) {
        old = SelectObject(mem, icon->m_Premultiplied);
        ok = AlphaBlend(aDc, aX, aY, cx, cy, mem, 0, 0, icon->m_Width, icon->m_Height,
                        BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    } else {
        // The mask turns into black (0) and white (1) on a colour DC.
        COLORREF text = SetTextColor(aDc, RGB(0, 0, 0));
        COLORREF back = SetBkColor(aDc, RGB(255, 255, 255));
        int mode = SetStretchBltMode(aDc, COLORONCOLOR);
        if (aFlags & DI_MASK) {
            old = SelectObject(mem, icon->m_Mask);
            ok = StretchBlt(aDc, aX, aY, cx, cy, mem, 0, 0, icon->m_Width, icon->m_Height,
                            (aFlags & DI_IMAGE) ? SRCAND : SRCCOPY);
        }
        if ((aFlags & DI_IMAGE) && ok) {
            HGDIOBJ prior = SelectObject(mem, icon->m_Color != nullptr ? icon->m_Color : icon->m_Mask);
            old = old != nullptr ? old : prior;
            ok = StretchBlt(aDc, aX, aY, cx, cy, mem, 0, icon->m_Color != nullptr ? 0 : icon->m_Height, icon->m_Width,
                            icon->m_Height, (aFlags & DI_MASK) ? SRCINVERT : SRCCOPY);
        }
        SetStretchBltMode(aDc, mode);
        SetTextColor(aDc, text);
        SetBkColor(aDc, back);
    }
    if (old != nullptr) {
        SelectObject(mem, old);
    }
    DeleteDC(mem);
    return ok;
}

BOOL DrawIcon(HDC aDc, int aX, int aY, HICON aIcon)
{
    return DrawIconEx(aDc, aX, aY, aIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
