#pragma once
// Pictures compared with golden PNG files. A surface (or any DC or bitmap of the drawing layer) matches when
// every pixel's colour equals the golden one. On a mismatch the actual picture and a difference picture (the
// golden one dimmed, differing pixels red) are written beside the test's build folder and named in the failure.
// KW_UPDATE_GOLDEN=1 writes the golden file instead (look at it before checking it in). Golden files must pass
// pngcheck (required under CI).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KwGdiTypes.h"

// 0x00RRGGBB pixels, top row first.
::testing::AssertionResult KwTestMatchesGolden(const std::string& aGolden, int aWidth, int aHeight,
                                               const std::vector<uint32_t>& aPixels);
::testing::AssertionResult KwTestMatchesGolden(const std::string& aGolden, HGDIOBJ aObject);
// The folder failures write into (created): <build>/test-pictures.
std::string KwTestPictureDir();
