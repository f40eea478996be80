// Bitmaps, icons and cursors from the tests' resource module and from files; icon objects and their drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImages.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "KwTestFolders.h"

namespace KwUserImagesCases {

// Ends in a slash so a file name can be appended directly. It uses forward slashes; the load from
// a Windows path below converts them itself.
const std::string kResDir = KwTestSourceDir() + "/res/";

// Reads a bitmap back through KwGdiCapture as one value per pixel, row after row, so pixel (x, y)
// is at y * width + x and blue reads 0x0000FF. The size pointers may be null when the caller
// compares pixels only.
std::vector<uint32_t> PixelsOf(HGDIOBJ aObject, int* aWidth = nullptr, int* aHeight = nullptr)
{
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    // A check that goes on after failing, because the ASSERT macros return without a value and so
    // cannot stand in a function that returns one. After a failure the caller gets whatever the
    // capture left in the vector.
    EXPECT_TRUE(KwGdiCapture(aObject, w, h, pixels));
    if (aWidth != nullptr) {
        *aWidth = w;
    }
    if (aHeight != nullptr) {
        *aHeight = h;
    }
    return pixels;
}

// GetObjectA returns the number of bytes it wrote, so the full structure size means the handle was
// a live bitmap. The structure starts zeroed, so a failed call gives zero sizes rather than random
// ones.
BITMAP BitmapOf(HBITMAP aBitmap)
{
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(aBitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    return bm;
}

class KwUserImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded anew for each test and released in TearDown, so the reference count of the module
        // stays balanced.
        m_Module = LoadLibraryA("KwUserTestRes.dll");
        ASSERT_NE(m_Module, nullptr) << "libKwUserTestRes.so beside the test program";
    }
    void TearDown() override
    {
        // Google Test runs TearDown even when the assertion in SetUp has failed, and the module is
        // null then.
        if (m_Module != nullptr) {
            FreeLibrary(m_Module);
        }
    }
    HMODULE m_Module = nullptr;
};

TEST_F(KwUserImagesTest, BitmapsComeBackWithTheirFilesPixels)
{
    // The BMP and the PNG as device bitmaps, pixel for pixel as the files hold them.
    HBITMAP file = KwPlatformLoadBmpFile((kResDir + "KwUserTestPicture.bmp").c_str());
    ASSERT_NE(file, nullptr);
    HBITMAP bmp = LoadBitmapA(m_Module, MAKEINTRESOURCEA(101));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm = BitmapOf(bmp);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DIBSECTION ds{};
    // For a DIB section GetObjectA would fill the whole DIBSECTION; for a device bitmap it stops
    // after the BITMAP part, so the two kinds are told apart by the returned size.
    EXPECT_NE(GetObjectA(bmp, sizeof ds, &ds), static_cast<int>(sizeof ds)) << "a device bitmap, not a DIB section";
    EXPECT_EQ(PixelsOf(bmp), PixelsOf(file));

    int w = 0;
    int h = 0;
    std::vector<uint32_t> png;
    // The expected pixels come from the file through the PNG reader, not through the resource
    // loader, so the two ways must agree.
    ASSERT_TRUE(KwGdiReadPng(kResDir + "KwUserTestPicture.png", w, h, png));
    HBITMAP fromPng = LoadBitmapW(m_Module, MAKEINTRESOURCEW(102));
    ASSERT_NE(fromPng, nullptr);
    EXPECT_EQ(PixelsOf(fromPng), png);
    EXPECT_EQ(png[1], 0x0000FFu); // blue at (1, 0): the picture is the one meant

    // A 1-bit picture stays monochrome.
    HBITMAP mono = LoadBitmapA(m_Module, MAKEINTRESOURCEA(103));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(BitmapOf(mono).bmBitsPixel, 1);
    std::vector<uint32_t> monoPixels = PixelsOf(mono);
    // Must stop the test on failure: the checks below index up to element 17, the last of 18. The
    // capture widens each 1-bit pixel to 0 or 0xFFFFFF.
    ASSERT_EQ(monoPixels.size(), 18u);
    EXPECT_EQ(monoPixels[0], 0u);
    EXPECT_EQ(monoPixels[1], 0xFFFFFFu);
    EXPECT_EQ(monoPixels[4], 0u);
    EXPECT_EQ(monoPixels[17], 0u);

    // These four were loaded without sharing, so the test owns each handle and deletes it.
    for (HBITMAP b : {file, bmp, fromPng, mono}) {
        DeleteObject(b);
    }
}

TEST_F(KwUserImagesTest, LoadImageFlagsSizesAndFailures)
{
    // LR_CREATEDIBSECTION keeps the file's depth; a size stretches; LR_SHARED gives one handle.
    auto dib =
        static_cast<HBITMAP>(LoadImageA(m_Module, MAKEINTRESOURCEA(101), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(dib, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // The same resource 101 came back with 32 bits per pixel from LoadBitmapA in the test above;
    // here the 24 bits of the file remain.
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    // 6 x 4 is exactly twice the 3 x 2 picture in both directions, so the stretched pixels can be
    // predicted without any blending.
    auto big = static_cast<HBITMAP>(LoadImageA(m_Module, MAKEINTRESOURCEA(101), IMAGE_BITMAP, 6, 4, 0));
    ASSERT_NE(big, nullptr);
    int w = 0;
    int h = 0;
    std::vector<uint32_t> bigPixels = PixelsOf(big, &w, &h);
    std::vector<uint32_t> small = PixelsOf(dib);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Integer division maps each 2 x 2 block back to one source pixel. For example (5, 3)
            // is element 23 of the big picture and 3 / 2 * 3 + 5 / 2 = 5, the last element of the
            // small one.
            EXPECT_EQ(bigPixels[static_cast<size_t>(y * 6 + x)], small[static_cast<size_t>(y / 2 * 3 + x / 2)]);
        }
    }
    // A shared handle belongs to the system, so it is missing on purpose from the clean-up at the
    // end of this test.
    HANDLE shared = LoadImageA(m_Module, MAKEINTRESOURCEA(102), IMAGE_BITMAP, 0, 0, LR_SHARED);
    EXPECT_NE(shared, nullptr);
    EXPECT_EQ(LoadImageA(m_Module, MAKEINTRESOURCEA(102), IMAGE_BITMAP, 0, 0, LR_SHARED), shared);

    // From a file by its Windows path.
    std::string path = kResDir + "KwUserTestPicture.bmp";
    // With backslashes the path has the form a Windows program would pass, so the loader has to
    // cope with those separators on the host.
    std::replace(path.begin(), path.end(), '/', '\\');
    auto fromFile = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(PixelsOf(fromFile), small);

    // One call that has to fail, with the error code it must leave behind. A null module means a
    // file or a system picture, depending on the flags.
    struct CKwCase
    {
        HINSTANCE m_Module;
        LPCSTR m_Name;
        UINT m_Type;
        UINT m_Flags;
        DWORD m_Error;
    };
    // The second row asks for an id that exists, but as a bitmap: the lookup goes by type and id
    // together, so it fails like the unknown id 999. Type 7 is none of bitmap (0), icon (1) or
    // cursor (2), and is refused as a parameter before any name matters.
    const CKwCase cases[] = {
        {m_Module, MAKEINTRESOURCEA(999), IMAGE_BITMAP, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_Module, MAKEINTRESOURCEA(101), IMAGE_ICON, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_Module, "named", IMAGE_BITMAP, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_Module, MAKEINTRESOURCEA(101), 7, 0, ERROR_INVALID_PARAMETER},
        {nullptr, "C:/no/such/picture.bmp", IMAGE_BITMAP, LR_LOADFROMFILE, ERROR_FILE_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEA(32760), IMAGE_BITMAP, 0, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const CKwCase& c : cases) {
        // Cleared before each call, so a code left over from the row before cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(LoadImageA(c.m_Module, c.m_Name, c.m_Type, 0, 0, c.m_Flags), nullptr);
        EXPECT_EQ(GetLastError(), c.m_Error);
    }
    // A damaged picture: a BMP resource read as an icon's bytes.
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    for (HBITMAP b : {dib, big, fromFile}) {
        DeleteObject(b);
    }
}

TEST_F(KwUserImagesTest, IconsAndCursorsFromResources)
{
    // LoadIcon takes the system size out of the two images and shares its handle.
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
    HICON icon = LoadIconA(m_Module, MAKEINTRESOURCEA(110));
    ASSERT_NE(icon, nullptr);
    // The ANSI and the wide entry have to meet in the same shared icon, not merely in equal
    // pictures.
    EXPECT_EQ(LoadIconW(m_Module, MAKEINTRESOURCEW(110)), icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(BitmapOf(info.hbmColor).bmWidth, 32);
    EXPECT_EQ(BitmapOf(info.hbmMask).bmBitsPixel, 1);
    // GetIconInfo hands out fresh copies of both bitmaps, which the caller must delete. This has
    // to happen before info is filled again, or the handles would be lost.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon)); // shared: still there
    EXPECT_TRUE(GetIconInfo(icon, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Without LR_SHARED the call makes an icon of the test's own, so the first DestroyIcon really
    // ends it and the second has to fail with the invalid handle error.
    auto small = static_cast<HICON>(LoadImageA(m_Module, MAKEINTRESOURCEA(110), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(GetIconInfo(small, &info));
    EXPECT_EQ(BitmapOf(info.hbmColor).bmWidth, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_FALSE(DestroyIcon(small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));

    // A cursor keeps its hotspot; system cursors stay what they were.
    HCURSOR cursor = LoadCursorA(m_Module, MAKEINTRESOURCEA(120));
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    // Icons and cursors share one object kind; fIcon is what separates them, and the hotspot has a
    // meaning for the cursor.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(KwPlatformCursorId(LoadCursorA(nullptr, IDC_ARROW)), 32512u);

    // The system icons: one shared 32 x 32 handle each.
    HICON error = LoadIconA(nullptr, IDI_ERROR);
    ASSERT_NE(error, nullptr);
    // IDI_HAND and IDI_ERROR are two names of one id, so they must yield the same handle, while
    // another id must yield another.
    EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), error);
    EXPECT_NE(LoadIconA(nullptr, IDI_INFORMATION), error);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

// A 32-bit device bitmap of one colour in a memory DC, as the icons' destination.
struct CKwStrip
{
    // Makes the destination ready to draw on: the bitmap is created without initial bits, so its
    // content is undefined until the fill. The brush can go at once, since FillRect has finished
    // with it.
    CKwStrip(int aWidth, int aHeight, COLORREF aColor)
    {
        m_Dc = CreateCompatibleDC(nullptr);
        m_Bitmap = CreateBitmap(aWidth, aHeight, 1, 32, nullptr);
        m_Old = SelectObject(m_Dc, m_Bitmap);
        HBRUSH brush = CreateSolidBrush(aColor);
        RECT all{0, 0, aWidth, aHeight};
        FillRect(m_Dc, &all, brush);
        DeleteObject(brush);
    }
    ~CKwStrip()
    {
        // The order matters: a bitmap still selected into a DC cannot be deleted, so the DC's
        // first bitmap goes back in before the two deletions.
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    HDC m_Dc;
    HBITMAP m_Bitmap;
    HGDIOBJ m_Old;
};

TEST_F(KwUserImagesTest, DrawIconExAppliesMaskImageAndAlpha)
{
    // A monochrome icon: AND mask 0 0 1 1 over XOR mask 0 1 0 1 gives black, white, the destination, its inverse.
    const BYTE monoRows[4] = {0x30, 0, 0x50, 0};
    HBITMAP monoMask = CreateBitmap(4, 2, 1, 1, monoRows);
    // With no colour bitmap the mask holds both halves one above the other, so its height of 2
    // describes an icon 1 pixel high.
    ICONINFO mono{TRUE, 0, 0, monoMask, nullptr};
    HICON monoIcon = CreateIconIndirect(&mono);
    ASSERT_NE(monoIcon, nullptr);
    DeleteObject(monoMask); // the icon holds its own copy
    const COLORREF grey = RGB(0x40, 0x80, 0xC0);
    // Each channel is 0xFF minus that of grey: 0xFF - 0x40 = 0xBF, 0xFF - 0x80 = 0x7F and 0xFF -
    // 0xC0 = 0x3F.
    const COLORREF inverse = RGB(0xBF, 0x7F, 0x3F);
    {
        CKwStrip strip(4, 1, grey);
        // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, here 4 x 1.
        ASSERT_TRUE(DrawIconEx(strip.m_Dc, 0, 0, monoIcon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(GetPixel(strip.m_Dc, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(strip.m_Dc, 1, 0), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(strip.m_Dc, 2, 0), grey);
        EXPECT_EQ(GetPixel(strip.m_Dc, 3, 0), inverse);
    }

    // A colour icon with a mask, by the parts DrawIconEx is asked for.
    const BYTE maskRows[2] = {0x50, 0}; // 0 1 0 1
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRows);
    HBITMAP colour = CreateBitmap(4, 1, 1, 32, nullptr);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, colour);
        SetPixel(dc, 0, 0, RGB(255, 0, 0));
        // Black where the mask bit is 1, because the image is combined by XOR there and only black
        // leaves the destination as it was.
        SetPixel(dc, 1, 0, RGB(0, 0, 0));
        SetPixel(dc, 2, 0, RGB(0, 0, 255));
        SetPixel(dc, 3, 0, RGB(0, 0, 0));
        // The bitmap is taken out of the DC before it is used for the icon and before the DC goes.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    struct CKwCase
    {
        UINT m_Flags;
        COLORREF m_Expect[4];
    };
    // Over the same grey, DI_NORMAL lets it show where the mask is 1, DI_IMAGE copies the colours
    // and ignores the mask, and DI_MASK paints the mask itself in black and white.
    const CKwCase cases[] = {
        {DI_NORMAL, {RGB(255, 0, 0), grey, RGB(0, 0, 255), grey}},
        {DI_IMAGE, {RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0)}},
        {DI_MASK, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)}},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Flags);
        // A fresh strip for each case, since the result depends on what was there before.
        CKwStrip strip(4, 1, grey);
        ASSERT_TRUE(DrawIconEx(strip.m_Dc, 0, 0, icon, 0, 0, 0, nullptr, c.m_Flags));
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(GetPixel(strip.m_Dc, x, 0), c.m_Expect[x]) << x;
        }
    }
    {
        // Stretched to twice the size over a brush.
        CKwStrip strip(8, 2, grey);
        HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
        // With a brush the transparent pixels show the brush and not the grey. At double width
        // source pixel 0 covers x 0 and 1, and masked pixel 1 covers x 2 and 3, so x = 3 is green.
        ASSERT_TRUE(DrawIconEx(strip.m_Dc, 0, 0, icon, 8, 2, 0, brush, DI_NORMAL));
        DeleteObject(brush);
        EXPECT_EQ(GetPixel(strip.m_Dc, 1, 1), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(strip.m_Dc, 3, 1), RGB(0, 255, 0));
    }
    DeleteObject(mask);
    DeleteObject(colour);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(DestroyIcon(monoIcon));
    CKwStrip strip(4, 1, grey);
    // The handle was destroyed above, so drawing with it has to report failure.
    EXPECT_FALSE(DrawIconEx(strip.m_Dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));

    // The resource icon's 32-bit image carries alpha: drawn by it over white.
    HICON alphaIcon = LoadIconA(m_Module, MAKEINTRESOURCEA(110));
    ASSERT_NE(alphaIcon, nullptr);
    ICONINFO ai{};
    ASSERT_TRUE(GetIconInfo(alphaIcon, &ai));
    std::vector<uint32_t> argb(32 * 32);
    BITMAPINFO bi{};
    // The negative height asks for the rows top down, so argb[y * 32 + x] is the pixel at (x, y)
    // counted from the top.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, ai.hbmColor, 0, 32, argb.data(), &bi, DIB_RGB_COLORS), 32);
    DeleteDC(dc);
    DeleteObject(ai.hbmColor);
    DeleteObject(ai.hbmMask);
    CKwStrip white(32, 32, RGB(255, 255, 255));
    ASSERT_TRUE(DrawIcon(white.m_Dc, 0, 0, alphaIcon));
    uint32_t half = argb[10 * 32 + 0] >> 24; // the left columns: black at half alpha
    // Full or zero alpha would make the blending check below meaningless, so the picture must hold
    // a value strictly between.
    ASSERT_GT(half, 0u);
    ASSERT_LT(half, 255u);
    // Black at alpha a over white leaves 255 - a in each channel; an alpha of 128, say, gives 127.
    BYTE left = static_cast<BYTE>(255 - half);
    EXPECT_EQ(GetPixel(white.m_Dc, 0, 10), RGB(left, left, left));
    EXPECT_EQ(GetPixel(white.m_Dc, 20, 2), RGB(255, 255, 255)); // transparent
    EXPECT_EQ(GetPixel(white.m_Dc, 5, 5), RGB(0x20, 0x50, 0xD0)); // opaque blue
    EXPECT_EQ(GetPixel(white.m_Dc, 15, 15), RGB(255, 0, 0));
}

TEST(KwUserImagesWindowTest, WindowsKeepTheirBigAndSmallIcons)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &DefWindowProcW;
    cls.lpszClassName = u"KwUserIconHolder";
    RegisterClassW(&cls);
    HWND window =
        CreateWindowExW(0, u"KwUserIconHolder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HICON big = LoadIconA(nullptr, IDI_APPLICATION);
    HICON small = LoadIconA(nullptr, IDI_WINLOGO);
    // WM_SETICON answers with the icon it replaces, so the first setting of each slot returns 0
    // and the later one returns the old big icon.
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(small)),
              reinterpret_cast<LRESULT>(big));
    // The big slot has been overwritten in between; the small one must not have changed with it.
    // The icons are shared system ones, so none is destroyed here.
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
    DestroyWindow(window);
}

TEST_F(KwUserImagesTest, SystemBitmapsAreDrawnInTheClassicLook)
{
    struct CKwCase
    {
        UINT m_Id;
        int m_Width;
        int m_Bits;
    };
    // The expected widths are taken from the metrics, so the table holds for whatever sizes the
    // layer reports.
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    const CKwCase cases[] = {
        {OBM_CHECK, check, 1},
        {OBM_MNARROW, check, 1},
        {OBM_UPARROW, scroll, 32},
        {OBM_DNARROWD, scroll, 32},
        {OBM_LFARROWI, scroll, 32},
        {OBM_COMBO, scroll, 32},
        {OBM_CLOSE, GetSystemMetrics(SM_CXSIZE), 32},
        {OBM_RESTORED, GetSystemMetrics(SM_CXSIZE), 32},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Id);
        HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(c.m_Id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.m_Width);
        EXPECT_EQ(info.bmBitsPixel, c.m_Bits);
        DeleteObject(bitmap);
    }
    // The up arrow: a raised button face with a black point up in the middle; pushed, the face has a flat edge.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP up = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_UPARROW));
    HGDIOBJ old = SelectObject(dc, up);
    EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, scroll - 1, scroll - 1), GetSysColor(COLOR_3DDKSHADOW));
    // The arrow is placed around this middle. With a width of 16 it is 7: the point is at (7, 5),
    // its neighbour (6, 5) is still face, and the widest row reaches (4, 8). In the pushed picture
    // the point lies at (8, 6).
    int mid = (scroll - 1) / 2;
    EXPECT_EQ(GetPixel(dc, mid, mid - 2), GetSysColor(COLOR_BTNTEXT)); // the point
    EXPECT_EQ(GetPixel(dc, mid - 1, mid - 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(dc, mid - 3, mid + 1), GetSysColor(COLOR_BTNTEXT)); // the widest row
    HBITMAP pushed = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_UPARROWD));
    // Selecting the next bitmap releases the one before; old still holds the DC's first bitmap for
    // the clean-up.
    SelectObject(dc, pushed);
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, scroll - 1, scroll - 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, mid + 1, mid - 1), GetSysColor(COLOR_BTNTEXT)); // moved by one
    // The check mark is black on white.
    HBITMAP mark = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
    SelectObject(dc, mark);
    int black = 0;
    for (int y = 0; y < check; ++y)
        for (int x = 0; x < check; ++x)
            black += GetPixel(dc, x, y) == RGB(0, 0, 0);
    // A loose lower bound: it proves that a mark is drawn without fixing its shape.
    EXPECT_GT(black, 10);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // Puts the first bitmap back so that none of the three is still selected when it is deleted.
    SelectObject(dc, old);
    DeleteObject(up);
    DeleteObject(pushed);
    DeleteObject(mark);
    DeleteDC(dc);
    // An id the layer does not draw says so.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_BTNCORNERS)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

} // namespace KwUserImagesCases
