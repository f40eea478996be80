// A 100 MB file from nginx on the loopback, read in 1,024-byte calls through the WinINet stand-in, beside libcurl's
// easy interface handing the same bytes on in 1,024-byte pieces (the stand-in's own transport, without its calls).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KwInet.h"
#include "KwTestDaemons.h"
#include "KwTestTempDir.h"

namespace {

// 104,857,600 bytes, a whole number of 1 MiB blocks. The constructor writes the file block by
// block, so a size that is not a multiple would give a longer file and fail each download's exact
// size check.
constexpr size_t kFileBytes = 100u << 20;
constexpr DWORD kRead = 1024;

// One nginx serving one 100 MB file for the whole run.
struct CServer
{
    std::string folder;
    kwtestdaemon::CKwHttpDaemon nginx;
    bool ok = false;

    CServer()
    {
        folder = KwTestMakeTempDir("kwinetbench-");
        ::mkdir((folder + "/files").c_str(), 0755);
        {
            // The inner scope closes the stream, and so flushes the file, before nginx is started
            // on the folder.
            std::ofstream out(folder + "/files/big.bin", std::ios::binary);
            std::string block(1u << 20, '\0');
            // The shift term moves the pattern on by one every 512 bytes, so the 256-byte cycle of
            // the product does not simply repeat: byte 0 is 0, and byte 512 is 0 + 1 = 1.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = (char)(i * 131 + (i >> 9));
            for (size_t n = 0; n < kFileBytes; n += block.size())
                out.write(block.data(), (std::streamsize)block.size());
        }
        ok = kwtestdaemon::StartNginx(nginx, folder, false);
    }
    // nginx stops before its folder is removed, so it is not left running on a deleted tree.
    ~CServer()
    {
        nginx.Stop();
        KwTestRemoveTree(folder);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/files/big.bin"; }
};

CServer& Server()
{
    // Built on the first call, which each benchmark makes before its loop, so neither writing the
    // file nor starting nginx is timed. Later benchmarks share the instance; after a failed start
    // ok stays false and they are all skipped.
    static CServer s_server;
    return s_server;
}

// One download through the stand-in; the bytes read.
size_t KwInetDownload(CServer& aServer)
{
    char buf[kRead];
    {
        HINTERNET hOpen = InternetOpenA("vantorelAgent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET hConnect =
            InternetConnectA(hOpen, "127.0.0.1", aServer.nginx.Port(), "", "", INTERNET_SERVICE_HTTP, 0, 1);
        // The flags ask for a fresh fetch that is not stored, so that each iteration moves the
        // bytes over the loopback again.
        HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/files/big.bin", "HTTP/1.1", "", nullptr,
                                              INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1);
        // Stays 0 when the request cannot be sent, which the callers then report as a short
        // download.
        size_t total = 0;
        if (HttpSendRequestA(hRequest, "", 0, nullptr, 0)) {
            DWORD dwRead = 0;
            // A successful read of 0 bytes marks the end of the file and a false return marks a
            // failure. Both end the loop, so only the total tells them apart.
            while (InternetReadFile(hRequest, buf, kRead, &dwRead) && dwRead) {
                total += dwRead;
                benchmark::DoNotOptimize(buf);
            }
        }
        InternetCloseHandle(hRequest);
        InternetCloseHandle(hConnect);
        InternetCloseHandle(hOpen);
        return total;
    }
}

void BM_KwInetRead1K(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    for (auto _ : aState) {
        if (KwInetDownload(server) != kFileBytes) {
            aState.SkipWithError("short download");
            return;
        }
    }
    aState.SetBytesProcessed((int64_t)aState.iterations() * (int64_t)kFileBytes);
}
// Wall time counts here because much of a download is spent waiting on the socket, which CPU time
// would leave out.
BENCHMARK(BM_KwInetRead1K)->Unit(benchmark::kMillisecond)->Iterations(16)->UseRealTime();

// libcurl's write callback. It cuts whatever libcurl delivers into pieces of at most 1,024 bytes:
// 2,500 bytes become 1,024, 1,024 and 452. A short last piece is not joined with the next
// delivery.
size_t TakeInKilobytes(char* aData, size_t aSize, size_t aCount, void* aTotal)
{
    static char s_buf[kRead];
    size_t n = aSize * aCount;
    for (size_t off = 0; off < n; off += kRead) {
        size_t piece = n - off < kRead ? n - off : kRead;
        std::memcpy(s_buf, aData + off, piece);
        benchmark::DoNotOptimize(s_buf);
    }
    *static_cast<size_t*>(aTotal) += n;
    // Must equal the bytes delivered; libcurl takes any other count as a write error and aborts
    // the transfer.
    return n;
}

// Each download has its own easy handle, so no connection is kept from the one before, just as
// KwInetDownload opens its handles anew each time.
size_t CurlDownload(CServer& aServer)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string url = aServer.Url();
    CURL* e = curl_easy_init();
    size_t total = 0;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TakeInKilobytes);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &total);
    curl_easy_perform(e);
    curl_easy_cleanup(e);
    return total;
}

void BM_CurlEasy1K(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    for (auto _ : aState) {
        if (CurlDownload(server) != kFileBytes) {
            aState.SkipWithError("short download");
            return;
        }
    }
    aState.SetBytesProcessed((int64_t)aState.iterations() * (int64_t)kFileBytes);
}
BENCHMARK(BM_CurlEasy1K)->Unit(benchmark::kMillisecond)->Iterations(16)->UseRealTime();

// The two in turn, each iteration one download of each, so both meet the same load on a shared machine:
// "ratio" is libcurl's time over the stand-in's (goal at least 0.9), the medians of the iterations.
void BM_InterleavedRatio(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    std::vector<double> kwinet, curl;
    for (auto _ : aState) {
        auto t0 = std::chrono::steady_clock::now();
        size_t a = KwInetDownload(server);
        // One reading ends the first download and starts the second, so no time between them goes
        // uncounted.
        auto t1 = std::chrono::steady_clock::now();
        size_t b = CurlDownload(server);
        auto t2 = std::chrono::steady_clock::now();
        if (a != kFileBytes || b != kFileBytes) {
            aState.SkipWithError("short download");
            return;
        }
        kwinet.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        curl.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes its vector by value, so sorting leaves the recorded order alone. The 21 fixed
    // iterations put the middle at index 10; an even count would give the upper of the two middle
    // values. The vector must not be empty.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    aState.counters["kwinet_ms"] = median(kwinet);
    aState.counters["curl_ms"] = median(curl);
    aState.counters["ratio"] = median(curl) / median(kwinet);
}
BENCHMARK(BM_InterleavedRatio)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
