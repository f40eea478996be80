// Version lists of any content: comparing against them and merging them into the lasting list stays in bounds,
// and the list of the update in progress is gone afterwards.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "UpdateFileRecord.h"
#include "VersionComparison.h"

namespace {

// Scratch folder made by the first input and kept for the process; the two lists in it are
// rewritten for each input.
std::string g_Native;

// Replaces the whole file; a size of 0 leaves an empty one. If the file can't be opened, nothing
// is written and the caller isn't told.
void WriteBytes(const std::string& aPath, const uint8_t* aData, size_t aSize)
{
    FILE* file = fopen(aPath.c_str(), "wb");
    if (file != nullptr) {
        fwrite(aData, 1, aSize, file);
        fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Native.empty()) {
        char folder[] = "/tmp/kwfuzzupdateverXXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return 0;
        }
        g_Native = folder;
        // The compared file is empty and written once, so only the lists vary between inputs.
        WriteBytes(g_Native + "/a.bin", aData, 0);
    }
    std::string folder = KwPlatformFromNativePath(g_Native.c_str()) + "\\";
    // An odd byte goes to the second list: 5 bytes give 2 to update.ver and 3 to updating.ver.
    size_t half = aSize / 2;
    WriteBytes(g_Native + "/update.ver", aData, half);
    WriteBytes(g_Native + "/updating.ver", aData + half, aSize - half);

    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    record.location = 1;
    record.compareMode = 1;
    snprintf(record.fileName, sizeof(record.fileName), "%s", "a.bin");
    snprintf(record.version, sizeof(record.version), "%s", "1.0.0.0");
    CVersionComparison versions(folder.c_str());
    int current = versions.IsFileCurrent(&record, folder.c_str());
    KwFuzzCheck(current == 0 || current == 1);
    // The comparison runs first, while updating.ver still exists; this call has to remove it.
    versions.UpdateSuccess();
    FILE* left = fopen((g_Native + "/updating.ver").c_str(), "rb");
    // Opening for reading tests existence, so the expected null leaves no handle to close.
    KwFuzzCheck(left == nullptr);
    return 0;
}
