// Fuzz target: a Mozilla registry file ("registry.dat") as found on the user's disk, through the reader the
// profile lookup uses. The bytes go to a file of the target's own temporary folder. Nothing may crash, loop or
// read outside the file; a profile folder is never longer than the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KwFuzzCheck.h"
#include "proxy/KwHttpMozillaProfile.h"

namespace {

const std::string& InputFile()
{
    static const std::string s_strFile = [] {
        const char* pTmp = std::getenv("TMPDIR");
        std::string strTemplate = std::string(pTmp && *pTmp ? pTmp : "/tmp") + "/kwfuzz-regfile-XXXXXX";
        char* pDir = mkdtemp(&strTemplate[0]);
        KwFuzzCheck(pDir != NULL);
        return std::string(pDir) + "/registry.dat";
    }();
    return s_strFile;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x40000)
        return 0;
    FILE* fp = std::fopen(InputFile().c_str(), "wb");
    KwFuzzCheck(fp != NULL);
    KwFuzzCheck(std::fwrite(aData, 1, aSize, fp) == aSize);
    std::fclose(fp);
    CKwHttpMozillaProfile profile(2);
    if (profile.OpenRegFile(InputFile())) {
        CKwString strDirectory;
        if (profile.GetCurrentProfileDirectory(strDirectory))
            KwFuzzCheck(strDirectory.size() < aSize);
        profile.CloseRegFile();
    }
    return 0;
}
