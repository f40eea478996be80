// The H.323 address lists the controller reads from the client core's folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ConfH323Dlg.h"
#include "ConfManage.h"
#include "KwPlatformFiles.h"
#include "KwTestLogProbe.h"
#include "MeetCoreFiles.h"

TEST(ConfH323ListTest, LinesLoseOnlyTheirEndsAndLongOnesAreLeftOut)
{
    // A name of this process's own beside the client core, so no other test reads it.
    const std::string name = "h323-list-" + std::to_string(getpid()) + ".ini";
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    path += name;
    FILE* file = KwPlatformFopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    const std::string text =
        "10.0.0.1\n10.0.0.2\r\n10.0.0.1\n\n" + std::string(19, '7') + "\n" + std::string(20, '8') + "\n10.0.0.9";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);

    std::vector<CKwString> list = {"10.0.0.2"};
    CConfH323Dlg::InitIPList(list, name.c_str());
    DeleteFileA(path.c_str());
    EXPECT_EQ(list, (std::vector<CKwString>{"10.0.0.2", "10.0.0.1", std::string(19, '7'), "10.0.0.9"}));

    CKwTestLogProbe log;
    CConfH323Dlg::InitIPList(list, name.c_str());
    EXPECT_EQ(log.CountContaining("CConfH323Dlg::InitIPList, file not exist"), 1u);
    EXPECT_EQ(list.size(), 4u);
}
