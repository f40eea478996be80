// Bitmap, JPEG and PNG bodies from files that ImageMagick writes, drawn side by side at two zooms.
#include <gtest/gtest.h>

#include "CDsDibObject.h"
#include "CDsJpegObject.h"
#include "CDsPngObject.h"
#include "KwGdiTestSurface.h"
#include "KwTestChild.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

// Takes one generated picture through three body classes: convert writes it as BMP, JPEG and PNG,
// SetData gets the bytes read back, and each body is decoded, sized and drawn in one row per zoom.
// Each row is then compared with a stored golden image, so a change in any of the decoders or in
// the scaling shows up there.
TEST(DsPageBodiesTest, PicturesFromImageMagickMatchTheirGoldensAtTwoZooms)
{
    KW_TEST_REQUIRE_TOOL("convert");
    std::string folder = KwTestMakeTempDir("kwds-bodies-");
    // A gradient with a white disc and a dark bar: edges and smooth areas both.
    struct File
    {
        std::string m_Path;
        std::string m_Target;
    };
    // The BMP target carries ImageMagick's BMP3: prefix, which selects the version 3 format. The
    // prefix is not part of the file name, so reading goes through m_Path.
    const File files[] = {{folder + "/p.bmp", "BMP3:" + folder + "/p.bmp"},
                          {folder + "/p.jpg", folder + "/p.jpg"},
                          {folder + "/p.png", folder + "/p.png"}};
    for (const File& f : files) {
        KwTestCommandResult r = KwTestRunCommand({"convert", "-size", "40x30", "gradient:#2060c0-#f0c020", "-fill",
                                                  "white", "-draw", "circle 20,15 20,6", "-fill", "#202020", "-draw",
                                                  "rectangle 4,22 36,25", "-quality", "90", f.m_Target});
        ASSERT_EQ(r.status, 0) << f.m_Target;
    }
    std::string bmp = KwTestReadFile(files[0].m_Path);
    std::string jpg = KwTestReadFile(files[1].m_Path);
    std::string png = KwTestReadFile(files[2].m_Path);
    CDsDibObject dib;
    CDsJpegObject jpeg;
    CDsPngObject pngBody;
    ASSERT_EQ(dib.SetData(reinterpret_cast<const uint8_t*>(bmp.data()), static_cast<uint32_t>(bmp.size())), 0);
    ASSERT_EQ(jpeg.SetData(reinterpret_cast<const uint8_t*>(jpg.data()), static_cast<uint32_t>(jpg.size()), false), 0);
    ASSERT_EQ(pngBody.SetData(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size())), 0);
    for (int zoom : {1, 2}) {
        // Three cells of 44 pixels, a 40-pixel picture and a gap of 4: 132 by 30 at zoom 1, 264 by
        // 60 at zoom 2.
        CKwTestSurface s(3 * 44 * zoom, 30 * zoom);
        s.Fill(RGB(255, 255, 255));
        int i = 0;
        for (CDsBitmapObject* body : {static_cast<CDsBitmapObject*>(&dib), static_cast<CDsBitmapObject*>(&jpeg),
                                      static_cast<CDsBitmapObject*>(&pngBody)}) {
            // The same bodies serve both zooms, so at zoom 2 a repeated Decode must still return
            // 1.
            ASSERT_EQ(body->Decode(), 1);
            body->SetSize(40 * zoom, 30 * zoom);
            // Each body at its own place: the DC's origin moves, the body stays at 0, 0.
            SetViewportOrgEx(s.Dc(), i++ * 44 * zoom, 0, nullptr);
            body->Draw(CDsPaintContext{s.Dc(), 0, RECT{0, 0, 40 * zoom, 30 * zoom}});
        }
        SetViewportOrgEx(s.Dc(), 0, 0, nullptr);
        EXPECT_TRUE(
            KwTestMatchesGolden(KwTestSourceDir() + "/golden/bodies-" + std::to_string(zoom) + "x.png", s.Bitmap()));
    }
    KwTestRemoveTree(folder);
}
