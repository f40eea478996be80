// The parsers of the meeting parameter file's texts: server addresses, start times and the controller list.
#include <gtest/gtest.h>

#include "ConfManage.h"

namespace {

// The scheme is matched without regard to case, while the host keeps its spelling. An address
// without a port gives 0, not the scheme's usual port.
TEST(ConfManageParseTest, ServerAddressesByScheme)
{
    struct
    {
        const char* m_Text;
        bool m_Ok;
        const char* m_Host;
        WORD m_Port;
        DWORD m_Protocol; // 9: kept from before
    } const cases[] = {
        {"tcp://host:80", true, "host", 80, 2}, // short texts are addresses too
        {"TCP://Conf.Example:8000/path", true, "Conf.Example", 8000, 2},
        {"https://h.example.test:443", true, "h.example.test", 443, 4},
        {"https://h.example.test", true, "h.example.test", 0, 4},
        {"https://h.example.test/x:1", true, "h.example.test", 0, 4}, // a path is not the port
        {"tcp://host:65535", true, "host", 65535, 2},
        {"tcp://host:65536", false, "", 0, 9}, // no longer folded into 16 bits
        {"tcp://host:70000", false, "", 0, 9},
        {"tcp://host:99999999999999999999", false, "", 0, 9},
        {"http://host:80", false, "", 0, 9},
        {"tcp://", false, "", 0, 2},
        {"", false, "", 0, 9},
    };
    for (const auto& c : cases) {
        CConfServerAddr addr;
        addr.m_strHost = "old";
        addr.m_wPort = 1;
        addr.m_dwProtocol = 9;
        EXPECT_EQ(c.m_Ok, CConfManage::ParseServerAddr(c.m_Text, addr)) << c.m_Text;
        EXPECT_EQ(c.m_Host, addr.m_strHost) << c.m_Text;
        EXPECT_EQ(c.m_Port, addr.m_wPort) << c.m_Text;
        EXPECT_EQ(c.m_Protocol, addr.m_dwProtocol) << c.m_Text;
    }
}

// Times count as UTC seconds since 1970. 2010-05-06 is 1273104000, and 10:00:30 adds 36030, giving
// 1273140030. Separators may vary and text after the sixth number is ignored.
TEST(ConfManageParseTest, StartTimes)
{
    struct
    {
        const char* m_Text;
        bool m_Ok;
        DWORD m_Time;
    } const cases[] = {
        {"2010-05-06 10:00:30", true, 1273140030u}, {"2010/5/6 10:0:30 extra 99", true, 1273140030u},
        {"2010-05-06", true, 1273104000u}, // fields without a number stay 0
        {"2010-02-30 00:00:00", true, 1267488000u}, // normalised as the C library does: 2010-03-02
        {"1970-01-01 00:00:00", true, 0u},          {"2106-02-07 06:28:15", true, 0xFFFFFFFFu},
        {"2106-02-07 06:28:16", false, 0u}, // past the record's 32 bits
        {"1969-12-31 23:59:59", false, 0u},         {"no digits", false, 0u},
        {"99999999999999999999-1-1", false, 0u},
    };
    for (const auto& c : cases) {
        // The 7 shows that a failed parse writes 0 and does not leave the caller's value.
        DWORD time = 7;
        EXPECT_EQ(c.m_Ok, CConfManage::ParseStartTime(c.m_Text, time)) << c.m_Text;
        EXPECT_EQ(c.m_Time, time) << c.m_Text;
    }
}

// A semicolon ends an entry and does not open a new one, so "a;b;" has two entries and ";" a
// single empty one. Empty entries in the middle are kept.
TEST(ConfManageParseTest, ControllerListSplit)
{
    using List = std::vector<CKwString>;
    EXPECT_EQ(List(), CConfManage::SplitServerList(""));
    EXPECT_EQ(List({"a", "b"}), CConfManage::SplitServerList("a;b"));
    EXPECT_EQ(List({"a", "b"}), CConfManage::SplitServerList("a;b;"));
    EXPECT_EQ(List({"a", "", "b"}), CConfManage::SplitServerList("a;;b"));
    EXPECT_EQ(List({""}), CConfManage::SplitServerList(";"));
}

TEST(ConfManageParseTest, ModuleDirectoryOfTheHost)
{
    CKwString folder;
    // A null module means the running executable. The folder is expected with a drive letter and a
    // closing backslash, so a file name can be appended directly.
    ASSERT_EQ(0, GetModuleDirectory(nullptr, folder));
    // An ASSERT, because the lines below index the second and third characters.
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(':', folder[1]);
    EXPECT_EQ('\\', folder[2]);
    EXPECT_EQ('\\', folder.back());
    EXPECT_EQ(CKwString::npos, folder.find('/'));
}

} // namespace
