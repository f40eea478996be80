// Meeting parameter files of any content: the reader fills a consistent record, writes its settings file and
// removes the file it read.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ConfManage.h"
#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"

namespace {

// Empty until the first input makes the folder, then kept for the process; a failed mkdtemp leaves
// it empty, so the next input tries again.
std::string g_Folder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Folder.empty()) {
        char folder[] = "/tmp/kwfuzzmeetXXXXXX";
        if (mkdtemp(folder) == nullptr)
            return 0;
        g_Folder = folder;
        // Both variables are set before the first CConfManage is built, so a lookup made from then
        // on gets the temporary folder.
        setenv("KW_REGISTRY_FILE", (g_Folder + "/registry.txt").c_str(), 1);
        setenv("KW_APPDATA_DIR", g_Folder.c_str(), 1);
    }
    std::string path = g_Folder + "/Vantorel.ini";
    // Written anew for each input, because LoadConfig is expected to delete it.
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(aData, 1, aSize, file);
    fclose(file);

    // A new object per input, so its members hold nothing from the previous file.
    CConfManage manage;
    manage.SetHostFolder(KwPlatformFromNativePath(g_Folder.c_str()) + "\\");
    manage.LoadConfig(KwPlatformFromNativePath(path.c_str()).c_str());
    const CConfCreateInfo& info = manage.m_ConfCreateInfo;
    KwFuzzCheck(info.m_dwServerCount == info.m_ServerList.size());
    KwFuzzCheck(info.m_strConfName.size() % 2 == 0);
    KwFuzzCheck(info.m_UserInfo.GetImUserName().size() % 2 == 0);
    KwFuzzCheck(info.m_dwMeetingDuration != 0 && info.m_dwJoinBeforeWaitTime != 0 && info.m_dwSessionLoad != 0);
    KwFuzzCheck(info.m_SrcServer.m_dwProtocol == 2 || info.m_SrcServer.m_dwProtocol == 4);
    // GetFileAttributesA returns INVALID_FILE_ATTRIBUTES for a path that does not exist, so this
    // holds once LoadConfig has removed the file.
    KwFuzzCheck(GetFileAttributesA(KwPlatformFromNativePath(path.c_str()).c_str()) == INVALID_FILE_ATTRIBUTES);
    return 0;
}
