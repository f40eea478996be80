// Arbitrary bytes as the packets a peer sends one play channel, each after a two-byte length: the receive checks,
// the RTP session, H.264 or H.263 assembly with recovery, the real decoders and a few display ticks. The first byte
// tells whether the call is peer to peer. Every picture shown fits the size it reports.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "KwFuzzCheck.h"
#include "KwPlatformClock.h"
#include "VDThreadTask.h"
#include "VideoPlayChannel.h"

namespace {

class CheckingSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap* aPicture, float, uint32_t) override
    {
        KwFuzzCheck(aPicture != nullptr && aPicture->data != nullptr && aPicture->width > 0 && aPicture->height > 0 &&
                    aPicture->width <= 1920 && aPicture->height <= 1088);
        // The first and the last row are read whole: a picture smaller than it claims is caught.
        const ptrdiff_t last = static_cast<ptrdiff_t>(aPicture->pitch) * (aPicture->height - 1);
        unsigned sum = 0;
        for (int x = 0; x < aPicture->width; ++x)
            sum += aPicture->data[x] + aPicture->data[last + x];
        m_sum += sum;
    }
    unsigned m_sum = 0;
};

// Runs on the worker between two of its rounds: once it ran, the round before it is over.
class MarkEvent : public IZrEvent
{
public:
    explicit MarkEvent(std::atomic<bool>& aRan) : m_ran(aRan) {}
    HRESULT Execute() override
    {
        m_ran = true;
        return 0;
    }

private:
    std::atomic<bool>& m_ran;
};

// Waits until the worker has taken every packet; a worker that stops moving is a fault.
void Drain(VideoPlayChannel& aChannel)
{
    VDThreadTask* task = aChannel.GetThreadTask();
    for (int round = 0; round < 10000; ++round) {
        std::atomic<bool> ran{false};
        if (task == nullptr || task->PostEvent(new MarkEvent(ran)) != 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ran) {
            KwFuzzCheck(std::chrono::steady_clock::now() < deadline);
            std::this_thread::yield();
        }
        // A disabled task (a decoder that could not be made) leaves its queue: nothing more comes of it.
        if (aChannel.GetReceiveQueueLength() == 0 || task->IsTaskEnabled() == 0)
            return;
    }
    KwFuzzCheck(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KwPlatformClockSetManual(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 131072)
        return 0;
    CheckingSink sink;
    const bool peerToPeer = (aData[0] & 1) != 0;
    VideoPlayChannel channel(&sink, [peerToPeer] { return peerToPeer; });
    if (!channel.Init(7))
        return 0;
    channel.SetState(1);
    int packets = 0;
    for (size_t pos = 1; pos + 2 <= aSize && packets < 256; ++packets) {
        size_t n = (size_t{aData[pos]} << 8) | aData[pos + 1];
        pos += 2;
        if (n > aSize - pos)
            n = aSize - pos;
        // An exact-size copy, so a read past the packet is caught.
        const std::vector<uint8_t> packet(aData + pos, aData + pos + n);
        channel.ReceivePacket(packet.empty() ? nullptr : packet.data(), static_cast<int>(packet.size()));
        pos += n;
    }
    Drain(channel);
    for (int tick = 0; tick < 4; ++tick) {
        KwPlatformClockAdvance(VideoPlayChannel::kTickMs);
        channel.ShowNextPicture();
    }
    return 0;
}
