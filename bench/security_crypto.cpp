// Throughput of the security library beside `openssl speed` on the same machine, in one run:
//   BM_KwCryptoStream     KwCryptoEncrypt in the stream mode (AES-256-OFB, a key schedule per call)
//   BM_KwCryptoBlock      KwCryptoEncrypt in the block mode, encrypting (AES-256-CBC)
//   BM_DataBlockEncrypt   CDataBlockEncryptor::Encrypt (AES-128 block by block, checksum, random filler)
//   BM_MD5                the one-shot MD5
//   BM_OpensslSpeed/...   `openssl speed -evp <cipher>` or `openssl speed md5` at the same buffer size
// Sizes are the buffer lengths of one call; bytes_per_second is the figure to compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DataBlockEncryptor.h"
#include "KwCrypto.h"
#include "KwMd5.h"

namespace {

const unsigned char kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

std::vector<unsigned char> Payload(size_t aSize)
{
    std::vector<unsigned char> data(aSize);
    for (size_t i = 0; i < aSize; ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

void BM_KwCryptoStream(benchmark::State& aState)
{
    const size_t size = static_cast<size_t>(aState.range(0));
    std::vector<unsigned char> in = Payload(size);
    std::vector<unsigned char> out(size);
    int length = 0;
    for (auto _ : aState) {
        if (KwCryptoEncrypt(in.data(), int(size), kKey, 32, 1, out.data(), &length, 1, int(size)) != 0) {
            aState.SkipWithError("KwCryptoEncrypt failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

void BM_KwCryptoBlock(benchmark::State& aState)
{
    const size_t size = static_cast<size_t>(aState.range(0));
    std::vector<unsigned char> in = Payload(size);
    std::vector<unsigned char> out(size + 32);
    int length = 0;
    for (auto _ : aState) {
        if (KwCryptoEncrypt(in.data(), int(size), kKey, 32, 1, out.data(), &length, 0, int(out.size())) != 0) {
            aState.SkipWithError("KwCryptoEncrypt failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

void BM_DataBlockEncrypt(benchmark::State& aState)
{
    const size_t size = static_cast<size_t>(aState.range(0));
    std::vector<unsigned char> in = Payload(size);
    CDataBlockEncryptor encryptor;
    encryptor.SetKey(kKey);
    for (auto _ : aState) {
        unsigned char* out = nullptr;
        uint32_t length = 0;
        if (encryptor.Encrypt(in.data(), uint32_t(size), out, length) != 0) {
            aState.SkipWithError("Encrypt failed");
            return;
        }
        benchmark::DoNotOptimize(out);
        CDataBlockEncryptor::Free(out);
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

void BM_MD5(benchmark::State& aState)
{
    const size_t size = static_cast<size_t>(aState.range(0));
    std::vector<unsigned char> in = Payload(size);
    unsigned char digest[16];
    for (auto _ : aState) {
        MD5(in.data(), size, digest);
        benchmark::DoNotOptimize(digest);
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

// Bytes per second that `openssl speed -mr <aArgs>` reports on its "+F:" line; 0 when it did not run.
double OpensslSpeed(const std::string& aArgs, size_t aSize)
{
    const std::string command =
        "openssl speed -mr -seconds 1 -bytes " + std::to_string(aSize) + " " + aArgs + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0;
    double rate = 0;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        if (std::strncmp(line, "+F:", 3) == 0) {
            const char* last = std::strrchr(line, ':');
            if (last != nullptr)
                rate = std::atof(last + 1);
        }
    }
    pclose(pipe);
    return rate;
}

void OpensslCase(benchmark::State& aState, const char* aArgs)
{
    const size_t size = static_cast<size_t>(aState.range(0));
    double rate = 0;
    for (auto _ : aState) {
        rate = OpensslSpeed(aArgs, size);
        if (rate <= 0) {
            aState.SkipWithError("openssl speed did not run");
            return;
        }
        // One second of openssl's own run stands for one iteration.
        aState.SetIterationTime(1.0);
    }
    aState.SetBytesProcessed(int64_t(rate) * int64_t(aState.iterations()));
}

void BM_OpensslSpeedOfb(benchmark::State& aState)
{
    OpensslCase(aState, "-evp aes-256-ofb");
}
void BM_OpensslSpeedCbc(benchmark::State& aState)
{
    OpensslCase(aState, "-evp aes-256-cbc");
}
void BM_OpensslSpeedEcb128(benchmark::State& aState)
{
    OpensslCase(aState, "-evp aes-128-ecb");
}
void BM_OpensslSpeedMd5(benchmark::State& aState)
{
    OpensslCase(aState, "md5");
}

} // namespace

BENCHMARK(BM_KwCryptoStream)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(BM_OpensslSpeedOfb)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20)->Iterations(1)->UseManualTime();
BENCHMARK(BM_KwCryptoBlock)->Arg(1024)->Arg(16384);
BENCHMARK(BM_OpensslSpeedCbc)->Arg(1024)->Arg(16384)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DataBlockEncrypt)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(BM_OpensslSpeedEcb128)->Arg(1024)->Arg(16384)->Arg(1 << 20)->Iterations(1)->UseManualTime();
BENCHMARK(BM_MD5)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(BM_OpensslSpeedMd5)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
