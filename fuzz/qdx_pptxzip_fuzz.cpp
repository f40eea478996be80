// Fuzz target: the input as a presentation package, unpacked into a temp root of its own, its first slide's
// relationships followed, then cleaned up.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "KwPlatformFiles.h"
#include "import/pptx/QDXPptxRd.h"
#include "util/QDXTempPath.h"

namespace {
// Empty until the first input has made the directory; later inputs reuse it.
std::string g_dir;

// Runs at process exit, where the error_code overload keeps a failed removal from throwing.
void RemoveDir()
{
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_dir.empty()) {
        // mkdtemp overwrites the X's in place, so this must be a writable array. On failure g_dir
        // stays empty and the next input tries again.
        char pattern[] = "/tmp/qdx-pptxzip-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return 0;
        g_dir = pattern;
        setenv("KW_CACHE_DIR", (g_dir + "/cache").c_str(), 1);
        atexit(RemoveDir);
        QDXStampSessionTemp();
        QDXStampImportTemp();
    }
    if (!QDXPptZlibUtil::CreateQDXTempPath(2))
        return 0;
    std::string native = g_dir + "/deck.pptx";
    FILE* file = std::fopen(native.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(aData, 1, aSize, file);
    std::fclose(file);
    // fopen above takes the native path, while the reader is given the platform layer's form of
    // the same file.
    std::string path = KwPlatformFromNativePath(native.c_str());
    CQDXPptxRd reader;
    // ClosePptx is reached only after a successful open.
    if (reader.CanOpenPptx(path.c_str()) && reader.OpenPptx(path.c_str())) {
        reader.SetCurSlide(1);
        char slide[260] = {};
        if (reader.GetCurSlideXmlFile(slide, sizeof(slide)))
            QDXGetMasterPartPath(slide);
        reader.ClosePptx();
    }
    return 0;
}
