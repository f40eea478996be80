// Image lists: adding strips, masks from a key colour, masked drawing.
#include <gtest/gtest.h>

#include "KwGdiImageLists.h"
#include "KwGdiTestSurface.h"

TEST(KwGdiImageListTest, MaskedImagesLetTheDestinationShowThroughTheKeyColour)
{
    // A strip of two 2x1 images: (magenta, red) and (blue, magenta).
    CKwTestSurface strip(4, 1);
    SetPixel(strip.Dc(), 0, 0, RGB(255, 0, 255));
    SetPixel(strip.Dc(), 1, 0, RGB(255, 0, 0));
    SetPixel(strip.Dc(), 2, 0, RGB(0, 0, 255));
    SetPixel(strip.Dc(), 3, 0, RGB(255, 0, 255));
    HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 2, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_AddMasked(list, strip.Bitmap(), RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int w = 0, h = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &w, &h));
    EXPECT_EQ(w, 2);
    CKwTestSurface dst(4, 1);
    dst.Fill(RGB(0, 128, 0));
    ImageList_Draw(list, 0, dst.Dc(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(list, 1, dst.Dc(), 2, 0, ILD_NORMAL);
    std::map<COLORREF, char> legend{{RGB(0, 128, 0), 'g'}, {RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}};
    EXPECT_EQ(dst.Art(legend), (KwArt{"grbg"}));
    // Drawn as the image alone, the key parts are black.
    ImageList_Draw(list, 0, dst.Dc(), 0, 0, ILD_IMAGE);
    EXPECT_EQ(dst.Art(legend), (KwArt{"#rbg"}));
    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    EXPECT_FALSE(ImageList_Draw(list, 1, dst.Dc(), 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}
