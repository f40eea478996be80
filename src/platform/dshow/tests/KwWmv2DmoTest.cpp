/*
 * Drives the WMV2 encoder through its media object interface and checks what comes out by decoding
 * it with libavcodec. OpenWmv2 takes an encoder through the needed order: input type, the output
 * type offered for it, codec data, output type set. The first two tests start from that encoder
 * and look at orientation, time stamps, key frames and packets split over small buffers. The last
 * one makes its own encoder and checks which types are refused.
 */
#include <gtest/gtest.h>

#include "KwDmoTestKit.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// The format block allocated here belongs to the returned struct, so each caller ends with
// MoFreeMediaType on it.
DMO_MEDIA_TYPE VideoType(const GUID& aSubtype, LONG aWidth, LONG aHeight, DWORD aCompression, WORD aBits)
{
    DMO_MEDIA_TYPE type{};
    MoInitMediaType(&type, sizeof(VIDEOINFOHEADER));
    type.majortype = MEDIATYPE_Video;
    type.subtype = aSubtype;
    type.formattype = FORMAT_VideoInfo;
    auto* format = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    // In units of 100 ns: 2000000 is 0.2 s, five frames a second, the same step the first test
    // gives its time stamps.
    format->AvgTimePerFrame = 2000000;
    format->dwBitRate = 1000000;
    format->bmiHeader.biSize = 40;
    format->bmiHeader.biWidth = aWidth;
    format->bmiHeader.biHeight = aHeight;
    format->bmiHeader.biPlanes = 1;
    format->bmiHeader.biBitCount = aBits;
    format->bmiHeader.biCompression = aCompression;
    return type;
}

// The encoder set up as the recorder does it; its codec data in aPrivate.
IMediaObject* OpenWmv2(LONG aWidth, LONG aHeight, std::vector<BYTE>* aPrivate)
{
    IMediaObject* encoder = KwDmoMake(CLSID_CWMV8EncMediaObject);
    if (encoder == nullptr)
        return nullptr;
    DMO_MEDIA_TYPE input = VideoType(MEDIASUBTYPE_RGB32, aWidth, aHeight, BI_RGB, 32);
    EXPECT_EQ(S_OK, encoder->SetInputType(0, &input, 0));
    MoFreeMediaType(&input);
    DMO_MEDIA_TYPE output{};
    EXPECT_EQ(S_OK, encoder->GetOutputType(0, 0, &output));
    EXPECT_EQ(MEDIASUBTYPE_WMV2, output.subtype);
    IWMCodecPrivateData* codecData = nullptr;
    EXPECT_EQ(S_OK, encoder->QueryInterface(IID_IWMCodecPrivateData, reinterpret_cast<void**>(&codecData)));
    ULONG size = 0;
    // The codec data depends on the output type, so asking before one is given has to fail.
    EXPECT_EQ(DMO_E_TYPE_NOT_SET, codecData->GetPrivateData(nullptr, &size));
    EXPECT_EQ(S_OK, codecData->SetPartialOutputType(&output));
    // A null buffer asks for the size alone, which then sizes aPrivate.
    EXPECT_EQ(S_OK, codecData->GetPrivateData(nullptr, &size));
    aPrivate->resize(size);
    // One byte too few must be refused. The call gets its own variable so that size still holds
    // the full length for the real call below.
    ULONG small = size - 1;
    EXPECT_EQ(KW_E_NOT_SUFFICIENT_BUFFER, codecData->GetPrivateData(aPrivate->data(), &small));
    EXPECT_EQ(S_OK, codecData->GetPrivateData(aPrivate->data(), &size));
    codecData->Release();
    EXPECT_EQ(S_OK, encoder->SetOutputType(0, &output, 0));
    MoFreeMediaType(&output);
    return encoder;
}

} // namespace

TEST(KwWmv2DmoTest, ABottomUpFrameComesOutUprightWithKeyFramesMarked)
{
    const LONG width = 320;
    const LONG height = 240;
    std::vector<BYTE> codecData;
    IMediaObject* encoder = OpenWmv2(width, height, &codecData);
    ASSERT_NE(nullptr, encoder);
    EXPECT_EQ(4u, codecData.size());

    // Bottom-up: the first rows in memory are the picture's bottom (dark), the last its top (white).
    std::vector<BYTE> frame(width * height * 4);
    for (LONG y = 0; y < height; ++y) {
        // Rows 0 to 119 get 16 and rows 120 to 239 get 235. All four bytes of a pixel are equal,
        // so the picture is grey and the channel order cannot affect the result.
        BYTE level = y < height / 2 ? 16 : 235;
        std::memset(&frame[static_cast<size_t>(y) * width * 4], level, width * 4);
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_WMV2);
    ASSERT_NE(nullptr, codec);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    decoder->width = width;
    decoder->height = height;
    // libavcodec may read past the end of the codec data, hence the zeroed padding. The block
    // comes from its own allocator because avcodec_free_context frees it.
    decoder->extradata = static_cast<uint8_t*>(av_mallocz(codecData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(decoder->extradata, codecData.data(), codecData.size());
    decoder->extradata_size = static_cast<int>(codecData.size());
    ASSERT_EQ(0, avcodec_open2(decoder, codec, nullptr));
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    int pictures = 0;
    for (int i = 0; i < 12; ++i) {
        // Times run 5, 2000005, 4000005 and so on. The odd 5 shows that the encoder hands back the
        // time it was given and does not work it out from a frame count.
        REFERENCE_TIME time = i * 2000000LL + 5;
        std::vector<KwDmoOutput> outs =
            KwDmoRun(encoder, frame.data(), frame.size(), DMO_INPUT_DATA_BUFFERF_TIME, time);
        // One packet for each frame at once: the encoder may not hold frames back.
        ASSERT_EQ(1u, outs.size());
        EXPECT_EQ(time, outs[0].m_time);
        // Only the first of the twelve packets may carry the key frame mark.
        EXPECT_EQ(i == 0, (outs[0].m_status & DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT) != 0) << i;
        ASSERT_EQ(0, av_new_packet(packet, static_cast<int>(outs[0].m_bytes.size())));
        std::memcpy(packet->data, outs[0].m_bytes.data(), outs[0].m_bytes.size());
        ASSERT_EQ(0, avcodec_send_packet(decoder, packet));
        // The decoder keeps its own reference to what it needs, so the packet can be emptied here
        // and filled again in the next round.
        av_packet_unref(packet);
        while (avcodec_receive_frame(decoder, picture) == 0) {
            ++pictures;
            // Row 10 of the luma plane is near the top of the decoded picture. In the usual 16 to
            // 235 luma range, level 235 becomes about 218 and level 16 about 30, so 200 and 60
            // leave room for coding loss, while a flipped picture fails both checks.
            EXPECT_GT(picture->data[0][10 * picture->linesize[0] + 10], 200); // top rows
            EXPECT_LT(picture->data[0][(height - 10) * picture->linesize[0] + 10], 60); // bottom rows
            av_frame_unref(picture);
        }
    }
    // The decoder is not drained at the end, so it may still hold one of the twelve pictures.
    EXPECT_GE(pictures, 11);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);

    // A frame shorter than the picture is refused.
    IMediaBuffer* small = nullptr;
    // 100 bytes against the 320 * 240 * 4 = 307200 a whole frame takes.
    ASSERT_EQ(S_OK, CMediaBuffer::Create(100, &small));
    small->SetLength(100);
    EXPECT_EQ(E_INVALIDARG, encoder->ProcessInput(0, small, 0, 0, 0));
    small->Release();
    encoder->Release();
}

TEST(KwWmv2DmoTest, APacketLargerThanTheBufferComesInPiecesMarkedIncomplete)
{
    std::vector<BYTE> codecData;
    IMediaObject* encoder = OpenWmv2(64, 48, &codecData);
    ASSERT_NE(nullptr, encoder);
    std::vector<BYTE> frame(64 * 48 * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(i * 7919 % 251); // noise: a large key frame
    }
    std::vector<KwDmoOutput> whole = KwDmoRun(encoder, frame.data(), frame.size(), 0, 0);
    ASSERT_EQ(1u, whole.size());
    // Shows that noise of this size codes to well over the 100 bytes used for the split run below.
    ASSERT_GT(whole[0].m_bytes.size(), 200u);
    EXPECT_EQ(0u, whole[0].m_status & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE);

    // While output is waiting no input is taken.
    IMediaBuffer* in = nullptr;
    ASSERT_EQ(S_OK, CMediaBuffer::Create(static_cast<DWORD>(frame.size()), &in));
    in->SetLength(static_cast<DWORD>(frame.size()));
    // The output of this input is left uncollected on purpose, so the second call meets an encoder
    // that is still full.
    ASSERT_EQ(S_OK, encoder->ProcessInput(0, in, 0, 0, 0));
    EXPECT_EQ(DMO_E_NOTACCEPTING, encoder->ProcessInput(0, in, 0, 0, 0));
    in->Release();
    // Drops the waiting packet; without this the next input would be refused as well.
    ASSERT_EQ(S_OK, encoder->Flush());
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<BYTE>(i * 104729 % 241); // other noise: a large frame again
    }

    // The last argument, left out in the other calls, is 100 here, and the one packet has to
    // arrive in several parts.
    std::vector<KwDmoOutput> pieces = KwDmoRun(encoder, frame.data(), frame.size(), 0, 0, 100);
    ASSERT_GT(pieces.size(), 1u);
    std::vector<BYTE> joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // With three pieces, 0 and 1 must be marked incomplete and 2 must not: the missing mark is
        // how a reader knows the packet has ended.
        EXPECT_EQ(i + 1 < pieces.size(), (pieces[i].m_status & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE) != 0) << i;
        joined.insert(joined.end(), pieces[i].m_bytes.begin(), pieces[i].m_bytes.end());
    }
    EXPECT_GT(joined.size(), 100u);
    encoder->Release();
}

TEST(KwWmv2DmoTest, RefusesOddSizesAndOtherCodes)
{
    struct Case
    {
        GUID m_subtype;
        LONG m_width;
        LONG m_height;
        WORD m_bits;
        HRESULT m_result;
    };
    // Height -768 means rows stored top-down and is accepted like a positive one. The refused rows
    // each break one rule: odd sides, 24 bits with a 32-bit subtype, no width, and a subtype that
    // is audio.
    const Case inputs[] = {
        {MEDIASUBTYPE_RGB32, 1024, 768, 32, S_OK},
        {MEDIASUBTYPE_RGB32, 1366, -768, 32, S_OK},
        {MEDIASUBTYPE_RGB32, 1023, 767, 32, DMO_E_TYPE_NOT_ACCEPTED},
        {MEDIASUBTYPE_RGB32, 320, 240, 24, DMO_E_TYPE_NOT_ACCEPTED},
        {MEDIASUBTYPE_RGB32, 0, 240, 32, DMO_E_TYPE_NOT_ACCEPTED},
        {MEDIASUBTYPE_PCM, 320, 240, 32, DMO_E_TYPE_NOT_ACCEPTED},
    };
    IMediaObject* encoder = KwDmoMake(CLSID_CWMVEncMediaObject2);
    ASSERT_NE(nullptr, encoder);
    for (const Case& c : inputs) {
        DMO_MEDIA_TYPE type = VideoType(c.m_subtype, c.m_width, c.m_height, BI_RGB, c.m_bits);
        // With the test-only flag a type is judged but not set, so the accepted rows leave no
        // input type behind.
        EXPECT_EQ(c.m_result, encoder->SetInputType(0, &type, DMO_SET_TYPEF_TEST_ONLY)) << c.m_width;
        MoFreeMediaType(&type);
    }
    DMO_MEDIA_TYPE input = VideoType(MEDIASUBTYPE_RGB32, 320, 240, BI_RGB, 32);
    // Set for real this time, because the output types below are judged against the input's size.
    ASSERT_EQ(S_OK, encoder->SetInputType(0, &input, 0));
    MoFreeMediaType(&input);
    // The output must say WMV2 and the input's size.
    DMO_MEDIA_TYPE wrongCode = VideoType(MEDIASUBTYPE_WMV2, 320, 240, KwMakeFourCC('M', 'S', 'S', '2'), 24);
    EXPECT_EQ(DMO_E_TYPE_NOT_ACCEPTED, encoder->SetOutputType(0, &wrongCode, 0));
    MoFreeMediaType(&wrongCode);
    DMO_MEDIA_TYPE wrongSize = VideoType(MEDIASUBTYPE_WMV2, 640, 480, KwMakeFourCC('W', 'M', 'V', '2'), 24);
    EXPECT_EQ(DMO_E_TYPE_NOT_ACCEPTED, encoder->SetOutputType(0, &wrongSize, 0));
    MoFreeMediaType(&wrongSize);
    encoder->Release();
}
