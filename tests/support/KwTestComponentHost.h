#pragma once
// The test's end of a kwcomphost process (src/tools/kwcomphost): starting it for a component library and a
// session type, its lines as they come, its actions and their "DONE", and what its default renderers presented.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KwTestChild.h"

struct CKwTestRendered
{
    int m_kind; // 1 picture, 2 sound
    long long m_start; // the sample's time, 100 ns
    std::string m_sum; // of its bytes
    long long m_at; // the host's monotonic clock, ms
};

class CKwTestComponentHost
{
public:
    struct CStart
    {
        std::string m_Library; // file name in the build's programs folder
        std::string m_Session; // "0x200"
        int m_Component = 0;
        std::string m_Port;
        std::string m_Conf = "meeting";
        int m_User = 1;
        std::string m_Name = "guest";
        bool m_Presenter = false;
        unsigned m_Privilege = 0;
        std::string m_Home; // HOME and the cache folder's parent
    };

    bool Start(const CStart& aStart)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwcomphost"),
                                         "--library",
                                         KwTestBuildProgram(aStart.m_Library),
                                         "--session",
                                         aStart.m_Session,
                                         "--component",
                                         std::to_string(aStart.m_Component),
                                         "--controller",
                                         "127.0.0.1:" + aStart.m_Port,
                                         "--conf",
                                         aStart.m_Conf,
                                         "--user",
                                         std::to_string(aStart.m_User),
                                         "--name",
                                         aStart.m_Name,
                                         "--privilege",
                                         std::to_string(aStart.m_Privilege)};
        if (aStart.m_Presenter)
            args.push_back("--presenter");
        m_Process.SetEnv("HOME", aStart.m_Home);
        m_Process.SetEnv("KW_CACHE_DIR", aStart.m_Home + "/cache");
        return m_Process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT);
    }
    // Lines until one begins with aPrefix; false at the end of the output or a "FAILED" line.
    bool Until(const std::string& aPrefix)
    {
        std::string line;
        while (m_Process.ReadLine(line, 30000)) {
            Keep(line);
            if (line.rfind(aPrefix, 0) == 0)
                return true;
            if (line.rfind("FAILED", 0) == 0)
                return false;
        }
        return false;
    }
    // The action, and its "DONE".
    bool Act(const std::string& aAction)
    {
        m_Process.WriteLine(aAction);
        return Until("DONE " + aAction.substr(0, aAction.find(' ')));
    }
    // Waits 20 ms at a time while aDone is false; each wait is the host's answer, so a stalled host ends it.
    bool WaitFor(const std::function<bool()>& aDone, int aTries = 1500)
    {
        for (int i = 0; i < aTries && !aDone(); ++i)
            if (!Act("wait 20"))
                return false;
        return aDone();
    }
    bool Quit()
    {
        m_Process.WriteLine("quit");
        return Until("LEFT");
    }
    size_t Count(int aKind) const
    {
        return static_cast<size_t>(std::count_if(m_Rendered.begin(), m_Rendered.end(),
                                                 [&](const CKwTestRendered& r) { return r.m_kind == aKind; }));
    }

    CKwTestProcess m_Process;
    std::vector<std::string> m_Lines;
    std::vector<CKwTestRendered> m_Rendered;
    int m_Notices = 0;

private:
    void Keep(const std::string& aLine)
    {
        m_Lines.push_back(aLine);
        if (aLine.rfind("NOTIFY ", 0) == 0)
            ++m_Notices;
        if (aLine.rfind("RENDER ", 0) != 0)
            return;
        auto field = [&](const char* aName) {
            const size_t at = aLine.find(aName);
            if (at == std::string::npos)
                return std::string("0");
            const size_t from = at + std::strlen(aName);
            return aLine.substr(from, aLine.find(' ', from) - from);
        };
        m_Rendered.push_back(
            {std::stoi(field("kind=")), std::stoll(field("start=")), field("sum="), std::stoll(field("at="))});
    }
};

// How far (ms) the viewer's place in the file stood behind the owner's whenever the viewer presented a picture: the
// viewer's place is the owner's time stamp of the same picture, the owner's place its last picture by then. Sorted.
inline std::vector<long long> KwTestPicturesBehind(const std::vector<CKwTestRendered>& aOwner,
                                                   const std::vector<CKwTestRendered>& aViewer)
{
    std::vector<std::pair<std::string, long long>> start;
    std::vector<std::pair<long long, long long>> shown; // at, start
    for (const CKwTestRendered& r : aOwner) {
        if (r.m_kind != 1)
            continue;
        if (std::none_of(start.begin(), start.end(), [&](const auto& s) { return s.first == r.m_sum; }))
            start.emplace_back(r.m_sum, r.m_start);
        shown.emplace_back(r.m_at, r.m_start);
    }
    std::vector<long long> behind;
    for (const CKwTestRendered& r : aViewer) {
        if (r.m_kind != 1)
            continue;
        auto same = std::find_if(start.begin(), start.end(), [&](const auto& s) { return s.first == r.m_sum; });
        auto last = std::upper_bound(shown.begin(), shown.end(), std::make_pair(r.m_at, 0x7FFFFFFFFFFFFFFFLL));
        if (same == start.end() || last == shown.begin())
            continue;
        behind.push_back(((last - 1)->second - same->second) / 10000);
    }
    std::sort(behind.begin(), behind.end());
    return behind;
}
