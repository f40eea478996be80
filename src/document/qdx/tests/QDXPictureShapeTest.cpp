#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "QDXTestPage.h"
#include "records/QDXBitmap.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "util/QDXDib.h"

namespace {

// Picture shapes drawn by their groups on a white page of page units as pixels.
struct PicturePage
{
    CQDXTestPage page;
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas = std::make_unique<CQDXDibSection>(screen);
    std::vector<CQDXShapeGroup*> groups;

    PicturePage()
    {
        canvas->QDXCreateDibSection(160, 80);
        canvas->QDXFill(255, 255, 255, 255);
    }
    ~PicturePage()
    {
        canvas.reset();
        DeleteDC(screen);
    }
    // A 2 x 2 bitmap record of 32-bit rows, bottom-up: red and green above blue and black.
    DWORD Bitmap()
    {
        const DWORD rows[4] = {0x000000FFu, 0x00000000u, 0x00FF0000u, 0x0000FF00u};
        QDXBitmapInfoHeader info{40, 2, 2, 1, 32, 0, 0, 0, 0, 0, 0};
        auto* bitmap = new CQDXBitmap();
        bitmap->SetBitmapData(nullptr, 0, rows, sizeof(rows), &info, 40);
        return page.Add(bitmap);
    }
    // A bitmap record holding a whole file of a picture kind (8 JPEG, 9 PNG or JPGX).
    DWORD File(BYTE aKind, const std::vector<BYTE>& aBytes)
    {
        auto* bitmap = new CQDXBitmap();
        QDXBitmapHeader header{};
        header.pictureKind = aKind;
        bitmap->SetData(header);
        bitmap->SetBitmapData(nullptr, 0, aBytes.data(), DWORD(aBytes.size()), nullptr, 0);
        return page.Add(bitmap);
    }
    void Picture(DWORD aBitmap, int aX, int aY, int aW, int aH)
    {
        auto* shape = new CQDXShapePicture();
        QDXPictureBlock block{};
        block.pictureId = aBitmap;
        shape->SetCropRect(block);
        groups.push_back(page.Group(shape, aX, aY, aW, aH));
    }
    void Draw()
    {
        HDC dc = canvas->GetDC();
        for (CQDXShapeGroup* group : groups)
            group->Draw(&dc);
    }
    DWORD At(int aX, int aY) const { return canvas->GetBits()[aY * 160 + aX] & 0xFFFFFFu; }
};

// A bitmap picture is stretched over its box and shows once its group's canvas is blended; a PNG record of fewer
// than 16 bytes draws nothing.
TEST(QDXPictureShapeTest, BitmapPicturesFillTheirBox)
{
    PicturePage s;
    s.Picture(s.Bitmap(), 10, 10, 60, 60);
    s.Picture(s.File(9, std::vector<BYTE>(15, 0x89)), 90, 10, 60, 60);
    s.Draw();
    EXPECT_EQ(s.At(15, 15), 0xFF0000u) << "top left: red";
    EXPECT_EQ(s.At(64, 15), 0x00FF00u) << "top right: green";
    EXPECT_EQ(s.At(15, 64), 0x0000FFu) << "bottom left: blue";
    EXPECT_EQ(s.At(64, 64), 0u) << "bottom right: black";
    EXPECT_EQ(s.At(5, 40), 0xFFFFFFu);
    for (int y = 0; y < 80; ++y)
        for (int x = 85; x < 160; ++x)
            ASSERT_EQ(s.At(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-picture-bitmap.png", s.canvas->GetDC()));
}

} // namespace
