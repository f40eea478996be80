#pragma once
// The recording HTTP server (KwTestRecordingServer.py beside this header) as a child of the test: it binds 127.0.0.1
// on a port of the system's choice, keeps every request's exact bytes in the test's folder and answers from a
// script the test writes (its format is in the script's own text). Needs python3 (required under CI).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

class CKwTestRecordingServer
{
public:
    // One request as it came: the bytes, and the pieces read from them.
    struct Request
    {
        std::string raw;
        std::string method, target, version;
        std::vector<std::pair<std::string, std::string>> headers; // in order, values without surrounding blanks
        std::string body; // as sent (a chunked body still in chunks)

        // The first header of that name (any case), "" when none.
        std::string Header(const std::string& aName) const
        {
            for (const auto& header : headers) {
                if (Lower(header.first) == Lower(aName))
                    return header.second;
            }
            return std::string();
        }
    };

    CKwTestRecordingServer() = default;
    CKwTestRecordingServer(const CKwTestRecordingServer&) = delete;
    CKwTestRecordingServer& operator=(const CKwTestRecordingServer&) = delete;
    ~CKwTestRecordingServer() { Stop(); }

    // Starts the server with its files in aFolder (a test's own folder) and the script aScript (JSON); the port,
    // or 0 (with a failure) when it did not start.
    unsigned short Start(const std::string& aFolder, const std::string& aScript = "{}")
    {
        if (!KwTestIsScratchFolder(aFolder)) {
            ADD_FAILURE() << "refused to start the recording server in \"" << aFolder << "\"";
            return 0;
        }
        m_strFolder = aFolder;
        SetScript(aScript);
        if (!m_Process.Start({"python3", ScriptPath(), Log(), aFolder + "/script.json"}, CKwTestProcess::PIPE_OUTPUT,
                             aFolder + "/server.err")) {
            ADD_FAILURE() << "python3 did not start";
            return 0;
        }
        std::string line = m_Process.ReadLine();
        if (line.rfind("port ", 0) != 0) {
            ADD_FAILURE() << "the recording server did not listen: " << KwTestReadFile(aFolder + "/server.err");
            return 0;
        }
        m_wPort = (unsigned short)std::stoi(line.substr(5));
        return m_wPort;
    }
    void Stop()
    {
        if (m_wPort)
            m_Process.Stop(1000);
        m_wPort = 0;
    }
    unsigned short Port() const { return m_wPort; }
    std::string Url(const std::string& aPath = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_wPort) + aPath;
    }

    // Replaces the script; the next request reads it.
    void SetScript(const std::string& aScript)
    {
        std::ofstream(m_strFolder + "/script.json.tmp", std::ios::binary) << aScript;
        std::rename((m_strFolder + "/script.json.tmp").c_str(), (m_strFolder + "/script.json").c_str());
    }

    // The requests recorded so far, in order of arrival.
    std::vector<Request> Requests() const
    {
        std::vector<Request> out;
        for (int n = 1;; ++n) {
            std::ifstream in(Log() + "." + std::to_string(n) + ".raw", std::ios::binary);
            if (!in)
                return out;
            std::stringstream bytes;
            bytes << in.rdbuf();
            out.push_back(Parse(bytes.str()));
        }
    }
    size_t Count() const { return Requests().size(); }

    // Waits while the server keeps taking requests until it has aCount of them.
    bool WaitForRequests(size_t aCount, int aStallMs = 30000) const
    {
        return KwTestWaitWhileProgressing([&] { return Count() >= aCount; }, [&] { return (long long)Count(); },
                                          aStallMs);
    }

    static Request Parse(const std::string& aRaw)
    {
        Request request;
        request.raw = aRaw;
        size_t end = aRaw.find("\r\n\r\n");
        std::string head = aRaw.substr(0, end);
        request.body = end == std::string::npos ? std::string() : aRaw.substr(end + 4);
        size_t pos = head.find("\r\n");
        std::string first = head.substr(0, pos);
        size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
        request.method = first.substr(0, sp1);
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        request.version = first.substr(sp2 + 1);
        while (pos != std::string::npos) {
            size_t next = head.find("\r\n", pos + 2);
            std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
            size_t colon = line.find(':');
            std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            request.headers.emplace_back(line.substr(0, colon), value);
            pos = next;
        }
        return request;
    }

private:
    static std::string Lower(std::string aText)
    {
        for (char& c : aText)
            c = (char)std::tolower((unsigned char)c);
        return aText;
    }
    // Beside this header. A relative __FILE__ is relative to the build folder, the parent of the programs' folder.
    static std::string ScriptPath()
    {
        std::string here = __FILE__;
        here = here.substr(0, here.find_last_of('/') + 1) + "KwTestRecordingServer.py";
        if (here[0] == '/')
            return here;
        return KwTestBuildProgram("../" + here);
    }
    std::string Log() const { return m_strFolder + "/requests.jsonl"; }

    CKwTestProcess m_Process;
    std::string m_strFolder;
    unsigned short m_wPort = 0;
};
