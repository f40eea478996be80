// One 64 KiB block as the file transfer sends and takes it: framed (packed through vtpack when the policy allows)
// and opened again, beside zlib's compress2/uncompress alone at the same level on the same bytes; text and random
// data. Then a whole file through the engine on the session double with the pumps ticked as fast as the work
// allows, beside the same bytes over a raw loopback TCP connection (as cat file > /dev/tcp does).
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <zlib.h>

#include "CFTPackLibrary.h"
#include "FTBlockFrame.h"
#include "FTTestKit.h"

namespace {

std::vector<unsigned char> Block(bool aRandom)
{
    std::vector<unsigned char> out(kFTBlockSize);
    std::mt19937 generator(3);
    const std::string text = "Minutes of the meeting, item 4: the budget for next year was agreed.\r\n";
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = aRandom ? static_cast<unsigned char>(generator()) : static_cast<unsigned char>(text[i % text.size()]);
    return out;
}

void BM_FrameAndOpen(benchmark::State& aState)
{
    CFTPackLibrary pack;
    const auto raw = Block(aState.range(0) != 0);
    std::vector<unsigned char> frame(kFTMaxFrame);
    std::vector<unsigned char> back(kFTBlockSize);
    uint32_t framed = 0;
    for (auto _ : aState) {
        framed = FTBuildBlockFrame(pack, true, raw.data(), kFTBlockSize, frame.data());
        uint32_t length = 0;
        benchmark::DoNotOptimize(FTOpenBlockFrame(pack, frame.data(), framed, back.data(), length));
    }
    aState.counters["frame_bytes"] = framed;
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kFTBlockSize);
}

void BM_ZlibAlone(benchmark::State& aState)
{
    const auto raw = Block(aState.range(0) != 0);
    std::vector<unsigned char> packed(compressBound(kFTBlockSize));
    std::vector<unsigned char> back(kFTBlockSize);
    uLongf size = 0;
    for (auto _ : aState) {
        size = uLongf(packed.size());
        compress2(packed.data(), &size, raw.data(), kFTBlockSize, Z_DEFAULT_COMPRESSION);
        uLongf length = kFTBlockSize;
        benchmark::DoNotOptimize(uncompress(back.data(), &length, packed.data(), size));
    }
    aState.counters["frame_bytes"] = double(size);
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kFTBlockSize);
}

// A file through the engine: sharer and receiver on the session double, pumps ticked back to back.
void BM_EngineTransfer(benchmark::State& aState)
{
    const size_t size = size_t(aState.range(0)) * 1024 * 1024;
    CFTTestFiles files;
    files.Make("bench.bin", size, true);
    for (auto _ : aState) {
        aState.PauseTiming();
        CKwTestSessionBus bus;
        CFTTestParticipant sharer(bus, 0x01000100, u"S");
        CFTTestParticipant receiver(bus, 0x01000200, u"R");
        sharer.Join();
        receiver.Join();
        bus.Pump();
        sharer.m_component.FTShareFile(files.Windows("bench.bin"), u"");
        bus.Pump();
        DWORD handle = 0;
        receiver.m_component.FTAcceptFile(CQuenSID(0x01000100), files.Windows("bench.bin"), true,
                                          files.Windows("saved.bin"), handle);
        aState.ResumeTiming();
        while (receiver.m_notify.Last(handle) != int(kFTFinished) && receiver.m_notify.Last(handle) != int(kFTFailed)) {
            sharer.Tick();
            receiver.Tick();
            bus.Pump();
        }
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

// The same bytes over a loopback TCP connection, written in 64 KiB pieces and read to the end.
void BM_RawTcp(benchmark::State& aState)
{
    const size_t size = size_t(aState.range(0)) * 1024 * 1024;
    std::vector<char> bytes(size, 'x');
    for (auto _ : aState) {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        listen(listener, 1);
        std::thread writer([&] {
            int out = socket(AF_INET, SOCK_STREAM, 0);
            connect(out, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            for (size_t done = 0; done < size;)
                done +=
                    size_t(std::max<ssize_t>(0, write(out, bytes.data() + done, std::min<size_t>(65536, size - done))));
            close(out);
        });
        int in = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(65536);
        size_t got = 0;
        for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
            got += size_t(n);
        writer.join();
        close(in);
        close(listener);
        benchmark::DoNotOptimize(got);
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(size));
}

} // namespace

BENCHMARK(BM_FrameAndOpen)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibAlone)->Arg(0)->Arg(1);
BENCHMARK(BM_EngineTransfer)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RawTcp)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
