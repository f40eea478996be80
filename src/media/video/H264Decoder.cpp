/*
 * Decodes H.264 access units with libavcodec and tells the caller which reference pictures were
 * lost. DecodeFrame first reads the frame number of the first slice, then passes the data to the
 * codec and copies the resulting picture into a buffer the decoder owns. DecodeFrames joins its
 * pieces into one buffer and takes the same path. The sequence information and the last reference
 * frame number persist between calls, so access units must arrive in decoding order. A null codec
 * context marks a decoder that could not be set up.
 */
#include "H264Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "DecodedPicture.h"
#include "ZrLog.h"

namespace {

constexpr size_t kJoinedSize = 2359312;

// The NAL units of an Annex B stream, each past its start code.
template <typename Visit>
void ForEachNalUnit(const uint8_t* aData, size_t aLength, Visit aVisit)
{
    size_t i = 0;
    auto nextStart = [&](size_t aFrom) {
        // Written as k + 3 <= aLength so that inputs under three bytes do not wrap the unsigned
        // arithmetic. aLength itself is returned when no start code follows.
        for (size_t k = aFrom; k + 3 <= aLength; ++k)
            if (aData[k] == 0 && aData[k + 1] == 0 && aData[k + 2] == 1)
                return k;
        return aLength;
    };
    i = nextStart(0);
    while (i < aLength) {
        const size_t begin = i + 3;
        size_t end = nextStart(begin);
        const size_t next = end;
        while (end > begin && aData[end - 1] == 0)
            --end; // the zero of a four-byte start code belongs to the next one
        // Empty units are skipped, so a visitor may read the first byte unchecked. It returns
        // false to end the walk.
        if (end > begin && !aVisit(aData + begin, end - begin))
            return;
        i = next;
    }
}

} // namespace

CH264Decoder::CH264Decoder()
{
    // This setting applies to libavutil's logging in the whole process, not just to this decoder.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) {
        ZR_LOG_WRITE_A(1, "CH264Decoder::CH264Decoder: no h264 decoder");
        return;
    }
    m_pContext = avcodec_alloc_context3(codec);
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (m_pContext == nullptr || m_pFrame == nullptr || m_pPacket == nullptr) {
        // The free call also nulls the pointer, which is what IsUsable tests. A frame or packet
        // that was allocated is left to the destructor.
        avcodec_free_context(&m_pContext);
        return;
    }
    // Frame threading would delay the output by some pictures.
    m_pContext->thread_count = 1;
    // A peer's sequence parameters cannot make us allocate beyond the largest picture the engine handles.
    m_pContext->max_pixels = kVideoDecoderMaxPixels;
    m_pContext->flags |= AV_CODEC_FLAG_LOW_DELAY; // a picture out for each picture in
    if (avcodec_open2(m_pContext, codec, nullptr) < 0) {
        ZR_LOG_WRITE_A(1, "CH264Decoder::CH264Decoder: the h264 decoder does not open");
        avcodec_free_context(&m_pContext);
    }
}

CH264Decoder::~CH264Decoder()
{
    avcodec_free_context(&m_pContext);
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
    sws_freeContext(m_pConverter);
}

int CH264Decoder::SetOutputFormat(int aFormat)
{
    // Requests other than RGB24 end up as I420. The caller learns the format in effect from the
    // return value.
    m_nFormat = aFormat == VIDEO_DECODER_OUTPUT_RGB24 ? VIDEO_DECODER_OUTPUT_RGB24 : VIDEO_DECODER_OUTPUT_I420;
    if (aFormat < 1 || aFormat > 24)
        m_nFormat = VIDEO_DECODER_OUTPUT_I420;
    return m_nFormat;
}

// The report word for the reference pictures missing before this access unit, or 0.
uint32_t CH264Decoder::CheckFrameNumbers(const uint8_t* aData, int32_t aLength)
{
    uint32_t report = 0;
    bool sliceSeen = false;
    ForEachNalUnit(aData, static_cast<size_t>(aLength), [&](const uint8_t* aNal, size_t aSize) {
        const int type = aNal[0] & 0x1F;
        if (type == 7) {
            // The slice parser needs these values, so a parameter set ahead of the slice must be
            // taken in first. They also serve later access units that carry none.
            H264ReadSequenceInfo(aNal, aSize, m_Sequence);
            return true;
        }
        if ((type != 1 && type != 5) || sliceSeen)
            return true;
        sliceSeen = true;
        uint32_t frameNum = 0;
        if (!H264ReadFrameNumber(aNal, aSize, m_Sequence, frameNum))
            return false;
        const int64_t max = int64_t{1} << m_Sequence.nLog2MaxFrameNum;
        // An IDR picture (type 5) restarts the numbering, so no number is expected of it.
        if (type != 5 && m_nLastFrameNum >= 0) {
            // Frame numbers wrap at max. With max 16, last 14 and a new number 1, 15 is expected
            // and two pictures (15 and 0) are missing, which gives the report 0x3000F.
            const int64_t expected = (m_nLastFrameNum + 1) % max;
            const int64_t missing = (frameNum - expected + max) % max;
            // A repeated number is no loss, yet the modulo above would give max - 1 missing
            // pictures for it.
            if (frameNum != static_cast<uint32_t>(m_nLastFrameNum) && missing > 0) {
                // Bits 17 to 31 leave room for 15 further pictures, so longer gaps are cut to
                // that.
                const int64_t further = std::min<int64_t>(missing - 1, 15);
                report = 0x10000u | static_cast<uint32_t>(expected & 0xFFFF) | (((1u << further) - 1) << 17);
                ZR_LOG_WRITE_A(2, "CH264Decoder::DecodeFrame: frame %u follows %lld, %lld lost", frameNum,
                               static_cast<long long>(m_nLastFrameNum), static_cast<long long>(missing));
            }
        }
        // A non-reference picture carries the number that the next reference picture will use.
        // Recording it would hide the loss of that reference picture.
        if ((aNal[0] & 0x60) != 0 || type == 5)
            m_nLastFrameNum = frameNum;
        return false;
    });
    return report;
}

bool CH264Decoder::DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength,
                               int32_t* aWidth, int32_t* aHeight, uint32_t& aFlag)
{
    if (m_pContext == nullptr || aData == nullptr || aLength <= 0)
        return false;
    // Set before decoding, so the report reaches the caller even when no picture comes out.
    aFlag = CheckFrameNumbers(aData, aLength);
    m_pPacket->data = const_cast<uint8_t*>(aData);
    m_pPacket->size = aLength;
    const int sent = avcodec_send_packet(m_pContext, m_pPacket);
    // The packet only borrows the caller's data for the send, so no pointer to it is kept.
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    // EAGAIN means that a picture is waiting to be read, so the receive below is still worth
    // trying.
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return false;
    if (avcodec_receive_frame(m_pContext, m_pFrame) < 0)
        return false;
    // The codec can miss a reference although the numbers show no gap. The last recorded number is
    // reported then, which is this picture's own if it is a reference picture.
    if ((m_pFrame->decode_error_flags & FF_DECODE_ERROR_MISSING_REFERENCE) != 0 && aFlag == 0 && m_nLastFrameNum >= 0)
        aFlag = 0x10000u | static_cast<uint32_t>(m_nLastFrameNum & 0xFFFF);
    const bool copied = CopyOut(aOutput, aOutputLength, aWidth, aHeight);
    av_frame_unref(m_pFrame);
    return copied;
}

bool CH264Decoder::CopyOut(uint8_t** aOutput, int32_t* aOutputLength, int32_t* aWidth, int32_t* aHeight)
{
    const size_t size = DecodedPictureSize(m_pFrame->width, m_pFrame->height, m_nFormat);
    if (size == 0)
        return false;
    // The buffer only grows, so its size can exceed the picture's. The caller has to use
    // *aOutputLength, and the pointer holds this picture only until the next decode.
    if (m_Output.size() < size)
        m_Output.resize(size);
    if (CopyDecodedPicture(m_pFrame, m_nFormat, m_Output.data(), m_Output.size(), &m_pConverter) == 0)
        return false;
    *aOutput = m_Output.data();
    *aOutputLength = static_cast<int32_t>(size);
    *aWidth = m_pFrame->width;
    *aHeight = m_pFrame->height;
    return true;
}

bool CH264Decoder::DecodeFrames(const VideoDecoderInput* aPieces, int aCount, uint8_t** aOutput, int32_t* aOutputLength,
                                int32_t* aWidth, int32_t* aHeight)
{
    if (aPieces == nullptr || aCount <= 0)
        return false;
    m_Joined.clear();
    for (int i = 0; i < aCount; ++i) {
        if (aPieces[i].pData == nullptr || aPieces[i].nLength <= 0)
            continue;
        // Too much data fails the call as a whole, before anything reaches the codec.
        if (m_Joined.size() + aPieces[i].nLength > kJoinedSize) {
            ZR_LOG_WRITE_A(2, "CH264Decoder::DecodeFrames: %d pieces exceed %u bytes", aCount,
                           static_cast<unsigned>(kJoinedSize));
            return false;
        }
        m_Joined.insert(m_Joined.end(), aPieces[i].pData, aPieces[i].pData + aPieces[i].nLength);
    }
    // If all pieces were skipped, the length is 0 and DecodeFrame returns false.
    int32_t length = static_cast<int32_t>(m_Joined.size());
    // This call has no parameter for the loss report, so the word is dropped here.
    uint32_t flag = 0;
    return DecodeFrame(m_Joined.data(), length, aOutput, aOutputLength, aWidth, aHeight, flag);
}

int CreateH264Decoder(IVideoDecoder** aDecoder)
{
    if (aDecoder == nullptr)
        return 0;
    auto* decoder = new (std::nothrow) CH264Decoder();
    // The constructor cannot return an error, so a decoder without a codec is detected and deleted
    // here.
    if (decoder != nullptr && !decoder->IsUsable()) {
        delete decoder;
        decoder = nullptr;
    }
    *aDecoder = decoder;
    return decoder != nullptr ? 1 : 0;
}

void DestroyH264Decoder(IVideoDecoder* aDecoder)
{
    delete aDecoder;
}
