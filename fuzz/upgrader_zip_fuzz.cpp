// Archives of any content from a mirror: unpacking stays in bounds and ends either with the file in place or with
// nothing left at the target.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "UpdateZip.h"

namespace {

std::string g_Native;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Native.empty()) {
        char folder[] = "/tmp/kwfuzzzipXXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return 0;
        }
        g_Native = folder;
    }
    std::string archive = g_Native + "/a.zip";
    std::string out = g_Native + "/a.bin";
    FILE* file = fopen(archive.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    fwrite(aData, 1, aSize, file);
    fclose(file);
    remove(out.c_str());
    int result = UnzipFile(KwPlatformFromNativePath(archive.c_str()).c_str(), nullptr,
                           KwPlatformFromNativePath(out.c_str()).c_str());
    KwFuzzCheck(result == 0 || result == 1);
    struct stat status;
    KwFuzzCheck(result == 0 || stat(out.c_str(), &status) != 0);
    return 0;
}
