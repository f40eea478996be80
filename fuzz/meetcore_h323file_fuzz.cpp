// H.323 address files of any bytes: every entry is a whole line without CR or LF, none empty, none twice.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ConfH323Dlg.h"
#include "ConfManage.h"
#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "MeetCoreFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // A name of this process's own in the client core's folder, which the reader looks in.
    static const std::string name = "h323-fuzz-" + std::to_string(getpid()) + ".ini";
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    path += name;
    FILE* file = KwPlatformFopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    fwrite(aData, 1, aSize, file);
    fclose(file);
    std::vector<CKwString> list;
    CConfH323Dlg::InitIPList(list, name.c_str());
    DeleteFileA(path.c_str());
    size_t bytes = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const CKwString& entry = list[i];
        KwFuzzCheck(!entry.empty() && entry.find_first_of("\r\n") == CKwString::npos);
        KwFuzzCheck(std::find(list.begin() + static_cast<long>(i) + 1, list.end(), entry) == list.end());
        bytes += entry.size();
    }
    KwFuzzCheck(bytes <= aSize);
    return 0;
}
