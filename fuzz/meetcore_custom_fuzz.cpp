// Branding files of any bytes: every value is read within its room, "about_item" is one of its three answers and
// the version line keeps its head.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "CustomConfig.h"
#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"

// Writes the input as custom.ini, loads it through the shared CCustomConfig instance and checks
// the values its getters return. That instance outlives the call, so InitIn has to follow each
// rewrite of the file and come before the getters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // Made once per process, so later inputs overwrite the same custom.ini; if mkdtemp fails, the
    // folder is /tmp/ itself.
    static const std::string folder = [] {
        char name[] = "/tmp/kwcustom-fuzz-XXXXXX";
        return std::string(mkdtemp(name) != nullptr ? name : "/tmp") + "/";
    }();
    FILE* file = KwPlatformFopen((folder + "custom.ini").c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    fwrite(aData, 1, aSize, file);
    // Closing flushes the buffered bytes, so InitIn can read them.
    fclose(file);
    CCustomConfig& custom = CCustomConfig::Instance();
    custom.InitIn(folder);
    KwFuzzCheck(custom.FileExists() != FALSE);
    for (const CKwString& value :
         {custom.GetAppTitle(), custom.GetAppSubTitle(), custom.GetClickUrl(), custom.GetAboutLabel(),
          custom.GetAboutUrl(), custom.GetAboutCopyright(), custom.GetAboutVersion()}) {
        KwFuzzCheck(value.size() < CCustomConfig::kValueRoom);
    }
    const int item = custom.GetAboutItem();
    KwFuzzCheck(item >= CCustomConfig::kAboutItemKept && item <= CCustomConfig::kAboutItemRemoved);
    const CKwString line = CCustomConfig::ApplyVersion("Version: 4.1", custom.GetAboutVersion());
    // With position 0, rfind matches only at the start, making this a prefix test.
    KwFuzzCheck(line.rfind("Version: ", 0) == 0);
    return 0;
}
