#pragma once
// The test's end of a kwcomphost process (src/tools/kwcomphost): starting it for a component library and a
// session type, its lines as they come, its actions and their "DONE", and what its default renderers presented.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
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
        std::string m_Out; // a WAVE file the host's speaker writes (empty: none)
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
        if (!aStart.m_Out.empty()) {
            args.push_back("--out");
            args.push_back(aStart.m_Out);
        }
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

// How far (ms) the viewer's place in the file stood behind the owner's whenever the viewer presented a picture.
// The owner's pictures fall into runs, one from each start or seek (a picture's time goes back there): within a run
// the difference of two pictures' times is the difference of their places. The viewer's picture is the owner's
// showing of it by then (else its first one); the owner's place is its last picture by then. When the owner has
// already moved on to a later run, the viewer stands behind by the time since the owner left its run; when the
// viewer shows a later run than the owner, it stands ahead (negative) by the time until the owner gets there. A
// picture the owner never presented (dropped late) is left out. Sorted.
inline std::vector<long long> KwTestPicturesBehind(const std::vector<CKwTestRendered>& aOwner,
                                                   const std::vector<CKwTestRendered>& aViewer)
{
    struct CShown
    {
        long long m_at;
        long long m_start;
        size_t m_run;
    };
    std::vector<CShown> shown;
    std::vector<long long> runAt; // the owner's first picture of each run
    std::map<std::string, std::vector<size_t>> bySum; // into shown, in order
    for (const CKwTestRendered& r : aOwner) {
        if (r.m_kind != 1)
            continue;
        if (shown.empty() || r.m_start < shown.back().m_start)
            runAt.push_back(r.m_at);
        bySum[r.m_sum].push_back(shown.size());
        shown.push_back({r.m_at, r.m_start, runAt.size() - 1});
    }
    std::vector<long long> behind;
    for (const CKwTestRendered& r : aViewer) {
        if (r.m_kind != 1)
            continue;
        const auto same = bySum.find(r.m_sum);
        const auto last = std::upper_bound(shown.begin(), shown.end(), r.m_at,
                                           [](long long aAt, const CShown& aShown) { return aAt < aShown.m_at; });
        if (same == bySum.end() || last == shown.begin())
            continue;
        size_t at = same->second.front();
        for (size_t i : same->second)
            if (shown[i].m_at <= r.m_at)
                at = i;
        const CShown& picture = shown[at];
        const CShown& owner = *(last - 1);
        if (picture.m_run == owner.m_run)
            behind.push_back((owner.m_start - picture.m_start) / 10000);
        else if (picture.m_run < owner.m_run)
            behind.push_back(r.m_at - runAt[picture.m_run + 1]);
        else
            behind.push_back(r.m_at - runAt[picture.m_run]);
    }
    std::sort(behind.begin(), behind.end());
    return behind;
}
