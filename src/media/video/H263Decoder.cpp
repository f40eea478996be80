/*
 * Turns H.263 pictures into I420 or RGB24 output through libavcodec, starting from one whole
 * picture or from the RTP packets that carry it. Packets are checked in order and their payloads
 * joined into one buffer, which then takes the same path as a whole picture: into the codec, out
 * as a frame, converted into the object's output buffer. The damage flag in the decoder state
 * outlives single calls, so one bad picture holds back those after it. Both work buffers are made
 * on first use and kept, so an output pointer is good only until the next decode or the decoder's
 * end.
 */
#include "H263Decoder.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "DecodedPicture.h"
#include "ZrLog.h"

// Named, not anonymous: the engine builds as one unit with the encoder's file.
namespace h263dec {

// Room for the largest picture the play channel hands over, and for its decoded form.
constexpr size_t kBufferBytes = 2359312;
// The fixed part of an RTP header, before contributing sources and an extension.
constexpr int kRtpHeaderBytes = 12;
// 34 is the static RTP number for H.263; of the dynamic range only its first number, 96, is taken.
constexpr int kPayloadTypeDynamic = 96;
constexpr int kPayloadTypeH263 = 34;

uint16_t ReadBigEndian16(const uint8_t* aFrom)
{
    return static_cast<uint16_t>((aFrom[0] << 8) | aFrom[1]);
}

// The damaged-picture path: no picture, and the group stays held back.
int Damaged(h263dec_state* aState, int* aLostFlag)
{
    *aLostFlag = 1;
    // Outlives this call; only an unmarked intra picture that decodes clears it.
    aState->bGroupDamaged = 1;
    av_frame_unref(aState->pFrame);
    ZR_LOG_WRITE_A(2, "h263_decode: output len is negative ,so this image is damaged");
    return -1;
}

} // namespace h263dec

extern "C" h263dec_state* h263_create_decoder(int)
{
    // The braces zero every pointer, which lets h263_destroy_decoder release a state that is only
    // partly built.
    auto* state = new (std::nothrow) h263dec_state{};
    if (state == nullptr) {
        ZR_LOG_WRITE_A(1, "h263_create_decoder: error , not malloc memery for ph263dec_state");
        return nullptr;
    }
    // This level is global to libavutil, so it silences other users of the library in the process
    // too.
    av_log_set_level(AV_LOG_QUIET);
    state->nOutputFormat = VIDEO_DECODER_OUTPUT_I420;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    if (codec == nullptr) {
        ZR_LOG_WRITE_A(1, "h263_create_decoder: error , does not find h263 decoder");
        delete state;
        return nullptr;
    }
    state->pContext = avcodec_alloc_context3(codec);
    state->pFrame = av_frame_alloc();
    state->pPacket = av_packet_alloc();
    // One check serves all three allocations, because the free functions accept whichever of them
    // is null.
    if (state->pContext == nullptr || state->pFrame == nullptr || state->pPacket == nullptr) {
        h263_destroy_decoder(state);
        return nullptr;
    }
    // These settings must come before avcodec_open2. One thread rules out frame threading, which
    // would hand a picture out some packets late, while h263_decode wants the picture of the
    // packet just sent.
    state->pContext->thread_count = 1;
    // A peer's picture header cannot make us allocate beyond the largest picture the engine handles.
    state->pContext->max_pixels = kVideoDecoderMaxPixels;
    state->pContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // A picture with a broken macroblock is an error, not a concealed picture: the group rule decides on it.
    state->pContext->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(state->pContext, codec, nullptr) < 0) {
        ZR_LOG_WRITE_A(1, "h263_create_decoder: error , does not open h263 decoder");
        h263_destroy_decoder(state);
        return nullptr;
    }
    return state;
}

extern "C" int h263_decode(h263dec_state* aState, const uint8_t* aData, int aLength, uint8_t* aOutput,
                           int* aOutputLength, int* aWidth, int* aHeight, int* aGotPicture, int* aLostFlag)
{
    if (aState == nullptr) {
        ZR_LOG_WRITE_A(1, "h263_decode: ph263dec_state is 0, so do not decode");
        return -1;
    }
    *aGotPicture = 0;
    // The room is read before the same variable is zeroed, so that later failures report a length
    // of 0.
    const int capacity = *aOutputLength;
    *aOutputLength = 0;
    if (aData == nullptr || aLength <= 0)
        return -1;
    // Kept apart because *aLostFlag is overwritten below. A marked picture is still decoded, but
    // even an intra one then cannot end the hold.
    const bool markedLost = *aLostFlag != 0;
    if (markedLost)
        aState->bGroupDamaged = 1;
    // The packet only borrows the caller's bytes for the send; the pointer is cleared right after
    // so that the state keeps none to memory it does not own.
    aState->pPacket->data = const_cast<uint8_t*>(aData);
    aState->pPacket->size = aLength;
    const int sent = avcodec_send_packet(aState->pContext, aState->pPacket);
    aState->pPacket->data = nullptr;
    aState->pPacket->size = 0;
    // EAGAIN here means the codec wants a frame taken out first, which is no sign of damage.
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return h263dec::Damaged(aState, aLostFlag);
    const int received = avcodec_receive_frame(aState->pContext, aState->pFrame);
    // No picture came, yet this is no error: the length is returned with *aGotPicture at 0, and
    // DecodeFrame turns that into false.
    if (received == AVERROR(EAGAIN)) {
        ZR_LOG_WRITE_A(2, "h263_decode: got_picture is 0 ,so not output image");
        return aLength;
    }
    AVFrame* frame = aState->pFrame;
    // A frame can be received successfully and still carry error marks, so the return code alone
    // does not decide.
    if (received < 0 || frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0)
        return h263dec::Damaged(aState, aLostFlag);
    // An intra picture predicts from no earlier one, so it can end the hold. With a damaged I,
    // then P, P and a whole I, the first three calls return -1 and the fourth gives a picture.
    if (frame->pict_type == AV_PICTURE_TYPE_I && !markedLost)
        aState->bGroupDamaged = 0;
    *aLostFlag = aState->bGroupDamaged;
    if (*aLostFlag != 0) {
        ZR_LOG_WRITE_A(2, "h263_decode: the I frame is damaged, so the GOP will not be shown:%d", *aLostFlag);
        ZR_LOG_WRITE_A(2, "h263_decode: pDecFrameLostFlag is 1, so not putput image");
        av_frame_unref(frame);
        return -1;
    }
    const size_t size = CopyDecodedPicture(frame, aState->nOutputFormat, aOutput,
                                           capacity > 0 ? static_cast<size_t>(capacity) : 0, &aState->pConverter);
    // Read before the unref, which resets the frame's fields.
    const int width = frame->width;
    const int height = frame->height;
    av_frame_unref(frame);
    if (size == 0) {
        ZR_LOG_WRITE_A(2, "h263_decode: a %dx%d picture does not fit the output", width, height);
        return -1;
    }
    *aOutputLength = static_cast<int>(size);
    *aWidth = width;
    *aHeight = height;
    *aGotPicture = 1;
    return aLength;
}

extern "C" void h263_destroy_decoder(h263dec_state* aState)
{
    if (aState == nullptr)
        return;
    avcodec_free_context(&aState->pContext);
    av_frame_free(&aState->pFrame);
    av_packet_free(&aState->pPacket);
    sws_freeContext(aState->pConverter);
    delete aState;
}

CH263Decoder::CH263Decoder()
{
    // A constructor cannot return failure, so a null state stands for it; CreateH263Decoder asks
    // IsUsable.
    m_pState = h263_create_decoder(0);
    if (m_pState == nullptr)
        ZR_LOG_WRITE_A(1, "CH263Decoder::CH263Decoder: error , does not create h263 decoder###################");
}

CH263Decoder::~CH263Decoder()
{
    h263_destroy_decoder(m_pState);
    delete[] m_pOutdata;
    delete[] m_pJoined;
}

int CH263Decoder::SetOutputFormat(int aFormat)
{
    // Numbers outside 1 to 24 fall back to I420. Others are stored unchecked, and DecodeFrame
    // refuses those that are neither I420 nor RGB24.
    m_nFormat = aFormat < 1 || aFormat > 24 ? VIDEO_DECODER_OUTPUT_I420 : aFormat;
    return m_nFormat;
}

bool CH263Decoder::DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength,
                               int32_t* aWidth, int32_t* aHeight, uint32_t& aFlag)
{
    if (m_pOutdata == nullptr) {
        m_pOutdata = new (std::nothrow) uint8_t[h263dec::kBufferBytes];
        if (m_pOutdata == nullptr) {
            ZR_LOG_WRITE_A(1, "CH263Decoder::DecodeFrame: error , do not alloc memery for m_pOutdata");
            return false;
        }
    }
    if (m_nFormat != VIDEO_DECODER_OUTPUT_I420 && m_nFormat != VIDEO_DECODER_OUTPUT_RGB24) {
        ZR_LOG_WRITE_A(1, "CH263Decoder::DecodeFrame: error , color type is not right");
        return false;
    }
    if (m_pState == nullptr || aOutput == nullptr || aOutputLength == nullptr || aWidth == nullptr ||
        aHeight == nullptr)
        return false;
    // Copied for each picture, so a new format takes effect with the next one.
    m_pState->nOutputFormat = m_nFormat;
    int length = static_cast<int>(h263dec::kBufferBytes);
    int width = 0, height = 0, got = 0;
    int lost = aFlag != 0 ? 1 : 0;
    const int used = h263_decode(m_pState, aData, aLength, m_pOutdata, &length, &width, &height, &got, &lost);
    // Written back on failure too, so the caller learns that the picture is held back.
    aFlag = static_cast<uint32_t>(lost);
    if (used < 0 || got == 0) {
        ZR_LOG_WRITE_A(2,
                       "CH263Decoder::DecodeFrame: decoder return value are not right, so not output image for "
                       "display, len:%d, got_picture:%d",
                       used, got);
        return false;
    }
    aLength = used;
    *aOutput = m_pOutdata;
    *aOutputLength = length;
    *aWidth = width;
    *aHeight = height;
    return true;
}

// Takes one RTP packet's RFC 2190 payload into the picture; false refuses the packet (and so the picture).
bool CH263Decoder::AppendPacket(const uint8_t* aPacket, int32_t aLength, int& aPreviousEbit)
{
    if (aPacket == nullptr || aLength < h263dec::kRtpHeaderBytes)
        return false;
    const size_t length = static_cast<size_t>(aLength);
    const int payloadType = aPacket[1] & 0x7F;
    if ((aPacket[0] >> 6) != 2 ||
        (payloadType != h263dec::kPayloadTypeDynamic && payloadType != h263dec::kPayloadTypeH263)) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: not an h263 rtp packet, first bytes %02x %02x", aPacket[0],
                       aPacket[1]);
        return false;
    }
    // The low four bits count contributing sources of four bytes each: with two of them the header
    // is 12 + 8 = 20 bytes.
    size_t header = h263dec::kRtpHeaderBytes + 4 * static_cast<size_t>(aPacket[0] & 0x0F);
    if ((aPacket[0] & 0x10) != 0) {
        if (header + 4 > length)
            return false;
        // The extension's length counts 32-bit words after its own first four bytes, so a length
        // of 3 adds 4 + 12 = 16.
        header += 4 + 4 * static_cast<size_t>(h263dec::ReadBigEndian16(aPacket + header + 2));
    }
    // At least one payload byte must remain, since payload[0] is read below.
    if (header >= length) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: rtp header of %u bytes in a packet of %d",
                       static_cast<unsigned>(header), aLength);
        return false;
    }
    const int sequence = h263dec::ReadBigEndian16(aPacket + 2);
    // The mask handles the 16-bit wrap: 0 after 65535 gives 1 and passes. A gap, a repeat (0) or a
    // swapped packet does not.
    if (m_nLastSequence >= 0 && ((sequence - m_nLastSequence) & 0xFFFF) != 1) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: packet %d follows %d", sequence, m_nLastSequence);
        return false;
    }
    m_nLastSequence = sequence;
    const uint8_t* payload = aPacket + header;
    const size_t payloadLength = length - header;
    const bool f = (payload[0] & 0x80) != 0;
    const bool p = (payload[0] & 0x40) != 0;
    if (!f && p) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: payload header with P and without F");
        return false;
    }
    // Mode A has 4 header bytes, mode B (F alone) 8, and mode C (F and P) 12.
    const size_t payloadHeader = !f ? 4 : (p ? 12 : 8);
    if (payloadHeader > payloadLength)
        return false;
    int sbit = (payload[0] >> 3) & 7;
    const int ebit = payload[0] & 7;
    // The unused bits at the end of one payload and the start of the next must fill one byte, as 3
    // and 5 do, or both be 0. A mismatch does not refuse the packet: its first byte is then
    // appended whole.
    if ((aPreviousEbit + sbit) % 8 != 0) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: sbit:%d does not fit prev ebit:%d", sbit, aPreviousEbit);
        sbit = 0;
    }
    const uint8_t* data = payload + payloadHeader;
    size_t count = payloadLength - payloadHeader;
    if (count == 0)
        return true;
    if (m_nJoined + count > h263dec::kBufferBytes) {
        ZR_LOG_WRITE_A(2, "CH263Decoder::DecodeFrames: the picture exceeds %u bytes",
                       static_cast<unsigned>(h263dec::kBufferBytes));
        return false;
    }
    // The first byte's high bits finish the last byte of the picture so far; without one they are dropped.
    if (sbit != 0 && m_nJoined > 0) {
        uint8_t& last = m_pJoined[m_nJoined - 1];
        // With an EBIT of 3 and an SBIT of 5, the masks keep the upper five bits of the old byte
        // and the lower three of the new: 0xA8 and 0x05 join to 0xAD. That byte is then used up,
        // hence the step past it.
        last = static_cast<uint8_t>((last & (0xFF << aPreviousEbit)) | (data[0] & (0xFF >> sbit)));
        ++data;
        --count;
    }
    std::memcpy(m_pJoined + m_nJoined, data, count);
    m_nJoined += count;
    // Belongs to the byte now last in the buffer, so it changes only once bytes were taken.
    aPreviousEbit = ebit;
    return true;
}

bool CH263Decoder::DecodeFrames(const VideoDecoderInput* aPieces, int aCount, uint8_t** aOutput, int32_t* aOutputLength,
                                int32_t* aWidth, int32_t* aHeight)
{
    if (aPieces == nullptr || aCount <= 0)
        return false;
    if (m_pJoined == nullptr) {
        m_pJoined = new (std::nothrow) uint8_t[h263dec::kBufferBytes];
        if (m_pJoined == nullptr)
            return false;
    }
    // Each call starts a new picture: nothing joined earlier remains, and -1 lets any sequence
    // number come first.
    m_nJoined = 0;
    m_nLastSequence = -1;
    int previousEbit = 0;
    for (int i = 0; i < aCount; ++i)
        if (!AppendPacket(aPieces[i].pData, aPieces[i].nLength, previousEbit))
            return false;
    if (m_nJoined == 0)
        return false;
    // DecodeFrame writes to both of these, but they end here: a held-back picture shows to this
    // caller only as false.
    int32_t length = static_cast<int32_t>(m_nJoined);
    uint32_t flag = 0;
    return DecodeFrame(m_pJoined, length, aOutput, aOutputLength, aWidth, aHeight, flag);
}

int CreateH263Decoder(IVideoDecoder** aDecoder)
{
    if (aDecoder == nullptr)
        return 0;
    // An object whose codec could not be set up is deleted here, so the caller gets a usable
    // decoder or null.
    auto* decoder = new (std::nothrow) CH263Decoder();
    if (decoder != nullptr && !decoder->IsUsable()) {
        delete decoder;
        decoder = nullptr;
    }
    *aDecoder = decoder;
    return decoder != nullptr ? 1 : 0;
}

void DestroyH263Decoder(IVideoDecoder* aDecoder)
{
    delete aDecoder;
}
