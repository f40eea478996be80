// Arbitrary bytes as received video: a coded H.263 picture, RTP packets of an H.263 picture, or an H.264 access
// unit. Every reader stays inside its bytes and a picture handed out fits the size it reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "H263Decoder.h"
#include "H264Decoder.h"
#include "KwFuzzCheck.h"

namespace {

constexpr int kOutputBytes = 2359312;

// The size a picture of aWidth x aHeight has in aFormat.
bool FitsFormat(int32_t aLength, int aWidth, int aHeight, int aFormat)
{
    if (aWidth <= 0 || aHeight <= 0 || aLength <= 0)
        return false;
    const int64_t luma = int64_t{aWidth} * aHeight;
    if (aFormat == VIDEO_DECODER_OUTPUT_RGB24)
        return aLength == luma * 3;
    return aLength == luma + 2 * int64_t{(aWidth + 1) / 2} * ((aHeight + 1) / 2);
}

void DecodeH263Picture(const std::vector<uint8_t>& aBytes, int aFormat)
{
    h263dec_state* state = h263_create_decoder(0);
    if (state == nullptr)
        return;
    state->nOutputFormat = aFormat;
    std::vector<uint8_t> out(kOutputBytes);
    // Twice: the second picture predicts from whatever the first left.
    for (int round = 0; round < 2; ++round) {
        int length = kOutputBytes, width = 0, height = 0, got = 0, lost = 0;
        const int used = h263_decode(state, aBytes.empty() ? nullptr : aBytes.data(), static_cast<int>(aBytes.size()),
                                     out.data(), &length, &width, &height, &got, &lost);
        if (got != 0) {
            KwFuzzCheck(used >= 0 && lost == 0);
            KwFuzzCheck(FitsFormat(length, width, height, aFormat) && length <= kOutputBytes);
        }
    }
    h263_destroy_decoder(state);
}

// The bytes as packets, each after a two-byte length; every packet in a buffer of its own exact size.
void DecodeH263Packets(const uint8_t* aData, size_t aSize)
{
    std::vector<std::vector<uint8_t>> packets;
    for (size_t pos = 0; pos + 2 <= aSize && packets.size() < 64;) {
        size_t n = (size_t{aData[pos]} << 8) | aData[pos + 1];
        pos += 2;
        if (n > aSize - pos)
            n = aSize - pos;
        packets.emplace_back(aData + pos, aData + pos + n);
        pos += n;
    }
    std::vector<VideoDecoderInput> pieces;
    for (const auto& p : packets)
        pieces.push_back({p.empty() ? nullptr : p.data(), static_cast<int32_t>(p.size()), 0});
    IVideoDecoder* decoder = nullptr;
    if (CreateH263Decoder(&decoder) == 0)
        return;
    uint8_t* out = nullptr;
    int32_t length = 0, width = 0, height = 0;
    if (decoder->DecodeFrames(pieces.data(), static_cast<int>(pieces.size()), &out, &length, &width, &height))
        KwFuzzCheck(out != nullptr && FitsFormat(length, width, height, VIDEO_DECODER_OUTPUT_I420));
    DestroyH263Decoder(decoder);
}

void DecodeH264(const std::vector<uint8_t>& aBytes, int aFormat)
{
    IVideoDecoder* decoder = nullptr;
    if (CreateH264Decoder(&decoder) == 0)
        return;
    decoder->SetOutputFormat(aFormat);
    for (int round = 0; round < 2; ++round) {
        int32_t length = static_cast<int32_t>(aBytes.size());
        uint8_t* out = nullptr;
        int32_t outLength = 0, width = 0, height = 0;
        uint32_t flag = 0;
        if (decoder->DecodeFrame(aBytes.empty() ? nullptr : aBytes.data(), length, &out, &outLength, &width, &height,
                                 flag))
            KwFuzzCheck(out != nullptr && FitsFormat(outLength, width, height, aFormat));
    }
    DestroyH264Decoder(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 262144)
        return 0;
    const int format = (aData[0] & 0x10) != 0 ? VIDEO_DECODER_OUTPUT_RGB24 : VIDEO_DECODER_OUTPUT_I420;
    // An exact-size copy, so a read past the input is caught.
    std::vector<uint8_t> body(aData + 1, aData + aSize);
    switch (aData[0] % 3) {
    case 0:
        DecodeH263Picture(body, format);
        break;
    case 1:
        DecodeH263Packets(body.data(), body.size());
        break;
    default:
        DecodeH264(body, format);
        break;
    }
    return 0;
}
