#pragma once
// A meeting of three kwcomphost processes on the loopback conference server: the server started in a scratch folder
// of the test, each participant a host with a home of its own under it, all stopped and the folder removed after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"

class KwTestHostMeeting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwhost-meeting-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        m_server.SetEnv("HOME", m_folder);
        std::string said;
        m_port = KwTestStartConfServer(m_server, {}, &said);
        ASSERT_FALSE(m_port.empty()) << said;
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* host : {&m_a, &m_b, &m_c})
            if (host->m_Process.IsRunning())
                host->m_Process.Finish();
        m_server.Finish();
        KwTestRemoveTree(m_folder);
    }
    // The participant joined on the server and its component attached ("" when either failed): its node id. Its home
    // is "home<user>" in the test's folder.
    std::string Join(CKwTestComponentHost& aHost, CKwTestComponentHost::CStart aStart)
    {
        aStart.m_Port = m_port;
        aStart.m_Name = "user" + std::to_string(aStart.m_User);
        aStart.m_Home = Home(aStart.m_User);
        std::filesystem::create_directories(aStart.m_Home);
        if (!aHost.Start(aStart) || !aHost.Until("JOINED"))
            return std::string();
        const std::string node = aHost.m_Lines.back().substr(aHost.m_Lines.back().find('=') + 1);
        return aHost.Until("ATTACHED") ? node : std::string();
    }
    std::string Home(int aUser) const { return m_folder + "/home" + std::to_string(aUser); }

    std::string m_folder;
    std::string m_port;
    CKwTestProcess m_server;
    CKwTestComponentHost m_a;
    CKwTestComponentHost m_b;
    CKwTestComponentHost m_c;
};
