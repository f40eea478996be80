// A 200 KB page from nginx on the loopback: the web view's navigation from Navigate to its DocumentComplete (the
// fetch through the HTTP client, the reading of the page, its layout), beside libcurl's easy interface fetching the
// same page. Goal: within twice libcurl's time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "KwPlatformAxHost.h"
#include "KwPlatformTestPump.h"
#include "KwTestDaemons.h"
#include "KwTestTempDir.h"
#include "KwThreadManager.h"
#include "KwUserWindows.h"
#include "KwWebBrowser.h"

namespace {

constexpr size_t kPageBytes = 200u << 10;

struct CServer
{
    std::string folder;
    kwtestdaemon::CKwHttpDaemon nginx;
    bool ok = false;

    CServer()
    {
        CKwThreadManager::Instance();
        folder = KwTestMakeTempDir("kwwebviewbench-");
        ::mkdir((folder + "/files").c_str(), 0755);
        std::string page = "<!DOCTYPE html><html><head><title>Bench</title></head><body>";
        // Stops within 64 bytes of the goal or just past it, leaving room for the closing tags.
        // With these texts the last paragraph takes the page from 204714 to 204795 bytes, past the
        // limit of 204736.
        for (int i = 0; page.size() < kPageBytes - 64; ++i)
            page += "<p>Paragraph " + std::to_string(i) + " with <a href=\"p" + std::to_string(i) +
                    ".html\">a link</a> and words to lay out.</p>\n";
        page += "</body></html>";
        // Spaces fill a page that is still short; the max keeps a longer one whole, since a plain
        // resize to 204800 would cut into the closing tags. Here the page is 204809 bytes and
        // stays as it is.
        page.resize(std::max(page.size(), kPageBytes), ' ');
        ok = kwtestdaemon::StartNginx(nginx, folder, false);
        if (ok)
            kwtestdaemon::WriteWholeFile(folder + "/files/page.html", page);
    }
    ~CServer()
    {
        // nginx goes first, so that it no longer uses the folder while the tree is removed.
        nginx.Stop();
        KwTestRemoveTree(folder);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/files/page.html"; }
};

CServer& Server()
{
    // Built at the first call and shared by the three benchmarks, so nginx starts once; a failed
    // start is not tried again, and each benchmark then skips. The destructor runs at process
    // exit.
    static CServer s_server;
    return s_server;
}

// Counts the top-level DocumentComplete events.
class CCompleteSink : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aIid != IID_IUnknown && aIid != IID_IDispatch)
            return E_NOINTERFACE;
        *aObject = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // The counts are fixed because the sink is a member of CView and is not deleted through
    // Release; CView ends the connection before the sink goes away.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID aId, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (aId == DISPID_DOCUMENTCOMPLETE)
            ++m_completed;
        return S_OK;
    }
    int m_completed = 0;
};

// One browser in its host window for the whole run.
struct CView
{
    HWND host = nullptr;
    IWebBrowser2* browser = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    CCompleteSink sink;

    CView()
    {
        KwWebViewRegister();
        // The host window class takes the window text as the control to create, so the browser is
        // made within this call; hence the registration before it.
        host = CreateWindowExA(0, "AtlAxWin", "Shell.Explorer", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
        IUnknown* control = nullptr;
        // On failure browser and point stay null, which the destructor checks before it releases
        // them.
        if (AtlAxGetControl(host, &control) != S_OK)
            return;
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
        control->Release();
        IConnectionPointContainer* container = nullptr;
        browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
        container->Release();
        point->Advise(&sink, &cookie);
    }
    ~CView()
    {
        if (point != nullptr) {
            // Ends the events while the sink still exists: members are destroyed after this body
            // has run.
            point->Unadvise(cookie);
            point->Release();
        }
        if (browser != nullptr)
            browser->Release();
        DestroyWindow(host);
    }
    // Navigate to the page and pump until it completed: false on a time-out.
    bool Navigate(const std::string& aUrl)
    {
        // Taken before the navigation starts, so that completions of earlier loads do not end the
        // wait.
        const int before = sink.m_completed;
        // Widens byte by byte, which is right for ASCII text such as the address Url builds.
        std::u16string wide(aUrl.begin(), aUrl.end());
        BSTR url = SysAllocString(wide.c_str());
        browser->Navigate(url, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(url);
        return KwPlatformPumpUntil([&] { return sink.m_completed > before; }, 20000);
    }
};

size_t Discard(char*, size_t aSize, size_t aCount, void* aTotal)
{
    *static_cast<size_t*>(aTotal) += aSize * aCount;
    // libcurl takes a count other than the one it offered as a write error and ends the transfer.
    return aSize * aCount;
}

size_t CurlFetch(const std::string& aUrl)
{
    // A new handle for each fetch brings its own connection cache, so each fetch pays for a new
    // connection to nginx.
    CURL* e = curl_easy_init();
    size_t total = 0;
    curl_easy_setopt(e, CURLOPT_URL, aUrl.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &total);
    curl_easy_perform(e);
    curl_easy_cleanup(e);
    return total;
}

void BM_WebViewNavigate200K(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    CView view;
    for (auto _ : aState) {
        if (!view.Navigate(server.Url())) {
            aState.SkipWithError("no DocumentComplete");
            return;
        }
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kPageBytes));
}
// Wall-clock time, because part of the work is done in nginx and in waiting, which the CPU time of
// this process would miss.
BENCHMARK(BM_WebViewNavigate200K)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

void BM_CurlFetch200K(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : aState) {
        if (CurlFetch(server.Url()) < kPageBytes) {
            aState.SkipWithError("short fetch");
            return;
        }
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kPageBytes));
}
BENCHMARK(BM_CurlFetch200K)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// The two in turn, each iteration one of each under the same load: "ratio" is the view's time over libcurl's
// (goal at most 2), the medians of the iterations.
void BM_InterleavedRatio(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CView view;
    std::vector<double> web, curl;
    for (auto _ : aState) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool shown = view.Navigate(server.Url());
        const auto t1 = std::chrono::steady_clock::now();
        const size_t fetched = CurlFetch(server.Url());
        const auto t2 = std::chrono::steady_clock::now();
        if (!shown || fetched < kPageBytes) {
            aState.SkipWithError("navigation or fetch failed");
            return;
        }
        web.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        curl.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes a copy, so the sort leaves the measured order alone. With 31 values the index is 15,
    // the middle one; a failed iteration returns before this, so the vector is not empty.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    aState.counters["webview_ms"] = median(web);
    aState.counters["curl_ms"] = median(curl);
    // A ratio of two medians, not the median of the ratios: 6 ms against 4 ms gives 1.5.
    aState.counters["ratio"] = median(web) / median(curl);
}
BENCHMARK(BM_InterleavedRatio)->Unit(benchmark::kMillisecond)->Iterations(31)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
