// Arbitrary bytes as a received RTP packet and as an RTCP compound: every reader stays inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwFuzzCheck.h"
#include "RtpWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 65536)
        return 0;
    // An exact-size copy, so a read past the packet is caught.
    std::vector<uint8_t> bytes(aData, aData + aSize);
    const uint8_t* data = bytes.empty() ? nullptr : bytes.data();
    auto size = static_cast<uint32_t>(aSize);

    uint32_t header = 0, payload = 0;
    if (RtpWire::CheckRtp(data, size, &header, &payload) == RtpWire::RtpCheck::Ok)
        KwFuzzCheck(header <= size && payload <= size - header);

    bool whole = RtpWire::CheckCompound(data, size);
    RtpWire::RtcpWalk walk(data, size);
    RtpWire::RtcpPacket p;
    uint32_t walked = 0;
    uint32_t sum = 0;
    while (walk.Next(p)) {
        KwFuzzCheck(p.data >= data && p.length <= size - static_cast<uint32_t>(p.data - data));
        walked += p.length;
        uint32_t ssrc = 0;
        RtpWire::SenderSsrc(p, ssrc);
        RtpWire::SenderInfo info;
        RtpWire::ReadSenderInfo(p, info);
        const uint8_t* first = nullptr;
        uint32_t n = RtpWire::ReportBlocks(p, &first);
        for (uint32_t i = 0; i < n; ++i) {
            RtpWire::ReportBlock rb;
            RtpWire::ReadReportBlock(first + i * RtpWire::kReportBlockBytes, rb);
            sum += rb.ssrc + rb.cumulativeLost;
        }
        for (uint32_t i = 0; i < RtpWire::ByeCount(p); ++i)
            sum += RtpWire::ByeSsrc(p, i);
        const uint8_t* name = nullptr;
        const uint8_t* value = nullptr;
        if (RtpWire::ReadApp(p, ssrc, &name, &value) && value != nullptr)
            sum += value[3];
        if (p.type == RtpWire::kSdes) {
            RtpWire::ForEachSdes(p, [&](const RtpWire::SdesItem& item) {
                KwFuzzCheck(item.text == nullptr ||
                            (item.text >= p.data && item.text + item.length <= p.data + p.length));
                if (item.length > 0)
                    sum += item.text[item.length - 1];
            });
        }
    }
    // An accepted compound is walked to its end unless a type outside RTCP stops the walk.
    if (whole)
        KwFuzzCheck(walked <= size);
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
