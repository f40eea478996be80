// A page whose body is a 2 MB JPEG, from the presenter's new page to the page drawn in the viewer's page view: two
// kwdspeer processes in one meeting on the loopback conference server (the kwconfserver program: this process's
// thread waits on the participants' output, so it cannot serve one itself). Beside it, the same bytes pushed to the
// server's shared-data store by one kwdspeer and pulled by another (--raw: the same session client with no document
// sharing on it) in a second meeting on the same server.
// The spans are taken by the processes themselves on the system's monotonic clock: the presenter's stamp as the
// page goes to its views against the viewer's after its first paint of the complete page; the push's stamps (the
// call to the server's confirm) plus the pull's (the call to the bytes).
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kBodyBytes = 2000000;

// A page-sized photograph-like picture (gradients, squares, grain) as a JPEG of about kBodyBytes: the grain's
// strength is searched for.
std::string MakeJpeg()
{
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    tjhandle handle = tjInitCompress();
    std::string best;
    int lo = 0;
    int hi = 128;
    for (int step = 0; step < 8 && handle != nullptr; ++step) {
        const int grain = (lo + hi) / 2;
        uint32_t seed = 7;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = grain > 0 ? int(seed >> 16) % (2 * grain + 1) - grain : 0;
                unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
                const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, ((x / 60 + y / 60) % 2) ? 200 : 60};
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(std::clamp(base[c] + noise, 0, 255));
            }
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_444, 92, 0) != 0)
            break;
        const std::string jpeg(reinterpret_cast<const char*>(out), size);
        tjFree(out);
        if (best.empty() || std::llabs((long long)jpeg.size() - (long long)kBodyBytes) <
                                std::llabs((long long)best.size() - (long long)kBodyBytes))
            best = jpeg;
        (jpeg.size() < kBodyBytes ? lo : hi) = grain;
    }
    if (handle != nullptr)
        tjDestroy(handle);
    return best;
}

std::string Fnv1a(const std::string& aBytes)
{
    uint64_t h = 14695981039346656037u;
    for (unsigned char c : aBytes)
        h = (h ^ c) * 1099511628211u;
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The value of "name=" in a line; "" without one.
std::string Field(const std::string& aLine, const std::string& aName)
{
    const size_t at = aLine.find(" " + aName + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + aName.size() + 2;
    return aLine.substr(from, aLine.find(' ', from) - from);
}

long long Nanos(const std::string& aLine, const std::string& aName)
{
    return std::atoll(Field(aLine, aName).c_str());
}

struct CPeerProcess
{
    CKwTestProcess m_Process;

    bool Start(int aPort, const std::string& aConf, int aUser, bool aPresenter, bool aRaw, const std::string& aHome)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwdspeer"),
                                         "--controller",
                                         "127.0.0.1:" + std::to_string(aPort),
                                         "--conf",
                                         aConf,
                                         "--user",
                                         std::to_string(aUser),
                                         "--name",
                                         "p" + std::to_string(aUser)};
        if (aPresenter)
            args.push_back("--presenter");
        if (aRaw)
            args.push_back("--raw");
        m_Process.SetEnv("HOME", aHome);
        return m_Process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT) && Until("READY") != "";
    }
    // The first line beginning with aPrefix; "" at the end of the output, a time-out or a "FAILED" line.
    std::string Until(const std::string& aPrefix)
    {
        std::string line;
        while (m_Process.ReadLine(line, 60000)) {
            if (line.rfind(aPrefix, 0) == 0)
                return line;
            if (line.rfind("FAILED", 0) == 0)
                return std::string();
        }
        return std::string();
    }
};

// The server, the four participants and the picture, made once for the run.
struct CSet
{
    CKwTestProcess m_Server;
    std::string m_Dir;
    std::string m_Jpeg;
    std::string m_Sum;
    size_t m_nBytes = 0;
    CPeerProcess m_Presenter, m_Viewer, m_Pusher, m_Puller;
    bool m_bOk = false;
    bool m_bDocument = false;

    CSet()
    {
        m_Dir = KwTestMakeTempDir("kwds-transfer-");
        m_Server.SetEnv("HOME", m_Dir);
        if (!m_Server.Start({KwTestBuildProgram("kwconfserver")},
                            CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT))
            return;
        const std::string listening = m_Server.ReadLine();
        if (listening.rfind("PORT ", 0) != 0)
            return;
        const int port = std::atoi(listening.c_str() + 5);
        const std::string jpeg = MakeJpeg();
        m_nBytes = jpeg.size();
        m_Sum = Fnv1a(jpeg);
        m_Jpeg = m_Dir + "/page.jpg";
        std::ofstream(m_Jpeg, std::ios::binary).write(jpeg.data(), std::streamsize(jpeg.size()));
        m_bOk = !jpeg.empty() && m_Presenter.Start(port, "pages", 1, true, false, m_Dir) &&
                m_Viewer.Start(port, "pages", 2, false, false, m_Dir) &&
                m_Pusher.Start(port, "blocks", 3, true, true, m_Dir) &&
                m_Puller.Start(port, "blocks", 4, false, true, m_Dir);
    }
    ~CSet()
    {
        for (CPeerProcess* p : {&m_Presenter, &m_Viewer, &m_Pusher, &m_Puller})
            if (p->m_Process.IsRunning()) {
                p->m_Process.WriteLine("quit");
                p->m_Process.Finish(10000);
            }
        m_Server.Finish(10000);
        KwTestRemoveTree(m_Dir);
    }
};

CSet& Set()
{
    static CSet set;
    return set;
}

// One page: seconds from the presenter's new page to the viewer's drawn page; 0 when it failed. The first makes
// the document, the others add a page to it and turn to that page (the viewer follows the presenter's pages).
double OnePage(CSet& aSet, const std::string& aVerb)
{
    aSet.m_Presenter.m_Process.WriteLine(aVerb + " " + aSet.m_Jpeg);
    const std::string shared = aSet.m_Presenter.Until("SHARED ");
    if (shared.empty() || aSet.m_Presenter.Until("DONE " + aVerb).empty())
        return 0;
    const std::string drawn =
        aSet.m_Viewer.Until("DRAWN doc=" + Field(shared, "doc") + " page=" + Field(shared, "page") + " ");
    if (drawn.empty())
        return 0;
    return double(Nanos(drawn, "t") - Nanos(shared, "t")) / 1e9;
}

// The same bytes pushed, then pulled: the sum of both spans; 0 when it failed or the bytes differ.
double OneBlock(CSet& aSet, double* aPush)
{
    aSet.m_Pusher.m_Process.WriteLine("push " + aSet.m_Jpeg);
    if (aSet.m_Pusher.Until("DONE push").empty())
        return 0;
    const std::string pushed = aSet.m_Pusher.Until("PUSHED ");
    if (pushed.empty() || Field(pushed, "result") != "0")
        return 0;
    aSet.m_Puller.m_Process.WriteLine("pull " + Field(pushed, "file") + " " + Field(pushed, "block"));
    const std::string pulled = aSet.m_Puller.Until("PULLED ");
    if (pulled.empty() || Field(pulled, "length") != std::to_string(aSet.m_nBytes) ||
        Field(pulled, "sum") != aSet.m_Sum)
        return 0;
    *aPush = double(Nanos(pushed, "t1") - Nanos(pushed, "t0")) / 1e9;
    return *aPush + double(Nanos(pulled, "t1") - Nanos(pulled, "t0")) / 1e9;
}

void BM_PageJpeg2MBToViewerDrawn(benchmark::State& aState)
{
    CSet& set = Set();
    if (!set.m_bOk) {
        aState.SkipWithError("the participants did not start");
        return;
    }
    // The document, with its first page: not measured.
    if (!set.m_bDocument && OnePage(set, "picture") <= 0) {
        aState.SkipWithError("the first page was not drawn");
        return;
    }
    set.m_bDocument = true;
    for (auto _ : aState) {
        const double seconds = OnePage(set, "addpicture");
        if (seconds <= 0) {
            aState.SkipWithError("the page was not drawn");
            return;
        }
        aState.SetIterationTime(seconds);
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(set.m_nBytes));
}

void BM_ShareDataPushPull2MB(benchmark::State& aState)
{
    CSet& set = Set();
    if (!set.m_bOk) {
        aState.SkipWithError("the participants did not start");
        return;
    }
    double push = 0;
    double pushes = 0;
    for (auto _ : aState) {
        const double seconds = OneBlock(set, &push);
        if (seconds <= 0) {
            aState.SkipWithError("the block did not come back whole");
            return;
        }
        pushes += push;
        aState.SetIterationTime(seconds);
    }
    aState.counters["push_ms"] = aState.iterations() > 0 ? pushes * 1e3 / double(aState.iterations()) : 0;
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(set.m_nBytes));
}

} // namespace

BENCHMARK(BM_PageJpeg2MBToViewerDrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ShareDataPushPull2MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

BENCHMARK_MAIN();
