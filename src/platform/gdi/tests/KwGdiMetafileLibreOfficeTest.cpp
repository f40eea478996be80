// Metafiles that LibreOffice writes (EMF and WMF of one drawing: text, a curve, a polygon, a bitmap and a clipped
// ellipse) played at LibreOffice's own PNG size, against that PNG by ImageMagick's RMSE.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwGdiPng.h"
#include "KwGdiTestSurface.h"
#include "KwTestChild.h"
#include "KwTestGolden.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// The drawing's worst acceptable RMSE (0 .. 1) against LibreOffice's picture. LibreOffice smooths every edge and
// we do not: that alone gives 0.12 (EMF) and 0.14 (WMF); a lost bitmap or clip adds more than the margin left.
constexpr double kBudget = 0.16;

std::string Base64(const std::string& aBytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < aBytes.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(aBytes[i]) << 16) | (static_cast<uint8_t>(aBytes[i + 1]) << 8) |
                     static_cast<uint8_t>(aBytes[i + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    if (i + 1 == aBytes.size()) {
        uint32_t v = static_cast<uint8_t>(aBytes[i]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == aBytes.size()) {
        uint32_t v = (static_cast<uint8_t>(aBytes[i]) << 16) | (static_cast<uint8_t>(aBytes[i + 1]) << 8);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// The drawing as SVG in aFolder, its bitmap a gradient ImageMagick makes; the path of the file.
std::string WriteDrawing(const std::string& aFolder)
{
    KwTestCommandResult made =
        KwTestRunCommand({"convert", "-size", "48x32", "gradient:#f0c020-#2060c0", aFolder + "/pic.png"});
    EXPECT_EQ(made.status, 0);
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"240px\" "
        "height=\"160px\" viewBox=\"0 0 240 160\">\n"
        "<defs><clipPath id=\"c\"><rect x=\"130\" y=\"80\" width=\"80\" height=\"60\"/></clipPath></defs>\n"
        "<rect x=\"0\" y=\"0\" width=\"240\" height=\"160\" fill=\"#ffffff\"/>\n"
        "<path d=\"M10,150 C60,20 110,20 160,150\" stroke=\"#c03030\" stroke-width=\"4\" fill=\"none\"/>\n"
        "<polygon points=\"150,10 230,10 190,70\" fill=\"#3070c0\"/>\n"
        "<text x=\"12\" y=\"40\" font-family=\"DejaVu Sans\" font-size=\"24\" fill=\"#000000\">Shared</text>\n"
        "<image x=\"20\" y=\"70\" width=\"48\" height=\"32\" xlink:href=\"data:image/png;base64," +
        Base64(KwTestReadFile(aFolder + "/pic.png")) +
        "\"/>\n"
        "<ellipse cx=\"170\" cy=\"110\" rx=\"60\" ry=\"40\" fill=\"#30a050\" clip-path=\"url(#c)\"/>\n"
        "</svg>\n";
    std::ofstream(aFolder + "/scene.svg") << svg;
    return aFolder + "/scene.svg";
}

// LibreOffice's conversion of the drawing into aFormat, with a profile and a home of its own in the folder.
bool Convert(const std::string& aFolder, const std::string& aSvg, const char* aFormat)
{
    KwTestCommandResult r =
        KwTestRunCommand({"env", "HOME=" + aFolder, "soffice", "-env:UserInstallation=file://" + aFolder + "/profile",
                          "--headless", "--convert-to", aFormat, "--outdir", aFolder, aSvg});
    return r.status == 0;
}

// ImageMagick's normalised RMSE of two pictures, or -1. LibreOffice writes the metafile's frame round what is
// drawn, its picture of the drawing is the page: both are cut to what they show, the page's scaled to ours.
double Rmse(const std::string& aOurs, const std::string& aTheirs)
{
    // compare writes the figure to standard error, "abs (normalised)"; the shell carries it to standard output.
    KwTestCommandResult r = KwTestRunCommand(
        {"sh", "-c",
         "convert \"$0\" -trim +repage \"$0.cut.png\" && size=$(identify -format %wx%h \"$0.cut.png\") && "
         "convert \"$1\" -trim +repage -resize \"$size!\" \"$1.cut.png\" && "
         "compare -metric RMSE \"$0.cut.png\" \"$1.cut.png\" null: 2>&1; true",
         aOurs, aTheirs});
    size_t open = r.output.find('(');
    return open == std::string::npos ? -1.0 : std::atof(r.output.c_str() + open + 1);
}

// Plays aEmf over LibreOffice's picture size into a white surface, keeps it as ours.png and answers the RMSE. Both
// pictures go to the test pictures' folder (named after aName) when they differ by more than the budget.
double PlayAgainstLibreOffice(const std::string& aFolder, HENHMETAFILE aEmf, const std::string& aName)
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> theirs;
    if (!KwGdiReadPng(aFolder + "/scene.png", width, height, theirs)) {
        ADD_FAILURE() << "no picture from LibreOffice";
        return -1;
    }
    CKwTestSurface s(width, height);
    s.Fill(RGB(255, 255, 255));
    RECT all{0, 0, width, height};
    EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), aEmf, &all));
    int w = 0;
    int h = 0;
    std::vector<uint32_t> ours;
    EXPECT_TRUE(KwGdiCapture(s.Bitmap(), w, h, ours));
    EXPECT_TRUE(KwGdiWritePng(aFolder + "/ours.png", w, h, ours.data(), static_cast<size_t>(w) * 4));
    double rmse = Rmse(aFolder + "/ours.png", aFolder + "/scene.png");
    if (rmse < 0 || rmse > kBudget) {
        std::ofstream(KwTestPictureDir() + "/" + aName + ".ours.png") << KwTestReadFile(aFolder + "/ours.png");
        std::ofstream(KwTestPictureDir() + "/" + aName + ".libreoffice.png") << KwTestReadFile(aFolder + "/scene.png");
    }
    return rmse;
}

class CLibreOfficeFolder
{
public:
    CLibreOfficeFolder() : m_Folder(KwTestMakeTempDir("kwgdi-libreoffice-")) {}
    ~CLibreOfficeFolder() { KwTestRemoveTree(m_Folder); }
    const std::string& Path() const { return m_Folder; }

private:
    std::string m_Folder;
};

} // namespace

TEST(KwGdiMetafileLibreOfficeTest, AnEnhancedMetafileLooksAsLibreOfficeDrawsIt)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("compare");
    CLibreOfficeFolder folder;
    std::string svg = WriteDrawing(folder.Path());
    ASSERT_TRUE(Convert(folder.Path(), svg, "emf"));
    ASSERT_TRUE(Convert(folder.Path(), svg, "png"));
    std::string bytes = KwTestReadFile(folder.Path() + "/scene.emf");
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_NE(emf, nullptr);
    double rmse = PlayAgainstLibreOffice(folder.Path(), emf, "libreoffice-emf");
    DeleteEnhMetaFile(emf);
    EXPECT_GE(rmse, 0.0);
    EXPECT_LE(rmse, kBudget);
}

TEST(KwGdiMetafileLibreOfficeTest, AWindowsMetafileLooksAsLibreOfficeDrawsIt)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("compare");
    CLibreOfficeFolder folder;
    std::string svg = WriteDrawing(folder.Path());
    ASSERT_TRUE(Convert(folder.Path(), svg, "wmf"));
    ASSERT_TRUE(Convert(folder.Path(), svg, "png"));
    std::string bytes = KwTestReadFile(folder.Path() + "/scene.wmf");
    // A placeable file: its 22-byte header gives the picture's size (units per inch), the records follow.
    ASSERT_GT(bytes.size(), 22u);
    auto u16 = [&](size_t aAt) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[aAt]) | (static_cast<uint8_t>(bytes[aAt + 1]) << 8));
    };
    ASSERT_EQ(static_cast<uint8_t>(bytes[0]), 0xD7);
    int width = u16(10) - u16(6);
    int height = u16(12) - u16(8);
    int inch = u16(14);
    ASSERT_GT(inch, 0);
    METAFILEPICT pict{MM_ANISOTROPIC, width * 2540 / inch, height * 2540 / inch, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size() - 22),
                                          reinterpret_cast<const BYTE*>(bytes.data()) + 22, nullptr, &pict);
    ASSERT_NE(emf, nullptr);
    double rmse = PlayAgainstLibreOffice(folder.Path(), emf, "libreoffice-wmf");
    DeleteEnhMetaFile(emf);
    EXPECT_GE(rmse, 0.0);
    EXPECT_LE(rmse, kBudget);
}
