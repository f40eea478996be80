#pragma once
// What a channel needs of its RTP adapter: a session to create and close, a binding back to the channel, and the
// input of received packets. The play channel's adapter implements it; tests put a double in its place.
#include <cstdint>

class VDChannelBase;

class VDRtpAdapter
{
public:
    virtual ~VDRtpAdapter() = default;
    // False when the adapter's RTP session cannot be made.
    virtual bool CreateRTPSession() = 0;
    virtual void Bind(VDChannelBase* aChannel, int aChannelId) = 0;
    // A received RTP or RTCP packet with the source the channel follows.
    virtual int InputRtpData(const uint8_t* aData, int aLength, uint32_t aSsrc) = 0;
    virtual void CloseSession() = 0;
};
