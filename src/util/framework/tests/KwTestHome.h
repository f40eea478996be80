#pragma once
// Test fixture helper: a private home folder with its own settings file, the log re-created from it, and the
// current log file read back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "KwLog.h"
#include "KwLogForTesting.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

class CKwTestHome
{
public:
    // aSettings is the text of conf/vtorel.ini; "@DIR@" stands for the home folder (a native path).
    explicit CKwTestHome(const std::string& aSettings = "[LOG]\nLOG_DIR=@DIR@/logs\n")
    {
        char szTemplate[] = "/tmp/kwfwtestXXXXXX";
        m_Dir = ::mkdtemp(szTemplate);
        std::filesystem::create_directories(m_Dir + "/conf");
        WriteSettings(aSettings);
        m_OldDir = std::filesystem::current_path().string();
        std::filesystem::current_path(m_Dir);
    }
    ~CKwTestHome()
    {
        std::error_code ec;
        std::filesystem::current_path(m_OldDir, ec);
        std::filesystem::remove_all(m_Dir, ec);
    }

    void WriteSettings(const std::string& aSettings)
    {
        std::string text = aSettings;
        for (size_t pos; (pos = text.find("@DIR@")) != std::string::npos;)
            text.replace(pos, 5, m_Dir);
        std::ofstream(m_Dir + "/conf/vtorel.ini", std::ios::binary) << text;
    }

    // Makes the log read this home's settings.
    CKwLog* RestartLog()
    {
        CKwLog::Destroy();
        return CKwLog::Instance();
    }

    // Log files are written by the log's writer thread: what it was handed is waited for first.
    static std::string ReadNative(const std::string& aNativePath)
    {
        ::KwLogWaitWrittenForTest();
        return KwTestReadFile(aNativePath);
    }
    static std::string CurrentLogText()
    {
        return ReadNative(::KwPlatformToNativePath(CKwLog::Instance()->GetFileName()));
    }

    const std::string& Dir() const { return m_Dir; }

private:
    std::string m_Dir;
    std::string m_OldDir;
};
