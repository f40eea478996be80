/*
 * Puts the encoder core behind the IVideoEncoder interface and can hand each coded picture out as
 * RTP packets. Init sets the size, then the rates, and asks for a key frame. Encode passes the
 * core's payloads on as they are, while EncodeToRtp copies each one behind an RTP header into a
 * single packet buffer. That buffer and the packet array belong to the object, so the next
 * EncodeToRtp overwrites what the last one returned.
 */
#include "H263Encoder.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "ZrMempool.h"

namespace {

constexpr size_t kPacketBufferBytes = 2359296;
constexpr int kRtpHeaderBytes = 12;
constexpr uint8_t kPayloadTypeH263 = 34;
// Added once per picture, whatever frame rate is set.
constexpr uint32_t kTimestampStep = 3600;

// Writes the low aBytes bytes of the value, highest first: 0x1234 in two bytes gives 0x12, 0x34.
// Higher bits are cut off.
void PutBigEndian(uint8_t* aTo, uint32_t aValue, int aBytes)
{
    for (int i = 0; i < aBytes; ++i)
        aTo[i] = static_cast<uint8_t>(aValue >> (8 * (aBytes - 1 - i)));
}

} // namespace

CH263Encoder::CH263Encoder()
{
    m_bCoreReady = m_core.Init() == 0;
    m_pPacketBuffer = static_cast<uint8_t*>(Zr_MempoolAlloc(nullptr, kPacketBufferBytes));
    // The size is 0 without a buffer, so SetSize's comparison holds in that case too.
    m_nPacketBufferSize = m_pPacketBuffer != nullptr ? kPacketBufferBytes : 0;
}

CH263Encoder::~CH263Encoder()
{
    Zr_MempoolFree(nullptr, m_pPacketBuffer);
}

int CH263Encoder::Init(const VideoEncoderInitParam* aParam, int)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (aParam == nullptr)
        return 1;
    std::lock_guard<std::mutex> guard(m_lock);
    // 5 stands for a refused size; 1 for a null parameter or settings the core did not accept.
    if (!SetSize(aParam->nWidth, aParam->nHeight))
        return 5;
    bool accepted = m_core.Configure(aParam->nQp, aParam->nBitrate, aParam->nFrameRate, aParam->nKeyInterval);
    RequestKeyFrame();
    return accepted ? 0 : 1;
}

// Init calls this with m_lock held; std::mutex is not recursive, so the lock must not be taken
// here again.
bool CH263Encoder::SetSize(int aWidth, int aHeight)
{
    if (aWidth == m_nWidth && aHeight == m_nHeight)
        return false;
    // A refused size leaves the encoder as it was: the size is checked before anything is made, and the larger
    // packet buffer replaces the old one only once the core has taken the size.
    if (!Encodec::IsSourceFormat(aWidth, aHeight))
        return false;
    uint8_t* buffer = nullptr;
    // 704x576 needs 1216512 bytes and fits the constructor's buffer; 1408x1152 needs 4866048 and
    // would call for a new one.
    size_t want = static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 3;
    if ((aWidth > 640 || aHeight > 480) && want > m_nPacketBufferSize) {
        buffer = static_cast<uint8_t*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(want)));
        if (buffer == nullptr)
            return false;
    }
    if (m_core.SetSize(aWidth, aHeight) != 0) {
        Zr_MempoolFree(nullptr, buffer);
        return false;
    }
    if (buffer != nullptr) {
        Zr_MempoolFree(nullptr, m_pPacketBuffer);
        m_pPacketBuffer = buffer;
        m_nPacketBufferSize = want;
    }
    m_nWidth = aWidth;
    m_nHeight = aHeight;
    return true;
}

int CH263Encoder::Reserved(int, int)
{
    return 0;
}

int CH263Encoder::Encode(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind)
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool intra = m_core.EncodeFrame(aFrame, aPayloads, aSizes);
    // The kind and the return value use different codes: an intra picture is kind 3 and returns 1,
    // another is kind 2 and returns 3.
    if (aKind != nullptr)
        *aKind = intra ? 3 : 2;
    return intra ? 1 : 3;
}

int CH263Encoder::EncodeToRtp(const uint8_t* aFrame, VideoEncoderPacket** aPackets, int* aCount)
{
    if (m_pPacketBuffer == nullptr || aFrame == nullptr || aPackets == nullptr)
        return 0;
    // The payloads are counted below by their positive sizes, so sizes left from a longer picture
    // would be counted again.
    std::memset(m_aPayloads, 0, sizeof m_aPayloads);
    std::memset(m_aSizes, 0, sizeof m_aSizes);
    std::lock_guard<std::mutex> guard(m_lock);
    bool intra = m_core.EncodeFrame(aFrame, m_aPayloads, m_aSizes);
    int kind = intra ? 3 : 2;
    int count = 0;
    while (count < H263_MAX_PAYLOADS && m_aSizes[count] > 0)
        ++count;
    if (aCount != nullptr)
        *aCount = count;
    // Every packet gets its whole payload: the buffer holds the bit buffer's bytes plus a header per payload.
    size_t offset = 0;
    for (int j = 0; j < count; ++j) {
        size_t length = static_cast<size_t>(m_aSizes[j]) + kRtpHeaderBytes;
        uint8_t* p = m_pPacketBuffer + offset;
        // RTP version 2, with no padding, extension or contributing sources.
        p[0] = 0x80;
        // The marker bit goes on the picture's last packet only: 0xA2 there, 0x22 before it.
        p[1] = static_cast<uint8_t>((j == count - 1 ? 0x80 : 0) | kPayloadTypeH263);
        PutBigEndian(p + 2, m_nSequence, 2);
        // The packets of one picture share this timestamp, while the sequence number rises with
        // each packet and runs on across pictures.
        PutBigEndian(p + 4, m_nTimestamp, 4);
        // These four bytes are the SSRC field, the same in every packet.
        p[8] = 0x99;
        p[9] = 0x09;
        p[10] = 0x00;
        p[11] = 0x00;
        std::memcpy(p + kRtpHeaderBytes, m_aPayloads[j], static_cast<size_t>(m_aSizes[j]));
        m_aPackets[j] = VideoEncoderPacket{p, static_cast<int32_t>(length), kind};
        ++m_nSequence;
        offset += length;
    }
    m_nTimestamp += kTimestampStep;
    *aPackets = m_aPackets;
    return intra ? 1 : 3;
}

bool CH263Encoder::RequestKeyFrame()
{
    m_core.RequestKeyFrame();
    return true;
}

bool CH263Encoder::SetFrameRate(int aFramesPerSecond)
{
    m_core.SetFrameRate(aFramesPerSecond);
    return true;
}

int CH263Encoder::GetFrameRate()
{
    // A constant, not the rate last set; GetQP and GetBitRate answer with constants too.
    return 0;
}

bool CH263Encoder::SetQP(int aQp)
{
    m_core.SetQP(aQp);
    return true;
}

int CH263Encoder::GetQP()
{
    return 0;
}

bool CH263Encoder::AdjustBitRate(int aBitsPerSecond, int)
{
    m_core.SetBitrate(aBitsPerSecond);
    return true;
}

int CH263Encoder::GetBitRate()
{
    return -1;
}

bool CH263Encoder::SetInputFormat(int)
{
    return false;
}

bool CH263Encoder::AdjustFramePeriod(int)
{
    return false;
}

bool CH263Encoder::IsFieldCoding()
{
    return false;
}

bool CH263Encoder::MarkLostReference(uint32_t)
{
    return false;
}

int CreateH263Encoder(IVideoEncoder** aEncoder)
{
    if (aEncoder == nullptr)
        return 0;
    auto* encoder = new (std::nothrow) CH263Encoder();
    // The constructor only records its failures, so an unusable encoder is deleted here and the
    // caller gets null.
    if (encoder != nullptr && !encoder->IsUsable()) {
        delete encoder;
        encoder = nullptr;
    }
    *aEncoder = encoder;
    return encoder != nullptr ? 1 : 0;
}

void DestroyH263Encoder(IVideoEncoder* aEncoder)
{
    delete static_cast<CH263Encoder*>(aEncoder);
}
