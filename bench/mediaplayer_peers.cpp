// Two players in two processes on the loopback conference server (the component host of the tests): the owner
// plays 30 s of an ffmpeg clip and the viewer follows. Reported: how far the viewer's place in the file stood
// behind the owner's whenever it presented a picture (median, 95th percentile, most, in ms), beside the viewer's
// start-up wait (the owner's first picture to the viewer's first). One iteration of about 35 s of real time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"

namespace {

void BM_TwoProcessPlay(benchmark::State& state)
{
    const std::string folder = KwTestMakeTempDir("kwmp-bench-");
    const std::string clip = folder + "/clip.flv";
    if (KwTestRunCommand({"ffmpeg",
                          "-v",
                          "error",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc=size=320x240:rate=25",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=44100",
                          "-t",
                          "31",
                          "-c:v",
                          "flv1",
                          "-g",
                          "25",
                          "-c:a",
                          "aac",
                          clip})
            .status != 0) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    for (auto _ : state) {
        CKwTestProcess server;
        server.SetEnv("HOME", folder);
        server.Start({KwTestBuildProgram("kwconfserver")}, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT);
        const std::string port = server.ReadLine().substr(5);
        CKwTestComponentHost owner, viewer;
        for (int user : {1, 2}) {
            CKwTestComponentHost::CStart start;
            start.m_Library = "libkwmp.so";
            start.m_Session = "0x200";
            start.m_Component = 9;
            start.m_Port = port;
            start.m_User = user;
            start.m_Presenter = user == 1;
            start.m_Privilege = user == 1 ? 1 : 0;
            start.m_Home = folder + "/user" + std::to_string(user);
            std::filesystem::create_directories(start.m_Home);
            CKwTestComponentHost& end = user == 1 ? owner : viewer;
            if (!end.Start(start) || !end.Until("ATTACHED")) {
                state.SkipWithError("no host");
                return;
            }
        }
        owner.Act("wait 200");
        owner.Act("pick " + clip);
        owner.Act("click 6409");
        // 30 s of pictures at 25 a second on the viewer's side; the owner's lines are read meanwhile, as a full pipe
        // would hold its host up.
        viewer.WaitFor([&] { return owner.Act("wait 0") && viewer.Count(1) >= 750; }, 2500);
        owner.Act("wait 10");
        const std::vector<long long> behind = KwTestPicturesBehind(owner.m_Rendered, viewer.m_Rendered);
        if (behind.empty()) {
            state.SkipWithError("the viewer presented nothing of the owner's");
            return;
        }
        state.counters["behind_median_ms"] = static_cast<double>(behind[behind.size() / 2]);
        state.counters["behind_p95_ms"] = static_cast<double>(behind[behind.size() * 95 / 100]);
        state.counters["behind_max_ms"] = static_cast<double>(behind.back());
        state.counters["pictures"] = static_cast<double>(behind.size());
        long long firstOwner = 0;
        long long firstViewer = 0;
        for (const CKwTestRendered& r : owner.m_Rendered)
            if (r.m_kind == 1 && firstOwner == 0)
                firstOwner = r.m_at;
        for (const CKwTestRendered& r : viewer.m_Rendered)
            if (r.m_kind == 1 && firstViewer == 0)
                firstViewer = r.m_at;
        state.counters["start_wait_ms"] = static_cast<double>(firstViewer - firstOwner);
        owner.Quit();
        viewer.Quit();
        server.Finish();
    }
    KwTestRemoveTree(folder);
}
BENCHMARK(BM_TwoProcessPlay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
