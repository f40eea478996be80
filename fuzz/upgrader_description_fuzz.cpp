// Descriptions of any content (as if signed): every record read is safe to place and carries a digest, and a
// failure queues nothing.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ConfDescription.h"
#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "UpdateDescription.h"
#include "UpdateIntegrity.h"

namespace {

// Path of the one scratch file, set by the first input and reused by later ones, so a process
// makes a single folder.
std::string g_Native;

} // namespace

// Each input overwrites the scratch file in full, so nothing carries over from the input before,
// and is then read back through its platform path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Native.empty()) {
        char folder[] = "/tmp/kwfuzzconfXXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return 0;
        }
        g_Native = std::string(folder) + "/conf.ini";
    }
    FILE* file = fopen(g_Native.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    fwrite(aData, 1, aSize, file);
    fclose(file);
    std::string path = KwPlatformFromNativePath(g_Native.c_str());
    ConfDescription conf;
    int status = CConfDescription::Read(path.c_str(), "https://update.example/conf.ini", {"kwmeet", "WinXP", "de_DE"},
                                        false, &conf);
    KwFuzzCheck(status == kStatusNone || status == kStatusFinishedFailure);
    // Only a status of kStatusNone may come with records; after a failure the loop over files has
    // nothing to visit.
    KwFuzzCheck(status == kStatusNone || conf.files.empty());
    for (const UpdateFileRecord& record : conf.files) {
        KwFuzzCheck(IsSafeFileName(record.fileName));
        // The location decides the rule for subPath: 0 means an absolute folder, any other value a
        // path below one.
        KwFuzzCheck(record.location == 0 ? IsSafeAbsoluteFolder(record.subPath) : IsSafeSubPath(record.subPath));
        KwFuzzCheck(CUpdateIntegrity::IsDigestText(record.sha256));
    }
    // Mirrors are checked after a failed read too, as only the file list must be empty then.
    for (const std::string& mirror : conf.mirrors) {
        KwFuzzCheck(CUpdateIntegrity::IsAllowedUrl(mirror.c_str(), false));
    }
    return 0;
}
