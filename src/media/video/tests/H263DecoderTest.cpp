// The H.263 decoder over our own encoder's pictures and packets and over ffmpeg's stream.
#include "H263Decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "H263Encoder.h"
#include "KwTestChild.h"
#include "KwTestRfc2190.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestVideoFrames.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
// 176 * 144 = 25344 bytes of luma; each chroma plane is a quarter of that, 6336.
constexpr size_t kLuma = static_cast<size_t>(kWidth) * kHeight;
constexpr int kIntraPeriod = 6;

// The moving scene in the encoder's layout (Y, Cr, Cb) with a red square (Y 81, Cb 90, Cr 240) at (48, 48).
std::vector<uint8_t> Picture(int aIndex)
{
    std::vector<uint8_t> p = KwTestMovingPicture(kWidth, kHeight, aIndex);
    for (int y = 48; y < 80; ++y)
        for (int x = 48; x < 80; ++x)
            p[y * kWidth + x] = 81;
    // The encoder takes Cr before Cb, while the decoder's planar output has them the other way
    // round, so the two must not be mixed up here.
    uint8_t* cr = p.data() + kLuma;
    uint8_t* cb = cr + kLuma / 4;
    // Chroma has half the resolution in both directions, so luma 48 to 79 becomes 24 to 39.
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            cr[y * (kWidth / 2) + x] = 240;
            cb[y * (kWidth / 2) + x] = 90;
        }
    return p;
}

// Encoder and decoder come from create functions and must go back through the matching destroy
// functions, so unique_ptr needs its own deleters.
struct EncoderDeleter
{
    void operator()(IVideoEncoder* aEncoder) const { DestroyH263Encoder(aEncoder); }
};
struct DecoderDeleter
{
    void operator()(IVideoDecoder* aDecoder) const { DestroyH263Decoder(aDecoder); }
};

struct Decoded
{
    bool ok = false;
    // Goes both ways: 1 passed in marks the picture as lost, and on return 1 tells that the
    // decoder is holding pictures back.
    uint32_t flag = 0;
    std::vector<uint8_t> picture;
    int width = 0, height = 0;
};

struct CH263Pair
{
    std::unique_ptr<IVideoEncoder, EncoderDeleter> encoder;
    std::unique_ptr<IVideoDecoder, DecoderDeleter> decoder;
    // The create functions report success with 1, Init with 0. Tests that need a picture spread
    // over several packets pass a small quantiser, which codes finer and gives more bytes.
    explicit CH263Pair(int aQp = 5)
    {
        IVideoEncoder* e = nullptr;
        IVideoDecoder* d = nullptr;
        EXPECT_EQ(CreateH263Encoder(&e), 1);
        EXPECT_EQ(CreateH263Decoder(&d), 1);
        encoder.reset(e);
        decoder.reset(d);
        VideoEncoderInitParam p{};
        p.nWidth = kWidth;
        p.nHeight = kHeight;
        p.nFrameRate = 15;
        p.nQp = aQp;
        p.nKeyInterval = kIntraPeriod;
        EXPECT_EQ(encoder->Init(&p, 0), 0);
    }
    // One picture as the H.263 stream the play channel rebuilds from the payloads; aIntra tells its kind.
    std::vector<uint8_t> Code(int aIndex, bool* aIntra = nullptr)
    {
        std::vector<uint8_t> frame = Picture(aIndex);
        std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS, nullptr);
        std::vector<int32_t> sizes(H263_MAX_PAYLOADS, 0);
        uint8_t kind = 0;
        encoder->Encode(frame.data(), pointers.data(), sizes.data(), &kind);
        // The encoder reports an intra picture as kind 3.
        if (aIntra != nullptr)
            *aIntra = kind == 3;
        KwTestH263Stream stream;
        // The sizes were zeroed beforehand, so the first 0 marks the end of the payloads the
        // encoder filled in.
        for (int i = 0; i < H263_MAX_PAYLOADS && sizes[i] > 0; ++i)
            stream.AddPayload(pointers[i], sizes[i]);
        return stream.Bytes();
    }
    std::vector<std::vector<uint8_t>> CodeToRtp(int aIndex)
    {
        std::vector<uint8_t> frame = Picture(aIndex);
        VideoEncoderPacket* packets = nullptr;
        int count = 0;
        EXPECT_NE(encoder->EncodeToRtp(frame.data(), &packets, &count), 0);
        // The packets are copied out of the encoder's array, so tests can alter, drop or reorder
        // them.
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(packets[i].pPacket, packets[i].pPacket + packets[i].nLength);
        return out;
    }
};

Decoded Decode(IVideoDecoder& aDecoder, const std::vector<uint8_t>& aUnit, uint32_t aFlag = 0)
{
    Decoded o;
    o.flag = aFlag;
    int32_t length = static_cast<int32_t>(aUnit.size());
    uint8_t* out = nullptr;
    int32_t outLength = 0;
    // The flag may be changed by this call, which is why o.flag is passed and not aFlag. The
    // output pointer is used only on success, and its bytes are copied, so the result stays valid
    // over later decodes.
    o.ok = aDecoder.DecodeFrame(aUnit.data(), length, &out, &outLength, &o.width, &o.height, o.flag);
    if (o.ok)
        o.picture.assign(out, out + outLength);
    return o;
}

Decoded DecodePackets(IVideoDecoder& aDecoder, const std::vector<std::vector<uint8_t>>& aPackets)
{
    // The pieces only point into aPackets, which must stay unchanged until the decode returns.
    std::vector<VideoDecoderInput> pieces;
    for (const auto& p : aPackets)
        pieces.push_back({p.data(), static_cast<int32_t>(p.size()), 0});
    Decoded o;
    uint8_t* out = nullptr;
    int32_t outLength = 0;
    o.ok = aDecoder.DecodeFrames(pieces.data(), static_cast<int>(pieces.size()), &out, &outLength, &o.width, &o.height);
    if (o.ok)
        o.picture.assign(out, out + outLength);
    return o;
}

double PsnrToSource(const Decoded& aDecoded, int aIndex)
{
    // The source is in the encoder's order with Cr first; it is swapped to the decoder's order
    // before the two are compared byte by byte.
    std::vector<uint8_t> source = KwTestSwapChroma(Picture(aIndex).data(), kWidth, kHeight);
    return KwTestPsnr(aDecoded.picture.data(), source.data(), source.size());
}

std::vector<uint8_t> ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(H263DecoderTest, OurPicturesComeBackInPlanarOrderWithTheirColours)
{
    CH263Pair pair;
    IVideoDecoder& decoder = *pair.decoder;
    // The setter returns the format in force, so a refused value answers with the 24 that was
    // already set.
    EXPECT_EQ(decoder.SetOutputFormat(0), 24) << "outside 1 ... 24";
    EXPECT_EQ(decoder.SetOutputFormat(25), 24);
    for (int i = 0; i < 8; ++i) {
        Decoded o = Decode(decoder, pair.Code(i));
        ASSERT_TRUE(o.ok) << i;
        EXPECT_EQ(o.flag, 0u);
        ASSERT_EQ(o.width, kWidth);
        ASSERT_EQ(o.height, kHeight);
        ASSERT_EQ(o.picture.size(), kLuma * 3 / 2);
        EXPECT_GT(PsnrToSource(o, i), 32.0) << i;
        // Point (32, 32) of a chroma plane, which is luma (64, 64), inside the red square. U
        // starts after 25344 bytes of Y and V at 25344 * 5 / 4 = 31680.
        const size_t at = 32 * (kWidth / 2) + 32;
        EXPECT_NEAR(o.picture[kLuma + at], 90, 8) << "U after Y";
        EXPECT_NEAR(o.picture[kLuma * 5 / 4 + at], 240, 8) << "then V";
    }
    // Format 1 is packed with 3 bytes per pixel and red first, so a picture has 76032 bytes
    // instead of 38016.
    EXPECT_EQ(decoder.SetOutputFormat(1), 1);
    Decoded rgb = Decode(decoder, pair.Code(8));
    ASSERT_TRUE(rgb.ok);
    ASSERT_EQ(rgb.picture.size(), kLuma * 3);
    const uint8_t* red = &rgb.picture[(64 * kWidth + 64) * 3];
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 50);
    EXPECT_LT(red[2], 50);

    // Any value from 1 to 24 is taken by the setter; whether the decoder can write it only shows
    // when a picture is decoded.
    EXPECT_EQ(decoder.SetOutputFormat(7), 7);
    EXPECT_FALSE(Decode(decoder, pair.Code(9)).ok) << "a format the decoder cannot write";
    EXPECT_EQ(CreateH263Decoder(nullptr), 0);
    DestroyH263Decoder(nullptr);
}

// A picture that does not decode, or that the caller marks as lost, holds back the rest of its group: those
// pictures predict from the damage. The next intra picture is shown again.
TEST(H263DecoderTest, ADamagedPictureHoldsBackItsGroupUntilTheNextIntraPicture)
{
    struct
    {
        const char* what;
        bool markLost; // else the picture's bytes are broken
    } cases[] = {{"broken bytes", false}, {"marked lost", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CH263Pair pair;
        bool intra = false;
        ASSERT_TRUE(Decode(*pair.decoder, pair.Code(0, &intra)).ok);
        ASSERT_TRUE(intra);
        ASSERT_TRUE(Decode(*pair.decoder, pair.Code(1)).ok);
        // Picture 2 must be a predicted one: an intra picture would start a new group by itself.
        std::vector<uint8_t> damaged = pair.Code(2, &intra);
        ASSERT_FALSE(intra);
        uint32_t flag = 0;
        if (c.markLost) {
            flag = 1;
        } else {
            // Starting at a third leaves the beginning of the picture intact, so the damage lies
            // in the coded data and not in the start code.
            for (size_t k = damaged.size() / 3; k < damaged.size(); k += 7)
                damaged[k] = static_cast<uint8_t>(damaged[k] ^ 0x5A);
        }
        Decoded d = Decode(*pair.decoder, damaged, flag);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.flag, 1u);
        // Pictures 3 to 5 arrive undamaged, yet must be refused and flagged, because they predict
        // from the damaged one.
        for (int i = 3; i < kIntraPeriod; ++i) {
            std::vector<uint8_t> whole = pair.Code(i, &intra);
            ASSERT_FALSE(intra) << i;
            Decoded held = Decode(*pair.decoder, whole);
            EXPECT_FALSE(held.ok) << i;
            EXPECT_EQ(held.flag, 1u) << i;
        }
        // Picture 6 opens the next group. Code fills intra while the argument is built, so its
        // value can be checked afterwards.
        Decoded next = Decode(*pair.decoder, pair.Code(kIntraPeriod, &intra));
        ASSERT_TRUE(intra);
        ASSERT_TRUE(next.ok);
        EXPECT_EQ(next.flag, 0u);
        EXPECT_GT(PsnrToSource(next, kIntraPeriod), 32.0);
        EXPECT_TRUE(Decode(*pair.decoder, pair.Code(kIntraPeriod + 1)).ok) << "the new group is shown";
    }
}

TEST(H263DecoderTest, EmptyOrForeignInputGivesNoPicture)
{
    CH263Pair pair;
    // No bytes at all, bytes without a start code, and a start code with nothing of a picture
    // behind it.
    std::vector<std::vector<uint8_t>> inputs = {{}, std::vector<uint8_t>(300, 0xAB), {0, 0, 0x80, 0x02}};
    for (const auto& input : inputs)
        EXPECT_FALSE(Decode(*pair.decoder, input).ok) << input.size();
    EXPECT_TRUE(Decode(*pair.decoder, pair.Code(0)).ok) << "decoding goes on afterwards";

    // length goes in as the room in the output buffer. got starts at 1, so that the 0 expected
    // later must have been written by the decoder.
    int length = 100, width = 0, height = 0, got = 1, lost = 0;
    uint8_t out[100];
    EXPECT_EQ(h263_decode(nullptr, out, 1, out, &length, &width, &height, &got, &lost), -1);
    h263dec_state* state = h263_create_decoder(1);
    ASSERT_NE(state, nullptr);
    // A 176x144 picture needs 38016 bytes, far more than the 100 offered, so the decoder must
    // refuse and not write past the buffer.
    std::vector<uint8_t> picture = pair.Code(1);
    EXPECT_EQ(h263_decode(state, picture.data(), static_cast<int>(picture.size()), out, &length, &width, &height, &got,
                          &lost),
              -1)
        << "a picture larger than the output";
    EXPECT_EQ(got, 0);
    h263_destroy_decoder(state);
    h263_destroy_decoder(nullptr);
}

TEST(H263DecoderTest, PacketsOfOnePictureAreRebuiltAndDecoded)
{
    CH263Pair pair(2);
    for (int i = 0; i < 3; ++i) {
        std::vector<std::vector<uint8_t>> packets = pair.CodeToRtp(i);
        if (i == 0)
            ASSERT_GT(packets.size(), 2u) << "the intra picture is cut into several payloads";
        Decoded o = DecodePackets(*pair.decoder, packets);
        ASSERT_TRUE(o.ok) << i;
        ASSERT_EQ(o.width, kWidth);
        EXPECT_GT(PsnrToSource(o, i), 32.0) << i;
    }

    // Contributing sources and a header extension are skipped; payload type 96 is taken as well.
    std::vector<std::vector<uint8_t>> packets = pair.CodeToRtp(3);
    for (auto& p : packets) {
        // Two contributing sources of 4 bytes, then an extension header whose length field says
        // one 32-bit word, then that word: 16 bytes in all.
        std::vector<uint8_t> extra = {1, 2, 3, 4, 5, 6, 7, 8, 0xBE, 0xDE, 0, 1, 9, 9, 9, 9};
        // Sets the extension bit and a source count of 2, to match the inserted bytes.
        p[0] = static_cast<uint8_t>(p[0] | 0x10 | 2);
        // Only the payload type changes; the top bit is the marker and is kept.
        p[1] = static_cast<uint8_t>((p[1] & 0x80) | 96);
        // 12 is the length of the fixed RTP header; the sources and the extension belong right
        // behind it, before the H.263 payload header.
        p.insert(p.begin() + 12, extra.begin(), extra.end());
    }
    Decoded o = DecodePackets(*pair.decoder, packets);
    ASSERT_TRUE(o.ok);
    EXPECT_GT(PsnrToSource(o, 3), 32.0);
}

// A picture cut inside a byte: the end bits of the first payload and the start bits of the second are filled with
// ones, which only a merge of the shared byte drops.
TEST(H263DecoderTest, APictureCutInsideAByteIsMergedBack)
{
    CH263Pair pair(2);
    const std::vector<uint8_t> stream = pair.Code(0);
    IVideoDecoder* d = nullptr;
    ASSERT_EQ(CreateH263Decoder(&d), 1);
    // A decoder of its own produces the reference from the uncut stream. The picture is intra, so
    // it depends on no earlier one and can be decoded again for each cut.
    std::unique_ptr<IVideoDecoder, DecoderDeleter> whole(d);
    Decoded expected = Decode(*whole, stream);
    ASSERT_TRUE(expected.ok);
    for (int ebit : {1, 3, 7}) {
        const size_t cut = stream.size() / 2;
        // Builds a 12-byte RTP header with payload type 34, the same timestamp for both parts, and
        // the 4-byte H.263 mode A header. aFirst holds the number of start bits to ignore in bits
        // 3 to 5 and of end bits in bits 0 to 2.
        auto packet = [](uint16_t aSequence, uint8_t aFirst, const uint8_t* aData, size_t aCount) {
            std::vector<uint8_t> p = {0x80,
                                      34,
                                      static_cast<uint8_t>(aSequence >> 8),
                                      static_cast<uint8_t>(aSequence),
                                      0,
                                      0,
                                      0,
                                      1,
                                      0,
                                      0,
                                      0,
                                      2,
                                      aFirst,
                                      0x40,
                                      0,
                                      0};
            p.insert(p.end(), aData, aData + aCount);
            return p;
        };
        // For ebit 3 this is 7, the low three bits of the shared byte.
        const auto garbageLow = static_cast<uint8_t>((1 << ebit) - 1);
        // The byte at cut is sent in both packets, hence cut + 1 bytes here. With ebit 3 its upper
        // five bits are valid in this packet, and the second packet ignores 8 - 3 = 5 start bits
        // and supplies the lower three.
        std::vector<uint8_t> first = packet(7, static_cast<uint8_t>(ebit), stream.data(), cut + 1);
        first.back() |= garbageLow;
        std::vector<uint8_t> second =
            packet(8, static_cast<uint8_t>((8 - ebit) << 3), stream.data() + cut, stream.size() - cut);
        // Index 16 is the first data byte, after 12 bytes of RTP and 4 of payload header. Its
        // upper bits are filled with ones; joining the packets without masking would corrupt the
        // picture.
        second[16] |= static_cast<uint8_t>(~garbageLow);
        Decoded o = DecodePackets(*pair.decoder, {first, second});
        ASSERT_TRUE(o.ok) << ebit;
        EXPECT_EQ(o.picture, expected.picture) << ebit;
    }
}

TEST(H263DecoderTest, GapsRepeatsAndMalformedPacketsAreRefused)
{
    CH263Pair pair(2);
    const std::vector<std::vector<uint8_t>> packets = pair.CodeToRtp(0);
    // With at least three packets, p[1] is in the middle, so losing it leaves a gap in the
    // sequence numbers.
    ASSERT_GT(packets.size(), 2u);
    using Packets = std::vector<std::vector<uint8_t>>;
    using Change = void (*)(Packets&);
    // Each change is applied to a fresh copy of the same packets, so a refusal is due to that one
    // change. The lambdas capture nothing and therefore convert to plain function pointers.
    struct
    {
        const char* what;
        Change change;
    } cases[] = {
        {"a packet lost", [](Packets& p) { p.erase(p.begin() + 1); }},
        {"a packet repeated", [](Packets& p) { p.insert(p.begin() + 1, p[1]); }},
        {"packets swapped", [](Packets& p) { std::swap(p[0], p[1]); }},
        {"version 1", [](Packets& p) { p[1][0] = static_cast<uint8_t>((p[1][0] & 0x3F) | 0x40); }},
        {"payload type 98", [](Packets& p) { p[0][1] = static_cast<uint8_t>((p[0][1] & 0x80) | 98); }},
        {"shorter than an RTP header", [](Packets& p) { p[1].resize(11); }},
        {"only an RTP header", [](Packets& p) { p[1].resize(12); }},
        {"sources beyond the packet", [](Packets& p) { p[1].resize(40), p[1][0] |= 0x0F; }},
        {"extension without its header", [](Packets& p) { p[1].resize(14), p[1][0] |= 0x10; }},
        {"extension beyond the packet",
         [](Packets& p) {
             // With the extension bit set, bytes 12 to 15 are read as the extension header; its
             // length field then claims 65535 words, far beyond the packet.
             p[1][0] |= 0x10;
             p[1][14] = 0xFF;
             p[1][15] = 0xFF;
         }},
        {"payload header beyond the packet",
         [](Packets& p) {
             // Only 3 bytes remain after the RTP header, too few even for the shortest payload
             // header.
             p[1].resize(15);
             p[1][12] = 0x80; // mode B wants 8 bytes
         }},
        {"P without F", [](Packets& p) { p[1][12] = static_cast<uint8_t>((p[1][12] & 0x3F) | 0x40); }},
    };
    for (const auto& c : cases) {
        Packets changed = packets;
        c.change(changed);
        EXPECT_FALSE(DecodePackets(*pair.decoder, changed).ok) << c.what;
    }
    std::vector<VideoDecoderInput> none;
    uint8_t* out = nullptr;
    int32_t length = 0, w = 0, h = 0;
    // A count without an array, then a piece that claims 20 bytes without data: both must be
    // refused without reading through the null pointer.
    EXPECT_FALSE(pair.decoder->DecodeFrames(nullptr, 1, &out, &length, &w, &h));
    VideoDecoderInput null = {nullptr, 20, 0};
    EXPECT_FALSE(pair.decoder->DecodeFrames(&null, 1, &out, &length, &w, &h));
    // The refusals leave the decoder working; the next intra picture is shown.
    ASSERT_TRUE(pair.encoder->RequestKeyFrame());
    EXPECT_TRUE(DecodePackets(*pair.decoder, pair.CodeToRtp(1)).ok);
}

TEST(H263DecoderTest, FfmpegStreamDecodesCloseToItsSource)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string dir = KwTestMakeTempDir("h263decode");
    ASSERT_FALSE(dir.empty());
    const int w = 352, h = 288, pictures = 12;
    const size_t bytes = static_cast<size_t>(w) * h * 3 / 2;
    const std::string stream = dir + "/testsrc.263", source = dir + "/testsrc.yuv";
    const std::string input = "testsrc=size=352x288:rate=15";
    // Both runs use the same generated input and picture count, one coded and one raw, so picture
    // i of the stream belongs to picture i of the raw file. A group of 5 puts intra and predicted
    // pictures into the 12.
    KwTestCommandResult r =
        KwTestRunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", input, "-frames:v",
                          std::to_string(pictures), "-c:v", "h263", "-q:v", "3", "-g", "5", "-f", "h263", stream});
    ASSERT_EQ(r.status, 0);
    r = KwTestRunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", input, "-frames:v",
                          std::to_string(pictures), "-f", "rawvideo", "-pix_fmt", "yuv420p", source});
    ASSERT_EQ(r.status, 0);
    std::vector<uint8_t> coded = ReadFile(stream);
    std::vector<uint8_t> raw = ReadFile(source);
    ASSERT_EQ(raw.size(), bytes * pictures);
    // ffmpeg starts every picture on a byte: cut the stream at the picture start codes.
    std::vector<size_t> starts;
    // The start code is 22 bits long: two zero bytes, then 100000. The mask leaves out the two low
    // bits of the third byte, which already belong to the picture number. Writing the bound as k +
    // 2 keeps it correct for a file shorter than 3 bytes.
    for (size_t k = 0; k + 2 < coded.size(); ++k)
        if (coded[k] == 0 && coded[k + 1] == 0 && (coded[k + 2] & 0xFC) == 0x80)
            starts.push_back(k);
    ASSERT_EQ(starts.size(), static_cast<size_t>(pictures));
    // The end of the file serves as one more start, so the last picture also has an end to be cut
    // at.
    starts.push_back(coded.size());
    IVideoDecoder* d = nullptr;
    ASSERT_EQ(CreateH263Decoder(&d), 1);
    std::unique_ptr<IVideoDecoder, DecoderDeleter> decoder(d);
    for (int i = 0; i < pictures; ++i) {
        std::vector<uint8_t> picture(coded.begin() + static_cast<ptrdiff_t>(starts[i]),
                                     coded.begin() + static_cast<ptrdiff_t>(starts[i + 1]));
        Decoded o = Decode(*decoder, picture);
        ASSERT_TRUE(o.ok) << i;
        ASSERT_EQ(o.width, w);
        ASSERT_EQ(o.height, h);
        ASSERT_EQ(o.picture.size(), bytes);
        // Both sides are planar with U before V, so no swap is needed here. The raw file has no
        // headers, so picture i begins at i * 152064.
        EXPECT_GT(KwTestPsnr(o.picture.data(), raw.data() + bytes * i, bytes), 30.0) << i;
    }
    KwTestRemoveTree(dir);
}
