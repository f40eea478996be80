#pragma once
// Drives one shared-data test program (sdprobe, sdpeer) for the end-to-end tests and the benchmark: commands to its
// standard input, event lines from its standard output, its cache in a folder of the caller's.
#include <string>
#include <vector>

#include "KwTestChild.h"

class CSDTestNode
{
public:
    bool Start(const std::vector<std::string>& aArgv, const std::string& aCacheDrive)
    {
        m_process.SetEnv("KW_CACHE_DRIVES", aCacheDrive);
        return m_process.Start(aArgv, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT);
    }
    void Say(const std::string& aLine) { m_process.WriteLine(aLine); }
    // The first line not taken yet that begins with aPrefix, waiting for it; "" when none came in aMs. Lines of
    // other prefixes stay for later waits, so events that race each other can be awaited in any order.
    std::string WaitFor(const std::string& aPrefix, int aMs = 15000)
    {
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (!m_taken[i] && m_lines[i].rfind(aPrefix, 0) == 0) {
                m_taken[i] = true;
                return m_lines[i];
            }
        }
        std::string line;
        while (m_process.ReadLine(line, aMs)) {
            m_lines.push_back(line);
            m_taken.push_back(line.rfind(aPrefix, 0) == 0);
            if (m_taken.back())
                return line;
        }
        return std::string();
    }
    // Whether some line seen so far begins with aPrefix.
    bool Saw(const std::string& aPrefix) const
    {
        for (const std::string& line : m_lines)
            if (line.rfind(aPrefix, 0) == 0)
                return true;
        return false;
    }
    // Reads what comes within aMs.
    void Drain(int aMs)
    {
        std::string line;
        while (m_process.ReadLine(line, aMs)) {
            m_lines.push_back(line);
            m_taken.push_back(false);
        }
    }
    const std::vector<std::string>& Lines() const { return m_lines; }
    void Kill() { m_process.Kill(); }
    void Quit()
    {
        if (m_process.IsRunning()) {
            Say("quit");
            m_process.Finish(5000);
        }
    }

private:
    CKwTestProcess m_process;
    std::vector<std::string> m_lines;
    std::vector<bool> m_taken;
};
