#include "ConfH323Dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "MeetCoreFiles.h"

void CConfH323Dlg::InitIPList(std::vector<CKwString>& aList, const char* aFileName)
{
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    path += aFileName;
    FILE* file = KwPlatformFopen(path.c_str(), "rb");
    if (file == nullptr) {
        KW_INFO_TRACE("CConfH323Dlg::InitIPList, file not exist");
        return;
    }
    char line[20];
    while (fgets(line, sizeof(line), file) != nullptr) {
        size_t length = strlen(line);
        if (length > 0) {
            line[length - 1] = '\0';
        }
        CKwString entry(line);
        if (std::find(aList.begin(), aList.end(), entry) == aList.end()) {
            aList.push_back(entry);
        }
    }
    fclose(file);
}
