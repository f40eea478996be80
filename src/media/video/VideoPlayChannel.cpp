/*
 * Packets travel here in two hops: ReceivePacket copies one into an event for the worker, and
 * OnRtpFrameReceived later puts its payload into a fixed ring and queues a pointer to it.
 * DoThreadTask then does one small step per round, either adding a packet to the current picture
 * or, when a packet with another timestamp is waiting, decoding the finished picture. Decoded
 * pictures are copied into the display queue, where their durations are shortened under backlog
 * and ShowNextPicture takes them by a tick clock. Creating a decoder, at start, on reset or on a
 * codec change, raises a flag that makes the worker drop its half-built picture before it goes on.
 */
#include "VideoPlayChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "H263Decoder.h"
#include "H264Decoder.h"
#include "KwPlatformClock.h"
#include "RtpWire.h"
#include "ZrLog.h"
#include "ZrPixmapAccess.h"

namespace {
constexpr int kPlayCodecH264 = 0;
constexpr int kPlayCodecH263 = 1;
constexpr int kPlayNalFuA = 28;
constexpr DWORD kPlayLossWindowMs = 120000;
constexpr uint16_t kPlayOlderSequence = 0x8000; // a step this large or more goes backwards
constexpr uint8_t kPlayStartCode[4] = {0, 0, 0, 1};
constexpr uint8_t kPlayH263PictureEnd[4] = {0, 0, 0x80, 0x02};
constexpr int kPlayH263Duration = 10;
constexpr int kPlayMaxDisplayed = 40;
constexpr int kPlayDroppedWhenFull = 10;
constexpr int kPlayIdleTicksBeforeReset = 16;

unsigned PlayTag(const void* aPointer)
{
    // The cast keeps the low 32 bits of the address, which is what the %08x in the log lines
    // expects; the result only labels a pointer and must not be turned back into one.
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aPointer));
}

// Where the payload starts and how long it is, by RFC 3550: the extension's length words and the padding are
// checked against the packet, so a peer's header cannot make us read outside it. False when they do not fit.
bool FindPlayPayload(const uint8_t* aPacket, int aLength, int& aOffset, int& aPayloadLength)
{
    if (aPacket == nullptr || aLength < 12 || (aPacket[0] >> 6) != 2)
        return false;
    // Example: a 100-byte packet with two contributing sources, an extension of one word and 4
    // padding bytes has its payload at 12 + 8 + 4 + 4 = 28, and 100 - 28 - 4 = 68 bytes of it.
    // Each step is checked before the next one reads, and the outputs are written only on success.
    int offset = 12 + 4 * (aPacket[0] & 0x0F);
    if (offset > aLength)
        return false;
    if ((aPacket[0] & 0x10) != 0) {
        if (offset + 4 > aLength)
            return false;
        offset += 4 + 4 * RtpWire::Get16(aPacket + offset + 2);
        if (offset > aLength)
            return false;
    }
    int padding = 0;
    if ((aPacket[0] & 0x20) != 0) {
        padding = aPacket[aLength - 1];
        // Padding may fill all that is left, which gives a payload length of 0 and still returns
        // true; the caller has to turn away empty payloads itself.
        if (padding == 0 || padding > aLength - offset)
            return false;
    }
    aOffset = offset;
    aPayloadLength = aLength - offset - padding;
    return true;
}

void FreePlayPicture(ZrPixmap* aPicture)
{
    if (aPicture != nullptr)
        ZrPixmap_DestroyLinear(aPicture);
}
} // namespace

// Hands one received packet to the channel on its worker.
class VideoPlayChannel::ReceiveEvent : public IZrEvent
{
public:
    // The event owns the packet's bytes, because the caller's buffer need not outlive
    // ReceivePacket. The channel is only borrowed, so it must still exist when Execute runs.
    ReceiveEvent(VideoPlayChannel* aChannel, std::vector<uint8_t>&& aPacket)
        : m_pChannel(aChannel), m_packet(std::move(aPacket))
    {}
    HRESULT Execute() override
    {
        m_pChannel->ReceiveRtpOrRtcpPacket(m_packet.data(), static_cast<int>(m_packet.size()));
        return 0;
    }

private:
    VideoPlayChannel* m_pChannel;
    std::vector<uint8_t> m_packet;
};

VideoPlayChannel::VideoPlayChannel(ZrVideoEngineSink* aEngineSink, std::function<bool()> aPeerToPeer)
    : m_pEngineSink(aEngineSink), m_isPeerToPeer(std::move(aPeerToPeer)), m_pAtSession(nullptr), m_pDecoder(nullptr),
      m_nRecvIndex(0), m_nFrameSlotsUsed(0), m_bHasFrame(false), m_nFrameTimestamp(0), m_nPacketsInFrame(0),
      m_bHasLastSequence(false), m_nLastSequence(0), m_nPrevEbit(0), m_nLossFlag(0), m_nBaseSequence(0),
      m_nLostPackets(0), m_fLossRate(0), m_nWindowStart(0), m_nElapsedMs(0), m_nCarriedMs(0), m_nIdleTicks(0),
      m_bReceived(0), m_nReceiveCalls(0), m_nUpcallCalls(0), m_nAssemblyCalls(0), m_nDecodeCalls(0),
      m_nDecodedPictures(0), m_bRestartAssembly(0)
{
    // The codec is a member of the base class, so it cannot stand in the initializer list above.
    // It has to be set before Init, because InitDecoder picks the decoder from it.
    m_nCodec = kPlayCodecH264;
}

VideoPlayChannel::~VideoPlayChannel()
{
    // The worker uses everything below; it goes first.
    StopTask();
    // A virtual call made from a destructor stays in this class, so the DeleteDecoder reached here
    // is this class's own. A derived class with its own kind of decoder must have released it by
    // now, which leaves m_pDecoder null and makes this call do nothing.
    ReleaseDecoder();
    std::lock_guard<std::mutex> hold(m_displayLock);
    for (DisplayPicture& picture : m_displayQueue)
        FreePlayPicture(picture.pPicture);
    m_displayQueue.clear();
}

VDRtpAdapter* VideoPlayChannel::NewRtpAdapter()
{
    // The typed pointer is kept beside the returned one because SendAppValue is called on the
    // session itself, not through the adapter. It is null when the allocation fails, and
    // AssembleH264 checks for that.
    m_pAtSession = new (std::nothrow) CAtRtpSession(m_pEngineSink);
    return m_pAtSession;
}

bool VideoPlayChannel::Init(int aChannelId)
{
    if (!VDChannelBase::Init(aChannelId))
        return false;
    if (!InitDecoder())
        return false;
    try {
        // Both rings get their full size once and must not be resized afterwards: the receive
        // queue and the media and parity lists hold raw pointers into them, which a reallocation
        // would leave dangling.
        m_recvFrames.assign(kRingSlots, VideoPacketSlot{});
        m_frameRing.assign(kRingSlots, VideoPacketSlot{});
        m_mediaList.reserve(kRingSlots);
        m_fecList.reserve(kRingSlots);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const char* VideoPlayChannel::CodecName(int aCodec) const
{
    return aCodec == kPlayCodecH264 ? "H264" : aCodec == kPlayCodecH263 ? "H263" : "Unknown";
}

bool VideoPlayChannel::InitDecoder()
{
    std::lock_guard<std::mutex> hold(m_decoderLock);
    // An existing decoder counts as success and is left as it is, with no restart of the assembly.
    // To get a fresh one, ReleaseDecoder must come first, as in ResetDecoder.
    if (m_pDecoder != nullptr)
        return true;
    int codec = GetCodec();
    if (codec != kPlayCodecH264 && codec != kPlayCodecH263) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "InitDecoder: Unknown codec");
        return false;
    }
    m_pDecoder = NewDecoder(codec);
    if (m_pDecoder == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       codec == kPlayCodecH264 ? "InitDecoder: h264 error" : "InitDecoder: h263 error");
        return false;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel %d :: InitDecoder: create %s decoder successfully", m_nChannelId,
                   codec == kPlayCodecH264 ? "h264" : "h263");
    m_pDecoder->SetOutputFormat(VIDEO_DECODER_OUTPUT_I420);
    // The assembly state is the worker's: it starts afresh at its next round (this may run on the command thread).
    __atomic_store_n(&m_bRestartAssembly, 1, __ATOMIC_SEQ_CST);
    return true;
}

void VideoPlayChannel::RestartAssemblyIfAsked()
{
    // Reading and clearing the request in one atomic step means that a request raised while the
    // lines below run is kept for the next round instead of being wiped out.
    if (__atomic_exchange_n(&m_bRestartAssembly, 0, __ATOMIC_SEQ_CST) == 0)
        return;
    // With no current picture, the next packet sets the timestamp whatever its value is, so the 0
    // passed below is never compared with a real one.
    m_bHasFrame = false;
    ResetPicture(0);
    m_nPrevEbit = 0;
    m_bHasLastSequence = false;
    m_nLastSequence = 0;
    m_nBaseSequence = 0;
    m_nLostPackets = 0;
    m_fLossRate = 0;
    m_nWindowStart = timeGetTime();
}

void VideoPlayChannel::ReleaseDecoder()
{
    std::lock_guard<std::mutex> hold(m_decoderLock);
    if (m_pDecoder == nullptr)
        return;
    // The codec decides which destroy function is called, so the decoder must be released before
    // m_nCodec changes; the other order would hand it to the wrong codec's function.
    DeleteDecoder(GetCodec(), m_pDecoder);
    m_pDecoder = nullptr;
}

IVideoDecoder* VideoPlayChannel::NewDecoder(int aCodec)
{
    IVideoDecoder* decoder = nullptr;
    if (aCodec == kPlayCodecH264)
        CreateH264Decoder(&decoder);
    else
        CreateH263Decoder(&decoder);
    return decoder;
}

void VideoPlayChannel::DeleteDecoder(int aCodec, IVideoDecoder* aDecoder)
{
    if (aCodec == kPlayCodecH263)
        DestroyH263Decoder(aDecoder);
    else
        DestroyH264Decoder(aDecoder);
}

void VideoPlayChannel::ResetDecoder()
{
    // The decoder lock is free between these two calls. A picture that the worker finishes in that
    // gap finds a null decoder in Decode and is skipped.
    ReleaseDecoder();
    InitDecoder();
}

void VideoPlayChannel::ReceivePacket(const uint8_t* aData, int aLength)
{
    if (!IsActive() || m_pRtpSession == nullptr || m_pThreadTask == nullptr)
        return;
    // The second byte tells RTCP from RTP, so at least two bytes are needed before either check
    // can be chosen. RTCP is checked as a compound packet, RTP by its own header.
    bool valid = aData != nullptr && aLength >= 2 &&
                 (RtpWire::IsRtcpType(aData[1])
                      ? RtpWire::CheckCompound(aData, static_cast<uint32_t>(aLength))
                      : RtpWire::CheckRtp(aData, static_cast<uint32_t>(aLength)) == RtpWire::RtpCheck::Ok);
    if (!valid) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoPlayChannel(ID:%d)::ReceivePacket: rtp is not valid.", m_nChannelId);
        return;
    }
    if (++m_nReceiveCalls % 1000 == 0)
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel(ID:%d)::ReceivePacket: play channel received 1000 packets.",
                       m_nChannelId);
    ReceiveEvent* event = nullptr;
    try {
        std::vector<uint8_t> copy(aData, aData + aLength);
        event = new ReceiveEvent(this, std::move(copy));
    } catch (const std::bad_alloc&) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoPlayChannel(ID:%d)::ReceivePacket: can not malloc event space.",
                       m_nChannelId);
        return;
    }
    // Zero means the event was accepted. Otherwise the worker is taken as not running: the decoder
    // is made anew, which also asks for a fresh assembly, and OnActiveStateChannged enables or
    // starts the worker.
    if (m_pThreadTask->PostEvent(event) == 0)
        return;
    int type = aData[1] & 0x7F;
    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                   "VideoPlayChannel(ID:%d)::ReceivePacket: decoding thread is not active, current decode(%s), "
                   "receive packet(%s)",
                   m_nChannelId, CodecName(GetCodec()),
                   type == VideoPacketization::kH264PayloadType   ? "H264"
                   : type == VideoPacketization::kH263PayloadType ? "H263"
                                                                  : "Unknown");
    ResetDecoder();
    OnActiveStateChannged(1);
}

// Returns 0 when the packet was queued, 1 when it was dropped and -1 when its payload type belongs
// to neither codec. A packet of the other codec switches the channel over and is then queued like
// any other, so the first packet of the new stream is not lost.
int VideoPlayChannel::OnRtpFrameReceived(const uint8_t* aData, int aLength)
{
    if (!IsActive() || m_pDecoder == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket: can not received packet, "
                       "m_bIsAcitve:%d, m_pDecoder:0x%08x",
                       m_nChannelId, m_nSsrc, IsActive(), PlayTag(m_pDecoder));
        return 1;
    }
    if (aData == nullptr || aLength < 12)
        return 1;
    int type = aData[1] & 0x7F;
    int codec = GetCodec();
    int expected =
        codec == kPlayCodecH264 ? VideoPacketization::kH264PayloadType : VideoPacketization::kH263PayloadType;
    if (type != expected) {
        int other =
            codec == kPlayCodecH264 ? VideoPacketization::kH263PayloadType : VideoPacketization::kH264PayloadType;
        // Another stream type: the current one keeps decoding (the packet is not ours to switch on).
        if (type != other) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket: unsupported rtp "
                           "type:%d",
                           m_nChannelId, m_nSsrc, type);
            return -1;
        }
        // The order matters: the old decoder is released while m_nCodec still names it, then the
        // codec changes, then the queue is emptied, because its payloads would be parsed by the
        // new codec's rules. The task is enabled again only if the new decoder could be made.
        m_pThreadTask->SetEnableTask(0);
        ReleaseDecoder();
        __atomic_store_n(&m_nCodec, codec == kPlayCodecH264 ? kPlayCodecH263 : kPlayCodecH264, __ATOMIC_SEQ_CST);
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket: changed rtp type:%d, so "
                       "change decoder",
                       m_nChannelId, m_nSsrc, type);
        EmptyReceiveQueue();
        m_pThreadTask->SetEnableTask(InitDecoder() ? 1 : 0);
    }
    if (++m_nUpcallCalls % 1000 == 0)
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoPlayChannel(%d)::DecoderGetIncomingRtpPacket: call DecoderGetIncomingRtpPacket times:%d",
                       m_nChannelId, m_nUpcallCalls);
    // Until the first packet of a known type sets this, DoThreadTask returns at once.
    __atomic_store_n(&m_bReceived, 1, __ATOMIC_SEQ_CST);

    int offset = 0;
    int payload = 0;
    if (!FindPlayPayload(aData, aLength, offset, payload) || payload <= 0 ||
        payload > static_cast<int>(VideoPacketization::kSlotPayloadSize)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket: payload does not fit, "
                       "length:%d",
                       m_nChannelId, m_nSsrc, aLength);
        return 1;
    }
    std::lock_guard<std::mutex> hold(m_receiveLock);
    // Slots still queued are not written over: the ring holds every packet not yet taken.
    if (m_receiveQueue.size() >= static_cast<size_t>(kRingSlots)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket: receive queue full, packet "
                       "dropped",
                       m_nChannelId, m_nSsrc);
        return 1;
    }
    if (m_recvFrames.empty()) {
        ZR_LOG_WRITE_A(
            ZrLogLevelWarning,
            "VideoPlayChannel(ID = %d, SSRC = %d), DecoderGetIncomingRtpPacket(): m_pRecvFrames[%d] is NULL.",
            m_nChannelId, m_nSsrc, m_nRecvIndex);
        return 1;
    }
    // Slots are used in ring order and fewer than 500 are queued here, so the slot at m_nRecvIndex
    // is not one the queue still points to. After slot 499 the index returns to 0.
    VideoPacketSlot& slot = m_recvFrames[static_cast<size_t>(m_nRecvIndex)];
    std::memcpy(slot.payload, aData + offset, static_cast<size_t>(payload));
    slot.nPayloadLength = static_cast<uint32_t>(payload);
    slot.nTimestamp = RtpWire::Get32(aData + 4);
    slot.nSequence = RtpWire::Get16(aData + 2);
    slot.bMarker = (aData[1] & 0x80) != 0 ? 1 : 0;
    slot.nPriority = 0;
    m_receiveQueue.push_back(&slot);
    m_nRecvIndex = (m_nRecvIndex + 1) % kRingSlots;
    return 0;
}

void VideoPlayChannel::EmptyReceiveQueue()
{
    // Only the pointers go. m_nRecvIndex stays where it is, since with an empty queue every slot
    // is free and the ring can go on from any place.
    std::lock_guard<std::mutex> hold(m_receiveLock);
    m_receiveQueue.clear();
}

size_t VideoPlayChannel::GetReceiveQueueLength()
{
    std::lock_guard<std::mutex> hold(m_receiveLock);
    return m_receiveQueue.size();
}

void VideoPlayChannel::OnActiveStateChannged(int aActive)
{
    if (m_pThreadTask == nullptr)
        return;
    // A live worker only has its task switched on or off. One that is not running is started for
    // the value 1 alone, so deactivating a stopped channel does nothing.
    if (m_pThreadTask->IsThreadActive() && m_pThreadTask->IsRunning()) {
        m_pThreadTask->SetEnableTask(aActive);
        return;
    }
    if (aActive != 1)
        return;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel %d::OnActiveStateChannged: start m_pThreadTask", m_nChannelId);
    // A worker that ended by an exception is joined before it starts again.
    m_pThreadTask->Stop();
    if (m_pThreadTask->Start(1))
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel[%d]", m_nChannelId);
}

void VideoPlayChannel::OnTaskThreadExceptProc()
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoPlayChannel(%d)::OnTaskThreadExceptProc", m_nChannelId);
    // On the worker itself: it is ending; the next received packet starts it again.
    if (m_pThreadTask != nullptr)
        m_pThreadTask->SetEnableTask(0);
}

bool VideoPlayChannel::CanWaitForEvents()
{
    // Each DoThreadTask call takes at most one packet, so the worker may sleep only when the queue
    // is empty; otherwise queued packets would lie there until the next event. A picture whose
    // last packet has been taken also waits, until a packet with another timestamp shows that it
    // is complete.
    return GetReceiveQueueLength() == 0;
}

void VideoPlayChannel::DoThreadTask()
{
    if (__atomic_load_n(&m_bReceived, __ATOMIC_SEQ_CST) == 0)
        return;
    RestartAssemblyIfAsked();
    int codec = GetCodec();
    if (codec == kPlayCodecH264)
        DecodeH264();
    else if (codec == kPlayCodecH263)
        DecodeH263();
    else
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel %d::DoThreadTask:codec type is not right", m_nChannelId);
}

// Starts an empty picture with the given timestamp. The two lists point into the frame ring, so
// they are cleared together with m_nFrameSlotsUsed; a pointer left behind would see its slot
// filled again by the next picture.
void VideoPlayChannel::ResetPicture(uint32_t aTimestamp)
{
    m_nFrameTimestamp = aTimestamp;
    m_nPacketsInFrame = 0;
    m_nFrameSlotsUsed = 0;
    m_mediaList.clear();
    m_fecList.clear();
    m_assembly.clear();
    // The previous EBIT stays: a picture whose first bits share a byte with the last one is told by it.
    m_nLossFlag = 0;
}

// Hands out frame slots in order for received packets and for recovery alike. Slots are not given
// back singly, only all at once by ResetPicture, and null means that this picture has used them
// all.
VideoPacketSlot* VideoPlayChannel::TakeFrameSlot()
{
    if (m_nFrameSlotsUsed >= static_cast<int>(m_frameRing.size()))
        return nullptr;
    return &m_frameRing[static_cast<size_t>(m_nFrameSlotsUsed++)];
}

void VideoPlayChannel::CountSequence(uint16_t aSequence)
{
    if (m_bHasLastSequence) {
        // The 16-bit difference holds across the wrap: from 65534 to 1 the gap is 3, so two
        // packets, 65535 and 0, are counted as lost. The caller must store the new sequence number
        // only after this call, or the gap would be 0.
        auto gap = static_cast<uint16_t>(aSequence - m_nLastSequence);
        if (gap > 1 && gap < kPlayOlderSequence) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoPlayChannel(ID=%d, SSRC=%d), DecodeH264: lost packet num: %d, first lost packet seq "
                           "num: %d",
                           m_nChannelId, m_nSsrc, gap - 1, static_cast<uint16_t>(m_nLastSequence + 1));
            m_nLostPackets += gap - 1u;
        }
    } else {
        m_nBaseSequence = aSequence;
    }
    DWORD now = timeGetTime();
    if (now - m_nWindowStart > kPlayLossWindowMs) {
        // The total is the distance in sequence numbers since the window began, not a count of
        // arrivals. With base 100, current number 1100 and 50 lost, the rate is 50 / 1000 = 0.05,
        // logged as 5 percent. A total of 0 gives rate 0 instead of a division by zero.
        auto total = static_cast<uint16_t>(aSequence - m_nBaseSequence);
        m_fLossRate = total != 0 ? static_cast<float>(m_nLostPackets) / total : 0.0f;
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoPlayChannel(ID=%d, SSRC=%d), DecodeH264:  packets lost rate of 2 minutes:%f, lost "
                       "packets num:%d , total num:%d.",
                       m_nChannelId, m_nSsrc, m_fLossRate * 100.0, m_nLostPackets, total);
        m_nLostPackets = 0;
        m_nBaseSequence = aSequence;
        m_nWindowStart = now;
    }
}

void VideoPlayChannel::DecodeH264()
{
    uint32_t nextTimestamp = 0;
    {
        std::lock_guard<std::mutex> hold(m_receiveLock);
        if (m_receiveQueue.empty())
            return;
        VideoPacketSlot* oldest = m_receiveQueue.front();
        // A packet of another picture stays at the head of the queue while the current one is
        // assembled. With timestamps 9000, 9000 and 12000, two rounds collect packets, the third
        // assembles and makes 12000 current, and the fourth takes the waiting packet.
        if (m_bHasFrame && oldest->nTimestamp != m_nFrameTimestamp) {
            nextTimestamp = oldest->nTimestamp;
        } else {
            m_receiveQueue.pop_front();
            if (++m_nAssemblyCalls % 1000 == 0)
                ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel(%d)::DecodeH264: call DecodeH264 times:%d",
                               m_nChannelId, m_nAssemblyCalls);
            CountSequence(oldest->nSequence);
            m_bHasLastSequence = true;
            m_nLastSequence = oldest->nSequence;
            if (!m_bHasFrame) {
                m_bHasFrame = true;
                m_nFrameTimestamp = oldest->nTimestamp;
            }
            int type = oldest->payload[0] & 0x1F;
            bool media = (type >= 1 && type <= 23) || type == kPlayNalFuA;
            bool fec = type == VideoPacketization::kFecPacketType;
            // Packets of other types, and those that find no free slot, are left out of the
            // picture, yet they were counted above and so do not look like losses. The copy is
            // needed because the list lives on over several rounds, while a slot of the receive
            // ring may be filled again once it is off the queue.
            VideoPacketSlot* slot = (media || fec) ? TakeFrameSlot() : nullptr;
            if (slot != nullptr) {
                *slot = *oldest;
                (media ? m_mediaList : m_fecList).push_back(slot);
                ++m_nPacketsInFrame;
            }
            return;
        }
    }
    AssembleH264(nextTimestamp);
}

void VideoPlayChannel::AssembleH264(uint32_t aNextTimestamp)
{
    if (!m_mediaList.empty()) {
        // Recovery wants the media in sequence order; packets may have come out of it.
        uint16_t first = m_mediaList.front()->nSequence;
        std::stable_sort(
            m_mediaList.begin(), m_mediaList.end(), [first](const VideoPacketSlot* a, const VideoPacketSlot* b) {
                // Sorting by distance from the first arrival keeps the order over the wrap: with
                // 65534 first, the numbers 65535, 0 and 1 get distances 1, 2 and 3, where a plain
                // comparison would put 0 in front.
                return static_cast<uint16_t>(a->nSequence - first) < static_cast<uint16_t>(b->nSequence - first);
            });
    }
    if (!m_fecList.empty())
        VideoPacketization::RecoverPackets(m_mediaList, m_fecList, [this] { return TakeFrameSlot(); });
    m_assembly.clear();
    bool haveAppended = false;
    uint16_t lastAppended = 0;
    for (const VideoPacketSlot* slot : m_mediaList) {
        const uint8_t* payload = slot->payload;
        uint32_t length = slot->nPayloadLength;
        int type = payload[0] & 0x1F;
        if (type >= 1 && type <= 23) {
            m_assembly.insert(m_assembly.end(), kPlayStartCode, kPlayStartCode + 4);
            m_assembly.insert(m_assembly.end(), payload, payload + length);
        } else if (type == kPlayNalFuA && length >= 2) {
            if ((payload[1] & 0x80) != 0) {
                m_assembly.insert(m_assembly.end(), kPlayStartCode, kPlayStartCode + 4);
                // A fragmented unit travels without its own header byte, so it is rebuilt from the
                // top three bits of the first payload byte and the low five of the second. For
                // example, 0x7C and 0x85 give 0x60 | 0x05 = 0x65.
                m_assembly.push_back(static_cast<uint8_t>((payload[0] & 0xE0) | (payload[1] & 0x1F)));
                m_assembly.insert(m_assembly.end(), payload + 2, payload + length);
            } else if (haveAppended && slot->nSequence == static_cast<uint16_t>(lastAppended + 1)) {
                m_assembly.insert(m_assembly.end(), payload + 2, payload + length);
            } else {
                continue;
            }
        } else {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoPlayChannel(ID=%d, SSRC=%d), DecodeH264: rtp packet type is not right:%d",
                           m_nChannelId, m_nSsrc, type);
            continue;
        }
        haveAppended = true;
        lastAppended = slot->nSequence;
    }
    if (!m_assembly.empty()) {
        uint32_t flag = 0;
        // RTP video timestamps run at 90 kHz, so dividing by 90 gives milliseconds: a step of 3000
        // becomes 33 ms. The unsigned subtraction also holds when the timestamp wraps between the
        // two pictures.
        int duration = static_cast<int>((aNextTimestamp - m_nFrameTimestamp) / 90);
        Decode(m_assembly.data(), static_cast<int>(m_assembly.size()), duration, m_nFrameTimestamp, flag);
        if (flag != 0 && m_isPeerToPeer && m_isPeerToPeer() && m_pAtSession != nullptr)
            m_pAtSession->SendAppValue(flag);
    }
    // This runs even when nothing could be decoded. It makes the waiting packet's timestamp the
    // current one; without it the next round would find the same difference and never take that
    // packet.
    ResetPicture(aNextTimestamp);
}

void VideoPlayChannel::DecodeH263()
{
    VideoPacketSlot* oldest = nullptr;
    uint32_t nextTimestamp = 0;
    {
        std::lock_guard<std::mutex> hold(m_receiveLock);
        if (m_receiveQueue.empty())
            return;
        oldest = m_receiveQueue.front();
        if (m_bHasFrame && oldest->nTimestamp != m_nFrameTimestamp) {
            nextTimestamp = oldest->nTimestamp;
            oldest = nullptr;
        } else {
            // The slot is read after the lock is released. That works because the upcall that
            // fills the slots runs on this same worker, so none can be overwritten during this
            // call.
            m_receiveQueue.pop_front();
        }
    }
    // No packet was taken, so the current picture is complete. Its bytes were already joined as
    // they arrived, and only the closing bytes and the loss flag are added before decoding.
    if (oldest == nullptr) {
        if (m_assembly.empty()) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "DisplayH263FrameThread(%d), m_nPktlensInBuffer is not right:%d",
                           m_nChannelId, 0);
        } else {
            m_assembly.insert(m_assembly.end(), kPlayH263PictureEnd, kPlayH263PictureEnd + 4);
            uint32_t flag = m_nLossFlag;
            Decode(m_assembly.data(), static_cast<int>(m_assembly.size()), kPlayH263Duration, m_nFrameTimestamp, flag);
        }
        ResetPicture(nextTimestamp);
        return;
    }
    if (++m_nAssemblyCalls % 1000 == 0)
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel(%d)::DecodeH263: call DecodeH263 times:%d", m_nChannelId,
                       m_nAssemblyCalls);
    if (!m_bHasFrame) {
        m_bHasFrame = true;
        ResetPicture(oldest->nTimestamp);
    }
    if (m_bHasLastSequence) {
        auto gap = static_cast<uint16_t>(oldest->nSequence - m_nLastSequence);
        if (gap >= 2 && gap < kPlayOlderSequence) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "DisplayH263FrameThread(%d), h.263 packet lost, lost pack num:%d, start sn:%d", m_nChannelId,
                           gap - 1, static_cast<uint16_t>(m_nLastSequence + 1));
            m_nLostPackets += gap - 1u;
            m_nLossFlag = 1;
        } else if ((gap == 0 || gap >= kPlayOlderSequence) && m_nPacketsInFrame > 0) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "DisplayH263FrameThread(%d), h.263 packet  repeat,so delete it, curr pack num:%d, prev seq "
                           "num:%d",
                           m_nChannelId, oldest->nSequence, m_nLastSequence);
            return;
        }
    }
    m_bHasLastSequence = true;
    m_nLastSequence = oldest->nSequence;
    ++m_nPacketsInFrame;

    const uint8_t* payload = oldest->payload;
    uint32_t length = oldest->nPayloadLength;
    bool f = (payload[0] & 0x80) != 0;
    bool p = (payload[0] & 0x40) != 0;
    // The F and P bits select the RFC 2190 header: mode A without F has 4 bytes, mode B with F
    // alone 8, and mode C with both 12.
    uint32_t header = !f ? 4 : (p ? 12 : 8);
    if ((!f && p) || length <= header) {
        // No mode carries P without F; a payload that is all header carries no picture.
        m_nLossFlag = 1;
        return;
    }
    int sbit = (payload[0] >> 3) & 7;
    int ebit = payload[0] & 7;
    // Two neighbouring payloads either meet on a byte boundary, with both counts 0, or share one
    // byte, with counts that add up to 8. If the sum does not fit, the payload is appended as
    // whole bytes, since merging would mix unrelated bits.
    if ((m_nPrevEbit + sbit) % 8 != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "DisplayH263FrameThread(%d), h.263 packet maybe be error,sbit:%d, prev ebit:%d", m_nChannelId,
                       sbit, m_nPrevEbit);
        sbit = 0;
    }
    const uint8_t* bits = payload + header;
    uint32_t count = length - header;
    if (sbit != 0) {
        if (!m_assembly.empty()) {
            uint8_t& last = m_assembly.back();
            // With a previous EBIT of 3 and an SBIT of 5, the mask 0xF8 keeps the upper five bits
            // of the last byte and 0x07 takes the lower three from the new one. The shared byte is
            // then complete, so copying goes on at bits + 1.
            last = static_cast<uint8_t>((last & (0xFF << m_nPrevEbit)) | (bits[0] & (0xFF >> sbit)));
        } else {
            // The byte it shares belongs to a payload that never came.
            m_nLossFlag = 1;
        }
        m_assembly.insert(m_assembly.end(), bits + 1, bits + count);
    } else {
        m_assembly.insert(m_assembly.end(), bits, bits + count);
    }
    // Reached only for payloads that were appended, so the value always describes the last byte in
    // m_assembly, or the end of the previous picture when a new one begins.
    m_nPrevEbit = ebit;
}

// aFlag goes both ways: DecodeH263 passes its loss flag in, and AssembleH264 passes 0 and sends
// what comes back to the peer. It keeps the caller's value when there is no decoder.
void VideoPlayChannel::Decode(const uint8_t* aData, int aLength, int aDurationMs, uint32_t aTimestamp, uint32_t& aFlag)
{
    uint8_t* output = nullptr;
    int32_t outputLength = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool got = false;
    {
        std::lock_guard<std::mutex> hold(m_decoderLock);
        if (m_pDecoder == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel(%d)::Decode: decoder is NULL", m_nChannelId);
            return;
        }
        if (++m_nDecodeCalls % 500 == 0)
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoPlayChannel(%d)::Decode: call decoder times:%d, got output pic times:%d", m_nChannelId,
                           m_nDecodeCalls, m_nDecodedPictures);
        try {
            int32_t length = aLength;
            got = m_pDecoder->DecodeFrame(aData, length, &output, &outputLength, &width, &height, aFlag);
        } catch (...) {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoPlayChannel (%d)::Decode: OutPic.data = 0x%08x, out_len = %d",
                           m_nChannelId, PlayTag(output), outputLength);
            got = false;
        }
        if (got && output != nullptr && width > 0 && height > 0) {
            ++m_nDecodedPictures;
            // The picture is copied while the decoder lock is still held, so ReleaseDecoder cannot
            // destroy the decoder between decoding and copying. The display lock is taken inside
            // the decoder lock; code that needs both must keep this order to avoid a deadlock.
            AddDecodedPicture(output, width, height, aDurationMs, aTimestamp);
        }
    }
}

void VideoPlayChannel::AddDecodedPicture(const uint8_t* aPicture, int aWidth, int aHeight, int aDurationMs,
                                         uint32_t aTimestamp)
{
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_YUV420, aWidth, aHeight, 16);
    if (picture == nullptr)
        return;
    // Chroma sizes round up, so a 175 x 143 picture has planes of 88 x 72. The source planes
    // follow each other without gaps and `from` runs through all three, while the target rows are
    // placed by each plane's own pitch.
    int chromaWidth = (aWidth + 1) / 2;
    int chromaHeight = (aHeight + 1) / 2;
    const uint8_t* from = aPicture;
    for (int y = 0; y < aHeight; ++y, from += aWidth)
        std::memcpy(picture->data + static_cast<ptrdiff_t>(y) * picture->pitch, from, static_cast<size_t>(aWidth));
    for (int y = 0; y < chromaHeight; ++y, from += chromaWidth)
        std::memcpy(picture->data2 + static_cast<ptrdiff_t>(y) * picture->pitch2, from,
                    static_cast<size_t>(chromaWidth));
    for (int y = 0; y < chromaHeight; ++y, from += chromaWidth)
        std::memcpy(picture->data3 + static_cast<ptrdiff_t>(y) * picture->pitch3, from,
                    static_cast<size_t>(chromaWidth));
    std::lock_guard<std::mutex> hold(m_displayLock);
    try {
        // Pictures get nine tenths of their duration, so 33 ms is stored as 29, and the queue
        // drains a little faster than it fills. The queue owns the pixmap from here on; if it
        // cannot take it, the pixmap is freed at once.
        m_displayQueue.push_back(DisplayPicture{picture, aDurationMs * 9 / 10, aDurationMs * 9 / 10, aTimestamp});
    } catch (const std::bad_alloc&) {
        FreePlayPicture(picture);
        return;
    }
    PaceDisplayQueue();
}

// The caller must hold the display lock. The head is left out of the shortening because
// ShowNextPicture may already have counted part of its time down, and setting it from the full
// duration would start that wait again.
void VideoPlayChannel::PaceDisplayQueue()
{
    // Each picture is shortened from its own duration by the backlog's tier, not again on every arrival: a
    // backlog of 17 plays at two thirds, not at two thirds of two thirds.
    if (m_displayQueue.size() > static_cast<size_t>(kPlayMaxDisplayed)) {
        // At 41 pictures the ten oldest are dropped, which leaves 31, and those behind the new
        // head play at half their duration.
        for (int i = 0; i < kPlayDroppedWhenFull; ++i) {
            FreePlayPicture(m_displayQueue.front().pPicture);
            m_displayQueue.pop_front();
        }
        for (size_t i = 1; i < m_displayQueue.size(); ++i)
            m_displayQueue[i].nDuration = m_displayQueue[i].nFullDuration / 2;
        return;
    }
    size_t n = m_displayQueue.size();
    for (size_t i = 1; i < n && n >= 16; ++i) {
        int full = m_displayQueue[i].nFullDuration;
        // For a full duration of 29, a queue of 16 to 20 gives 29 - 9 = 20 and a longer one gives
        // 14. Below 16 nothing is changed, so pictures shortened earlier keep their shorter time.
        m_displayQueue[i].nDuration = n > 20 ? full / 2 : full - full / 3;
    }
}

void VideoPlayChannel::ShowNextPicture()
{
    DisplayPicture shown{nullptr, 0, 0, 0};
    {
        std::lock_guard<std::mutex> hold(m_displayLock);
        size_t n = m_displayQueue.size();
        m_nElapsedMs += kTickMs;
        if (n > 0) {
            if (n > 20)
                ZR_LOG_WRITE_A(ZrLogLevelInfo, "Video play channel(%d)'s buffer size = %d", m_nChannelId,
                               static_cast<int>(n));
            DisplayPicture& head = m_displayQueue.front();
            // A lone picture is shown at once and both clocks return to 0. Otherwise the head
            // waits until the time used by earlier pictures plus its own has elapsed: with both
            // clocks at 0 and a head of 60, the first tick compares 60 with 30 and waits, and the
            // second compares 30 + 30 with 60 and shows it.
            if (n == 1 || head.nDuration + m_nCarriedMs <= m_nElapsedMs) {
                shown = head;
                m_displayQueue.pop_front();
                m_nCarriedMs += shown.nDuration;
                if (n == 1) {
                    m_nElapsedMs = 0;
                    m_nCarriedMs = 0;
                }
            } else {
                // Moving one tick from the head's duration to m_nCarriedMs leaves their sum, and
                // so the moment it is due, unchanged.
                head.nDuration -= kTickMs;
                m_nCarriedMs += kTickMs;
            }
            m_nIdleTicks = 0;
        } else if (++m_nIdleTicks > kPlayIdleTicksBeforeReset) {
            m_nCarriedMs = 0;
            m_nElapsedMs = kTickMs;
        }
    }
    if (shown.pPicture == nullptr)
        return;
    // The sink is called after the display lock is released, so a slow sink does not hold up the
    // worker. The picture is freed as soon as the call ends, even after an exception, so the
    // pointer is good only during the call.
    if (m_pEngineSink != nullptr) {
        try {
            // Upright: the views' images are top-down, so a flipped picture would show upside down.
            m_pEngineSink->OnSendPicForLocalDisplay(m_nChannelId, shown.pPicture, m_fLossRate, shown.nTimestamp);
        } catch (...) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoPlayChannel(%d)::ShowNextPicture: exception in the sink",
                           m_nChannelId);
        }
    }
    FreePlayPicture(shown.pPicture);
}

size_t VideoPlayChannel::GetDisplayQueueLength()
{
    std::lock_guard<std::mutex> hold(m_displayLock);
    return m_displayQueue.size();
}

// Returns a snapshot taken under the lock. The first value is what remains of the head's wait
// after the ticks already counted down, while the others are paced durations.
std::vector<int> VideoPlayChannel::GetDisplayDurations()
{
    std::lock_guard<std::mutex> hold(m_displayLock);
    std::vector<int> durations;
    for (const DisplayPicture& picture : m_displayQueue)
        durations.push_back(picture.nDuration);
    return durations;
}
