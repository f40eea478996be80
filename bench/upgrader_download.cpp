// A 100 MB file from nginx on the loopback fetched by the updater's downloader (1,024-byte reads into a file),
// beside libcurl's easy interface writing the same bytes to a file; and the digest check of that file beside
// OpenSSL's SHA-256 over the same bytes read the same way.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "KwPlatformFiles.h"
#include "KwTestDaemons.h"
#include "KwTestTempDir.h"
#include "UpdateIntegrity.h"

namespace {

// 104,857,600 bytes. It has to stay a multiple of the 1 MiB block written below: the loop adds
// whole blocks, so 100 writes hit the size exactly, and the throughput figures count on that size.
constexpr size_t kFileBytes = 100u << 20;

// Owns the temporary folder, the served file and the nginx process for the whole run. The file is
// complete before nginx starts, and ok stays false if nginx does not come up, which the two
// download cases check before their loops.
struct CServer
{
    std::string folder;
    kwtestdaemon::CKwHttpDaemon nginx;
    bool ok = false;

    CServer()
    {
        folder = KwTestMakeTempDir("kwupgraderbench-");
        ::mkdir((folder + "/files").c_str(), 0755);
        {
            // The inner scope closes the stream, so its buffered bytes are on file before nginx
            // starts.
            std::ofstream out(folder + "/files/big.bin", std::ios::binary);
            std::string block(1u << 20, '\0');
            for (size_t i = 0; i < block.size(); ++i) {
                // i * 131 alone would repeat every 256 bytes; the shifted term moves the pattern
                // on by one every 512 bytes. At i = 512 the product is 0 modulo 256 and the shift
                // adds 1, so the byte is 1 where byte 0 was 0.
                block[i] = static_cast<char>(i * 131 + (i >> 9));
            }
            for (size_t n = 0; n < kFileBytes; n += block.size()) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        ok = kwtestdaemon::StartNginx(nginx, folder, false);
    }
    ~CServer()
    {
        // nginx serves from this folder, so it stops before the tree is removed.
        nginx.Stop();
        KwTestRemoveTree(folder);
    }
    // The downloader and the digest check take paths in the platform layer's form; the curl and
    // OpenSSL cases open the native path directly.
    std::string Local() const { return KwPlatformFromNativePath((folder + "/out.bin").c_str()); }
    std::string Source() const { return KwPlatformFromNativePath((folder + "/files/big.bin").c_str()); }
};

CServer& Server()
{
    // Built on the first call and shared by all cases. Each case calls Server() ahead of its timed
    // loop, so writing the file and starting nginx are not measured.
    static CServer s_server;
    return s_server;
}

void BM_GetPage(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    CHttpClient http(nullptr);
    std::string local = server.Local();
    for (auto _ : aState) {
        if (http.GetPage(0, "127.0.0.1", "/files/big.bin", server.nginx.Port(), local.c_str()) != 0) {
            aState.SkipWithError("GetPage failed");
            return;
        }
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kFileBytes));
}

size_t WriteToFile(char* aData, size_t aSize, size_t aCount, void* aFile)
{
    // libcurl expects the number of bytes taken, while fwrite returns items, hence the
    // multiplication. A short write gives a smaller number, which makes the transfer fail with a
    // write error.
    return fwrite(aData, aSize, aCount, static_cast<FILE*>(aFile)) * aSize;
}

void BM_CurlEasyReference(benchmark::State& aState)
{
    CServer& server = Server();
    if (!server.ok) {
        aState.SkipWithError("nginx did not start");
        return;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(server.nginx.Port()) + "/files/big.bin";
    std::string local = server.folder + "/curl.bin";
    CURL* curl = curl_easy_init();
    for (auto _ : aState) {
        // Mode "wb" truncates the previous iteration's copy. Opening and closing are inside the
        // timed loop, so flushing the last buffered bytes counts too.
        FILE* out = fopen(local.c_str(), "wb");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // "*" matches every host, so a proxy set in the environment cannot get between curl and
        // the loopback.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
        CURLcode code = curl_easy_perform(curl);
        fclose(out);
        if (code != CURLE_OK) {
            aState.SkipWithError("curl failed");
            // Leaves the loop without returning, so the handle is still cleaned up below.
            break;
        }
    }
    curl_easy_cleanup(curl);
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_DigestCheck(benchmark::State& aState)
{
    CServer& server = Server();
    std::string source = server.Source();
    for (auto _ : aState) {
        std::string digest;
        if (!CUpdateIntegrity::Sha256OfFile(source.c_str(), &digest)) {
            aState.SkipWithError("no file");
            return;
        }
        benchmark::DoNotOptimize(digest);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_EvpSha256Reference(benchmark::State& aState)
{
    CServer& server = Server();
    std::string source = server.folder + "/files/big.bin";
    std::vector<unsigned char> chunk(64 * 1024);
    for (auto _ : aState) {
        FILE* in = fopen(source.c_str(), "rb");
        if (in == nullptr) {
            aState.SkipWithError("no file");
            return;
        }
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        size_t got;
        // 64 KiB at a time makes 1,600 full reads for the file; a read of 0 ends the loop.
        while ((got = fread(chunk.data(), 1, chunk.size(), in)) > 0) {
            EVP_DigestUpdate(context, chunk.data(), got);
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(context, digest, &size);
        EVP_MD_CTX_free(context);
        fclose(in);
        benchmark::DoNotOptimize(digest);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * static_cast<int64_t>(kFileBytes));
}

} // namespace

// Wall time, because the benchmark thread's CPU time would leave out the time spent waiting for
// nginx.
BENCHMARK(BM_GetPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlEasyReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DigestCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvpSha256Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
