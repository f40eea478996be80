// kwpeer as the victim of a hostile client (kwpeer_hostile.py beside this file): random bytes, idle and half-closed
// connections, fast connect/close, a 100 MB burst, datagrams of 0 and 65,507 bytes and a flood of one-datagram
// sources. After each step a fresh client is served, and memory and descriptors stay within the script's bounds.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "KwTestFolders.h"
#include "KwTestChild.h"
#include "KwTestTool.h"

TEST(CKwPeerHostileTest, KeepsServingFreshClientsWithinBoundedMemoryAndDescriptors)
{
    KW_TEST_REQUIRE_TOOL("python3");
    CKwTestProcess script;
    ASSERT_TRUE(script.Start({"python3", KwTestSourceDir() + "/kwpeer_hostile.py", KwTestBuildProgram("kwpeer")},
                             CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    const std::string out = script.ReadAll(55000);
    ASSERT_TRUE(script.Wait(5000));
    std::cout << out; // the figures of each step
    EXPECT_NE(std::string::npos, out.find("RESULT ok")) << out;
    EXPECT_EQ(0, script.ExitCode());
}
