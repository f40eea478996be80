/*
 * Compares a rendered picture, given as pixels or as a drawing object, with a stored PNG and turns
 * the outcome into a gtest result. The object overload only captures pixels and hands them to the
 * pixel overload, which does the work. That one first looks for update mode, then loads the golden
 * file, has it checked, and compares sizes before pixels, returning at the first step that fails.
 * The caller's pixel vector must hold width times height entries.
 */
#include "KwTestGolden.h"

#include <cstdlib>
#include <filesystem>

#include "KwGdiPng.h"
#include "KwTestChild.h"
#include "KwTestTool.h"

std::string KwTestPictureDir()
{
    // Tests run with KW_TEST_BIN_DIR = <build>/bin; outside ctest the working folder is used.
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    // Only the last path component is cut: /b/bin gives /b/test-pictures, but /b/bin/ with a
    // trailing slash would give /b/bin/test-pictures.
    std::filesystem::path dir = bin != nullptr ? std::filesystem::path(bin).parent_path() / "test-pictures"
                                               : std::filesystem::current_path() / "test-pictures";
    // With an error_code the call does not throw when the folder can't be made; the path is
    // returned either way.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir.string();
}

::testing::AssertionResult KwTestMatchesGolden(const std::string& aGolden, int aWidth, int aHeight,
                                               const std::vector<uint32_t>& aPixels)
{
    const char* update = std::getenv("KW_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        if (!KwGdiWritePng(aGolden, aWidth, aHeight, aPixels.data(), static_cast<size_t>(aWidth) * 4))
            return ::testing::AssertionFailure() << "could not write " << aGolden;
        return ::testing::AssertionSuccess();
    }
    int gw = 0;
    int gh = 0;
    std::vector<uint32_t> golden;
    // Only the stem names the output, so x/button.png and y/button.png both write
    // button.actual.png.
    std::string name = std::filesystem::path(aGolden).stem().string();
    std::string actualPath = KwTestPictureDir() + "/" + name + ".actual.png";
    if (!KwGdiReadPng(aGolden, gw, gh, golden)) {
        KwGdiWritePng(actualPath, aWidth, aHeight, aPixels.data(), static_cast<size_t>(aWidth) * 4);
        return ::testing::AssertionFailure()
               << "no readable golden picture " << aGolden << "; the actual one is " << actualPath;
    }
    if (KwTestUseTool("pngcheck")) {
        // A golden picture is a file people open: it must be a clean PNG.
        CKwTestProcess check;
        if (!check.Start({"pngcheck", "-q", aGolden}, CKwTestProcess::INHERIT_ERROR) || !check.Wait(30000) ||
            check.ExitCode() != 0)
            return ::testing::AssertionFailure() << "pngcheck refuses " << aGolden;
    }
    // This must precede the loop below, which indexes aPixels by the golden picture's pixel count.
    if (gw != aWidth || gh != aHeight) {
        KwGdiWritePng(actualPath, aWidth, aHeight, aPixels.data(), static_cast<size_t>(aWidth) * 4);
        return ::testing::AssertionFailure()
               << "size " << aWidth << "x" << aHeight << ", golden " << gw << "x" << gh << " (" << actualPath << ")";
    }
    std::vector<uint32_t> diff(golden.size());
    size_t differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (size_t i = 0; i < golden.size(); ++i) {
        // The top byte is masked off, so 0xFF102030 equals 0x00102030.
        uint32_t a = aPixels[i] & 0x00FFFFFFu;
        uint32_t g = golden[i] & 0x00FFFFFFu;
        if (a != g) {
            if (differing++ == 0) {
                // At width 10, index 23 is column 3, row 2.
                firstX = static_cast<int>(i % aWidth);
                firstY = static_cast<int>(i / aWidth);
            }
            // Matching pixels keep each channel within 0x20 to 0x5F (white becomes 0x5F5F5F), so
            // none can look like this red.
            diff[i] = 0x00FF0000u;
        } else {
            // The golden picture at a third of its brightness.
            diff[i] = ((g >> 2) & 0x003F3F3Fu) + 0x00202020u;
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    std::string diffPath = KwTestPictureDir() + "/" + name + ".diff.png";
    KwGdiWritePng(actualPath, aWidth, aHeight, aPixels.data(), static_cast<size_t>(aWidth) * 4);
    KwGdiWritePng(diffPath, aWidth, aHeight, diff.data(), static_cast<size_t>(aWidth) * 4);
    return ::testing::AssertionFailure() << differing << " pixels differ from " << aGolden << ", the first at ("
                                         << firstX << ", " << firstY << "); actual " << actualPath << ", difference "
                                         << diffPath;
}

::testing::AssertionResult KwTestMatchesGolden(const std::string& aGolden, HGDIOBJ aObject)
{
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    if (!KwGdiCapture(aObject, w, h, pixels))
        return ::testing::AssertionFailure() << "no picture of the object";
    return KwTestMatchesGolden(aGolden, w, h, pixels);
}
