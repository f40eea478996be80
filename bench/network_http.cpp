// HTTP speed, each case beside its reference in the same run:
//   BM_WrkServerChannel  requests/s that wrk -t2 -c50 gets from the server channel (network thread, one core);
//   BM_WrkNginx          the same wrk run against nginx (one process, no master) serving the same 5-byte body,
//                        with its access log and without it (the server channel writes no line per request);
//   BM_HeadParser        recorded heads (nginx and squid responses, curl and wrk requests) through the head
//                        parser, bytes/s;
//   BM_LineScan          the same bytes cut into lines with memchr only: the floor any head parser stands on.
// Run from the build folder: bin/network_http. The temporary folder of the peers is removed at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "http/KwHttpHead.h"
#include "http/KwHttpHeadParser.h"
#include "KwHttpPeers.h"
#include "KwMessageBlock.h"
#include "KwTestTempDir.h"

using namespace kwhttptest;

namespace {

const char* const kRecordedResponses[] = {
    "HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Thu, 17 Dec 2026 02:04:05 GMT\r\nContent-Type: text/plain\r\n"
    "Content-Length: 5\r\nConnection: keep-alive\r\n\r\nhello",
    "HTTP/1.1 407 Proxy Authentication Required\r\nServer: squid/5.7\r\nMime-Version: 1.0\r\nDate: Thu, 17 Dec 2026 "
    "02:04:05 GMT\r\nContent-Type: text/html;charset=utf-8\r\nContent-Length: 0\r\nX-Squid-Error: "
    "ERR_CACHE_ACCESS_DENIED 0\r\nVary: Accept-Language\r\nContent-Language: en\r\nProxy-Authenticate: Basic "
    "realm=\"kwbasic\"\r\nX-Cache: MISS from kwtest\r\nX-Cache-Lookup: NONE from kwtest:3128\r\nVia: 1.1 kwtest "
    "(squid/5.7)\r\nConnection: keep-alive\r\n\r\n",
};
const char* const kRecordedRequests[] = {
    "GET /hello?x=1 HTTP/1.1\r\nHost: 127.0.0.1:40123\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n",
    "GET / HTTP/1.1\r\nHost: 127.0.0.1:40123\r\n\r\n",
};

class COwner : public IKwHttpParserOwner
{
public:
    void OnParseComplete() override { ++m_nComplete; }
    long m_nComplete = 0;
};

template <class HeadType>
void ParseOne(HeadType& aHead, CKwHttpParserT<HeadType>& aParser, const std::string& aText)
{
    aHead.Clear();
    aParser.Reset();
    CKwMessageBlock mb((DWORD)aText.size(), aText.data(), CKwMessageBlock::DONT_DELETE, (DWORD)aText.size());
    benchmark::DoNotOptimize(aParser.ParseHead(mb));
    aParser.HandleContent(mb);
}

void BM_HeadParser(benchmark::State& aState)
{
    CKwThreadManager::Instance();
    COwner owner;
    CKwHttpResponseHead response;
    CKwHttpRequestHead request;
    CKwHttpParserT<CKwHttpResponseHead> responseParser(&response, &owner, 0x100000);
    CKwHttpParserT<CKwHttpRequestHead> requestParser(&request, &owner, 0x100000);
    std::vector<std::string> responses(std::begin(kRecordedResponses), std::end(kRecordedResponses));
    std::vector<std::string> requests(std::begin(kRecordedRequests), std::end(kRecordedRequests));
    size_t nBytes = 0;
    for (auto _ : aState) {
        for (const std::string& text : responses) {
            ParseOne(response, responseParser, text);
            nBytes += text.size();
        }
        for (const std::string& text : requests) {
            ParseOne(request, requestParser, text);
            nBytes += text.size();
        }
    }
    if (owner.m_nComplete != (long)aState.iterations() * 4)
        aState.SkipWithError("a recorded head did not parse");
    aState.SetBytesProcessed((int64_t)nBytes);
    aState.counters["heads_per_s"] = benchmark::Counter((double)aState.iterations() * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadParser);

void BM_LineScan(benchmark::State& aState)
{
    std::vector<std::string> texts(std::begin(kRecordedResponses), std::end(kRecordedResponses));
    texts.insert(texts.end(), std::begin(kRecordedRequests), std::end(kRecordedRequests));
    size_t nBytes = 0;
    size_t nLines = 0;
    for (auto _ : aState) {
        for (const std::string& text : texts) {
            const char* p = text.data();
            const char* pEnd = p + text.size();
            while (const char* pLf = static_cast<const char*>(memchr(p, '\n', pEnd - p))) {
                ++nLines;
                p = pLf + 1;
            }
            nBytes += text.size();
        }
        benchmark::DoNotOptimize(nLines);
    }
    aState.SetBytesProcessed((int64_t)nBytes);
    aState.counters["heads_per_s"] = benchmark::Counter((double)aState.iterations() * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineScan);

// One wrk run against a port; requests/s, or 0 with the reason set.
double RunWrk(benchmark::State& aState, WORD aPort, const std::string& aFolder, const char* aPath)
{
    std::string strWrk = KwTestFindProgram("wrk");
    if (strWrk.empty()) {
        aState.SkipWithError("wrk is not installed");
        return 0;
    }
    CKwTestProcess wrk;
    std::string strOut = aFolder + "/wrk.out";
    ::unlink(strOut.c_str());
    wrk.Start({strWrk, "-t2", "-c50", "-d5s", "http://127.0.0.1:" + std::to_string(aPort) + aPath}, 0, strOut);
    if (!wrk.Wait(60000)) {
        aState.SkipWithError("wrk did not end");
        return 0;
    }
    std::string strText = ReadWholeFile(strOut);
    std::smatch m;
    if (!std::regex_search(strText, m, std::regex("Requests/sec:\\s+([0-9.]+)")) ||
        strText.find("Non-2xx") != std::string::npos || strText.find("Socket errors") != std::string::npos) {
        aState.SkipWithError(("wrk failed: " + strText).c_str());
        return 0;
    }
    return std::stod(m[1].str());
}

struct CFolder
{
    CFolder() : m_strPath(KwTestMakeTempDir("kwhttpbench")) { ::chmod(m_strPath.c_str(), 0755); }
    ~CFolder() { KwTestRemoveTree(m_strPath); }
    std::string m_strPath;
};

void BM_WrkServerChannel(benchmark::State& aState)
{
    CFolder folder;
    CKwThreadManager::Instance();
    std::unique_ptr<CKwHttpTestServer> pServer;
    WORD wPort = 0;
    OnNetworkVoid([&] {
        pServer = std::make_unique<CKwHttpTestServer>(AnswerHello);
        wPort = pServer->Start();
    });
    for (auto _ : aState) {
        double dRate = wPort ? RunWrk(aState, wPort, folder.m_strPath, "/") : 0;
        aState.counters["req_per_s"] = dRate;
        aState.SetIterationTime(5.0);
    }
    OnNetworkVoid([&] { pServer.reset(); });
}
BENCHMARK(BM_WrkServerChannel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void WrkNginx(benchmark::State& aState, bool aAccessLog)
{
    CFolder folder;
    CKwHttpDaemon nginx;
    std::string strNginx = folder.m_strPath + "/nginx";
    ::mkdir(strNginx.c_str(), 0755);
    if (!StartNginx(nginx, strNginx, aAccessLog)) {
        aState.SkipWithError("nginx is not installed or did not start");
        return;
    }
    for (auto _ : aState) {
        aState.counters["req_per_s"] = RunWrk(aState, nginx.Port(), folder.m_strPath, "/ok");
        aState.SetIterationTime(5.0);
    }
    nginx.Stop();
}

void BM_WrkNginx(benchmark::State& aState)
{
    WrkNginx(aState, true);
}
BENCHMARK(BM_WrkNginx)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WrkNginxNoAccessLog(benchmark::State& aState)
{
    WrkNginx(aState, false);
}
BENCHMARK(BM_WrkNginxNoAccessLog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
