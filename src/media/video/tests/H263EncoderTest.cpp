/*
 * Drives the H.263 encoder at two levels: the Encodec core directly, and the IVideoEncoder wrapper
 * that CreateH263Encoder hands out. A core has to pass Init, SetSize and Configure in that order
 * before pictures are coded through H263TestCode, while the wrapper takes the same settings in one
 * record through Init. Most checks compare whole outputs byte by byte: one kernel form with
 * another, Encode with EncodeToRtp, or an encoder that refused a call with one that never saw it.
 * Coding a picture moves the encoder's state on, so each side of such a comparison needs its own
 * encoder fed the same frames.
 */
#include "H263Encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "H263TestCoding.h"
#include "KwTestRfc2190.h"
#include "KwTestVideoFrames.h"

namespace {

// The bit rate passed to Configure is 0, so aQp must be a real quantiser from 1 up: 0 would ask
// for rate control without a target and be refused. The checks are EXPECT and not ASSERT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<Encodec> MakeCore(int aWidth, int aHeight, int aQp, int aIntraPeriod = 40)
{
    auto core = std::make_unique<Encodec>();
    EXPECT_EQ(core->Init(), 0);
    EXPECT_EQ(core->SetSize(aWidth, aHeight), 0);
    EXPECT_TRUE(core->Configure(aQp, 0, 15, aIntraPeriod));
    return core;
}

// One full-size luma plane and two quarter-size chroma planes make 3/2 bytes per pixel, so 176x144
// gives 38016 bytes. The same seed gives the same frame on every run, and noise is the content
// that compresses worst.
std::vector<uint8_t> Noise(int aWidth, int aHeight, uint32_t aSeed)
{
    std::mt19937 rng(aSeed);
    std::vector<uint8_t> frame(static_cast<size_t>(aWidth) * aHeight * 3 / 2);
    for (auto& v : frame)
        v = static_cast<uint8_t>(rng());
    return frame;
}

// Values go in unchecked, so a test can pass a bad size or quantiser on to Init. Fields that are
// not set here stay zero through the braces.
VideoEncoderInitParam Param(int aWidth, int aHeight, int aQp, int aBitrate = 384000)
{
    VideoEncoderInitParam p{};
    p.nWidth = aWidth;
    p.nHeight = aHeight;
    p.nFrameRate = 15;
    p.nQp = aQp;
    p.nBitrate = aBitrate;
    p.nKeyInterval = 40;
    return p;
}

// An encoder from CreateH263Encoder has to go back through DestroyH263Encoder and not through a
// plain delete. The smart pointer does not call this for a null pointer.
struct EncoderDeleter
{
    void operator()(IVideoEncoder* aEncoder) const { DestroyH263Encoder(aEncoder); }
};
using EncoderPtr = std::unique_ptr<IVideoEncoder, EncoderDeleter>;

EncoderPtr MakeEncoder()
{
    IVideoEncoder* e = nullptr;
    EXPECT_EQ(CreateH263Encoder(&e), 1);
    return EncoderPtr(e);
}

} // namespace

TEST(H263EncoderTest, SourceFormatsAndRefusedSizes)
{
    Encodec core;
    ASSERT_EQ(core.Init(), 0);
    struct
    {
        // The rows are macroblock rows per group of blocks. From 352x288 up they keep the group
        // count at 18: 288 / 16 / 1, 576 / 16 / 2 and 1152 / 16 / 4.
        int w, h, code, rows;
    } ok[] = {{128, 96, 1, 1}, {176, 144, 2, 1}, {352, 288, 3, 1}, {704, 576, 4, 2}, {1408, 1152, 5, 4}};
    for (const auto& f : ok) {
        EXPECT_EQ(core.SetSize(f.w, f.h), 0) << f.w;
        EXPECT_EQ(core.SourceFormat(), f.code);
        EXPECT_EQ(core.RowsPerGob(), f.rows);
    }
    // Width and height must fit together as a pair: 176x150 has a valid width and is still
    // refused.
    for (auto [w, h] : {std::pair{640, 480}, std::pair{320, 240}, std::pair{176, 150}, std::pair{0, 0}})
        EXPECT_EQ(core.SetSize(w, h), -1) << w << "x" << h;
    EXPECT_EQ(CreateH263Encoder(nullptr), 0);
}

TEST(H263EncoderTest, IntraPeriodAndKeyFrameRequests)
{
    auto core = MakeCore(128, 96, 12, 40);
    std::vector<int> intra;
    for (int i = 0; i < 85; ++i) {
        // The request comes before picture 50 is coded, so that picture is the intra one. The next
        // is then due at 90, past the end of the loop; had the count not restarted, 80 would be in
        // the list too.
        if (i == 50)
            core->RequestKeyFrame();
        if (H263TestCode(*core, KwTestMovingPicture(128, 96, i)).intra)
            intra.push_back(i);
    }
    EXPECT_EQ(intra, (std::vector<int>{0, 40, 50})) << "the count restarts at the request";
    // Period 0 means no periodic intra pictures, only the first. The loop runs to 45 so that a
    // period of 40 would show up as a second one.
    auto once = MakeCore(128, 96, 12, 0);
    int count = 0;
    for (int i = 0; i < 45; ++i)
        count += H263TestCode(*once, KwTestMovingPicture(128, 96, i)).intra ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST(H263EncoderTest, ConfigurationAndQuantiserRules)
{
    Encodec core;
    ASSERT_EQ(core.Init(), 0);
    EXPECT_EQ(core.IntraQp(), 10);
    EXPECT_TRUE(core.Configure(4, 0, 15, 40));
    // The intra quantiser need not equal the configured one: 4 comes back as 6, while 20 further
    // down stays 20.
    EXPECT_EQ(core.IntraQp(), 6);
    EXPECT_FALSE(core.RateControlOn());
    // Quantisers outside 0 to 31 are refused, and 0 selects rate control, which needs a bit rate.
    // The check after these three calls shows that a refused Configure does not switch rate
    // control on.
    EXPECT_FALSE(core.Configure(32, 0, 15, 40));
    EXPECT_FALSE(core.Configure(-1, 0, 15, 40));
    EXPECT_FALSE(core.Configure(0, 0, 15, 40)) << "rate control without a target";
    EXPECT_FALSE(core.RateControlOn());
    EXPECT_TRUE(core.Configure(0, 384000, 15, 40));
    EXPECT_TRUE(core.RateControlOn());
    EXPECT_EQ(core.RateControl().nQp, 12);
    core.SetQP(0);
    core.SetQP(40);
    EXPECT_TRUE(core.RateControlOn()) << "out-of-range values change nothing";
    // A valid fixed quantiser ends rate control; the two ignored values before it must not.
    core.SetQP(20);
    EXPECT_FALSE(core.RateControlOn());
    EXPECT_EQ(core.IntraQp(), 20);

    // A new quantiser reaches inter pictures only through the next intra picture.
    auto fixed = MakeCore(176, 144, 10);
    H263TestCode(*fixed, KwTestMovingPicture(176, 144, 0));
    fixed->SetQP(20);
    H263TestCode(*fixed, KwTestMovingPicture(176, 144, 1));
    EXPECT_EQ(fixed->PictureQp(), 10);
    // With the default period of 40 the next intra picture would be far off, so the request brings
    // it forward and the waiting quantiser 20 takes effect.
    fixed->RequestKeyFrame();
    H263TestCode(*fixed, KwTestMovingPicture(176, 144, 2));
    EXPECT_EQ(fixed->PictureQp(), 20);
}

TEST(H263EncoderTest, EveryKernelFormCodesTheSameStream)
{
    std::vector<std::vector<uint8_t>> reference;
    for (int form = 0; form < H263_KERNELS_FORMS; ++form) {
        // A form without kernels on this machine gives a null pointer and is skipped. The first
        // form that does exist becomes the reference for those after it.
        if (H263_GetKernels(form) == nullptr)
            continue;
        // Period 10 over 12 pictures puts intra pictures at 0 and 10 with inter pictures between,
        // so both coding paths are compared.
        auto core = MakeCore(176, 144, 9, 10);
        core->SetKernelForm(form);
        std::vector<std::vector<uint8_t>> stream;
        for (int i = 0; i < 12; ++i)
            for (auto& p : H263TestCode(*core, KwTestMovingPicture(176, 144, i)).payloads)
                stream.push_back(p);
        if (reference.empty())
            reference = stream;
        else
            EXPECT_TRUE(stream == reference) << "form " << form;
    }
}

// The speed work on the kernels and the picture loop must not move a bit: every form codes the CIF stream of the
// benchmark (rate control at 384 kbit/s, intra period 40, 60 pictures) into the bytes it always gave.
TEST(H263EncoderTest, EveryKernelFormKeepsThePinnedCifStream)
{
    for (const H263Kernels* k : H263TestForms()) {
        Encodec core;
        ASSERT_EQ(core.Init(), 0);
        ASSERT_EQ(core.SetSize(352, 288), 0);
        ASSERT_TRUE(core.Configure(0, 384000, 15, 40));
        // H263TestForms gives kernel tables but SetKernelForm takes a number, so the table is
        // looked up again to find its number.
        for (int form = 0; form < H263_KERNELS_FORMS; ++form)
            if (H263_GetKernels(form) == k)
                core.SetKernelForm(form);
        // The value runs on over all 60 pictures and depends on the order of the bytes as well as
        // on their values. Unsigned multiplication wraps by definition, so it is the same on every
        // platform.
        uint64_t fingerprint = 1469598103934665603ull;
        for (int i = 0; i < 60; ++i) {
            // A new stream for each picture keeps earlier bytes out of Bytes(), so none is hashed
            // twice.
            KwTestH263Stream stream;
            for (const auto& p : H263TestCode(core, KwTestMovingPicture(352, 288, i)).payloads)
                stream.AddPayload(p.data(), static_cast<int>(p.size()));
            for (uint8_t b : stream.Bytes())
                fingerprint = (fingerprint ^ b) * 1099511628211ull;
        }
        EXPECT_EQ(fingerprint, 0x26264ef7a582d102ull) << "form " << core.KernelForm();
    }
}

TEST(H263EncoderTest, PictureTooLargeForTheBuffersIsRefused)
{
    auto core = MakeCore(1408, 1152, 6);
    // Noise at the largest size and a low quantiser produces more data than the buffers take. The
    // refusal must leave no payloads, not a part of the picture.
    H263TestPicture big = H263TestCode(*core, Noise(1408, 1152, 1));
    EXPECT_TRUE(core->LastRefused());
    EXPECT_TRUE(big.payloads.empty());
    std::vector<uint8_t> flat(1408 * 1152 * 3 / 2, 90);
    // The flat frame codes small enough to fit. It has to be intra, since the receiver never got
    // the refused picture and could not build an inter picture on it.
    H263TestPicture next = H263TestCode(*core, flat);
    EXPECT_FALSE(core->LastRefused());
    EXPECT_TRUE(next.intra) << "a refused picture is followed by an intra picture";
    EXPECT_FALSE(next.payloads.empty());
}

TEST(H263EncoderTest, WrapperInitAndSettings)
{
    EncoderPtr e = MakeEncoder();
    VideoEncoderInitParam p = Param(176, 144, 10);
    EXPECT_EQ(e->Init(&p, 0), 0);
    EXPECT_EQ(e->Init(&p, 0), 5) << "an unchanged size is refused";
    p = Param(352, 288, 10);
    EXPECT_EQ(e->Init(&p, 0), 0);
    // The size is new and valid here, so the result 1 comes from the quantiser; 5 stands for a
    // size that is refused or unchanged.
    p = Param(128, 96, 40);
    EXPECT_EQ(e->Init(&p, 0), 1) << "quantiser out of range";

    // An encoder with no earlier size refuses 320x240 as well, so the 5 does not depend on what
    // was set before.
    EncoderPtr odd = MakeEncoder();
    p = Param(320, 240, 10);
    EXPECT_EQ(odd->Init(&p, 0), 5);

    // SetQP reports true even for values outside the range, so its result does not tell whether
    // the value was taken.
    EXPECT_TRUE(e->SetQP(0));
    EXPECT_TRUE(e->SetQP(40));
    EXPECT_TRUE(e->AdjustBitRate(256000, 1));
    EXPECT_TRUE(e->SetFrameRate(10));
    EXPECT_TRUE(e->RequestKeyFrame());
    // The getters do not report the settings made just above: the frame rate reads 0 after
    // SetFrameRate(10).
    EXPECT_EQ(e->GetFrameRate(), 0);
    EXPECT_EQ(e->GetQP(), 0);
    EXPECT_EQ(e->GetBitRate(), -1);
    EXPECT_FALSE(e->SetInputFormat(1));
    EXPECT_FALSE(e->AdjustFramePeriod(5));
    EXPECT_FALSE(e->IsFieldCoding());
    EXPECT_FALSE(e->MarkLostReference(0x10005));
    EXPECT_EQ(e->Reserved(1, 2), 0);
}

TEST(H263EncoderTest, EncodeToRtpMakesPacketsOfTheSamePayloads)
{
    // Two encoders with equal settings are needed because every coding call advances the encoder,
    // so one alone could not code the same picture both ways.
    EncoderPtr rtp = MakeEncoder(), plain = MakeEncoder();
    VideoEncoderInitParam p = Param(352, 288, 6);
    ASSERT_EQ(rtp->Init(&p, 0), 0);
    ASSERT_EQ(plain->Init(&p, 0), 0);
    // This call must use up neither a sequence number nor a time step: the loop below still
    // expects 0 and 1000 for the first picture.
    EXPECT_EQ(rtp->EncodeToRtp(nullptr, nullptr, nullptr), 0);
    uint32_t lastTs = 0;
    uint16_t nextSeq = 0;
    bool longPayload = false;
    for (int i = 0; i < 3; ++i) {
        // Noise first: its macroblocks take payloads well past 988 bytes.
        std::vector<uint8_t> frame = i == 0 ? Noise(352, 288, 4) : KwTestMovingPicture(352, 288, i);
        std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS, nullptr);
        std::vector<int32_t> sizes(H263_MAX_PAYLOADS, 0);
        uint8_t kind = 0;
        int result = plain->Encode(frame.data(), pointers.data(), sizes.data(), &kind);
        VideoEncoderPacket* packets = nullptr;
        int count = -1;
        EXPECT_EQ(rtp->EncodeToRtp(frame.data(), &packets, &count), result);
        // The first picture is intra and gives result 1 with kind 3; the inter pictures give
        // result 3 with kind 2.
        EXPECT_EQ(result, i == 0 ? 1 : 3);
        EXPECT_EQ(kind, i == 0 ? 3 : 2);
        ASSERT_NE(packets, nullptr);
        ASSERT_GT(count, 0);
        for (int j = 0; j < count; ++j) {
            const VideoEncoderPacket& pk = packets[j];
            // Each packet is a 12-byte RTP header followed by the payload.
            ASSERT_EQ(pk.nLength, sizes[j] + 12) << "the whole payload, also beyond 988 bytes";
            longPayload = longPayload || sizes[j] > 988;
            EXPECT_EQ(pk.nKind, kind);
            // 0x80 is RTP version 2 without padding, extension or contributing sources. The second
            // byte holds payload type 34, with the marker bit on the last packet of a picture
            // only: 0x22, then 0xA2 at the end.
            EXPECT_EQ(pk.pPacket[0], 0x80);
            EXPECT_EQ(pk.pPacket[1], (j == count - 1 ? 0x80 : 0) | 34);
            // Header fields are big-endian. The sequence number runs on from picture to picture
            // and does not restart.
            EXPECT_EQ((pk.pPacket[2] << 8) | pk.pPacket[3], nextSeq++);
            uint32_t ts = (static_cast<uint32_t>(pk.pPacket[4]) << 24) | (pk.pPacket[5] << 16) | (pk.pPacket[6] << 8) |
                          pk.pPacket[7];
            // All packets of a picture share one timestamp: 1000, 4600 and 8200 for the three
            // pictures.
            EXPECT_EQ(ts, 1000u + 3600u * static_cast<uint32_t>(i));
            lastTs = ts;
            const uint8_t ssrc[] = {0x99, 0x09, 0x00, 0x00};
            EXPECT_EQ(0, std::memcmp(pk.pPacket + 8, ssrc, 4));
            EXPECT_EQ(0, std::memcmp(pk.pPacket + 12, pointers[j], static_cast<size_t>(sizes[j])));
            if (j + 1 < count) {
                EXPECT_EQ(packets[j + 1].pPacket, pk.pPacket + pk.nLength) << "packets lie one behind the other";
            }
        }
        // The sizes past the last payload stay 0, so this shows that there are exactly as many
        // packets as payloads.
        EXPECT_EQ(sizes[count], 0);
    }
    EXPECT_EQ(lastTs, 1000u + 7200u);
    // Without one payload above 988 bytes the length check in the loop would say nothing about
    // long ones.
    EXPECT_TRUE(longPayload) << "the fixture should reach a payload above 988 bytes";
}

namespace {

// What an encoder hands out for one picture: the payloads of Encode, then the packets of EncodeToRtp.
struct CodedPair
{
    // The bytes are copies, so results can be compared after the encoder they came from is gone.
    int kind = 0;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::vector<uint8_t>> packets;
};

// Moves the encoder on by two pictures: aIndex goes through Encode and aIndex + 1 through
// EncodeToRtp. The payloads and packets in the result therefore belong to different pictures.
CodedPair CodeNext(IVideoEncoder& aEncoder, int aWidth, int aHeight, int aIndex)
{
    CodedPair out;
    std::vector<uint8_t> frame = KwTestMovingPicture(aWidth, aHeight, aIndex);
    std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS, nullptr);
    std::vector<int32_t> sizes(H263_MAX_PAYLOADS, 0);
    uint8_t kind = 0;
    aEncoder.Encode(frame.data(), pointers.data(), sizes.data(), &kind);
    out.kind = kind;
    // A size of 0 ends the list. The index is tested first, so a full list does not read past the
    // array.
    for (int i = 0; i < H263_MAX_PAYLOADS && sizes[i] > 0; ++i)
        out.payloads.emplace_back(pointers[i], pointers[i] + sizes[i]);
    frame = KwTestMovingPicture(aWidth, aHeight, aIndex + 1);
    VideoEncoderPacket* packets = nullptr;
    int count = 0;
    if (aEncoder.EncodeToRtp(frame.data(), &packets, &count) != 0)
        for (int i = 0; i < count; ++i)
            out.packets.emplace_back(packets[i].pPacket, packets[i].pPacket + packets[i].nLength);
    return out;
}

CH263Encoder& Wrapper(IVideoEncoder& aEncoder)
{
    // The cast is unchecked and holds only for encoders made by CreateH263Encoder.
    return static_cast<CH263Encoder&>(aEncoder);
}

// An encoder set up at 176x144 with quantiser 10 that has coded two pictures.
EncoderPtr StartedEncoder()
{
    EncoderPtr e = MakeEncoder();
    VideoEncoderInitParam p = Param(176, 144, 10);
    EXPECT_EQ(e->Init(&p, 0), 0);
    // Only the effect counts here. The next picture is then due as an inter one, so a refused call
    // that resets the encoder shows up as a change of kind.
    CodeNext(*e, 176, 144, 0);
    return e;
}

} // namespace

// A refused call leaves the encoder as it was: the core keeps its size and its buffers, and the next pictures come
// out as they would have without the call (a refused size used to leave the core at the new size over the old
// buffers, and the next picture ran past them).
TEST(H263EncoderTest, RefusedArgumentsLeaveTheEncoderAsItWas)
{
    struct RefusedCase
    {
        const char* name;
        std::function<int(IVideoEncoder&)> call;
        int result;
        int width, height; // the size the encoder codes at afterwards
    };
    auto init = [](int aWidth, int aHeight, int aQp) {
        // Captured by value, since the returned function is kept in the table after the arguments
        // of this call are gone.
        return [=](IVideoEncoder& aEncoder) {
            VideoEncoderInitParam p = Param(aWidth, aHeight, aQp);
            return aEncoder.Init(&p, 0);
        };
    };
    auto setSize = [](int aWidth, int aHeight) {
        return [=](IVideoEncoder& aEncoder) { return aEncoder.SetSize(aWidth, aHeight) ? 1 : 0; };
    };
    auto coreSize = [](int aWidth, int aHeight) {
        return [=](IVideoEncoder& aEncoder) { return Wrapper(aEncoder).Core().SetSize(aWidth, aHeight); };
    };
    // Some sizes would pass a careless check: 65536 * 65536 wraps to 0 in 32 bits, and -176 * -144
    // is the same area as 176 * 144. Init takes the size before it looks at the quantiser, so the
    // two quantiser cases end at 352x288.
    const RefusedCase cases[] = {
        {"Init without a record", [](IVideoEncoder& e) { return e.Init(nullptr, 0); }, 1, 176, 144},
        {"Init at the same size", init(176, 144, 10), 5, 176, 144},
        {"Init at 720x576", init(720, 576, 10), 5, 176, 144},
        {"Init at 640x480", init(640, 480, 10), 5, 176, 144},
        {"Init at 320x240", init(320, 240, 10), 5, 176, 144},
        {"Init at 176x150", init(176, 150, 10), 5, 176, 144},
        {"Init at 1424x1152", init(1424, 1152, 10), 5, 176, 144},
        {"Init at 65536x65536", init(65536, 65536, 10), 5, 176, 144},
        {"Init at 0x0", init(0, 0, 10), 5, 176, 144},
        {"Init at -176x-144", init(-176, -144, 10), 5, 176, 144},
        {"Init with qp 32 (the size is taken)", init(352, 288, 32), 1, 352, 288},
        {"Init with qp -1 (the size is taken)", init(352, 288, -1), 1, 352, 288},
        {"SetSize to the same size", setSize(176, 144), 0, 176, 144},
        {"SetSize to 720x576", setSize(720, 576), 0, 176, 144},
        {"SetSize to 640x480", setSize(640, 480), 0, 176, 144},
        {"SetSize to 176x150", setSize(176, 150), 0, 176, 144},
        {"SetSize to 1424x1152", setSize(1424, 1152), 0, 176, 144},
        {"SetSize to 65536x65536", setSize(65536, 65536), 0, 176, 144},
        {"SetQP 0", [](IVideoEncoder& e) { return e.SetQP(0) ? 1 : 0; }, 1, 176, 144},
        {"SetQP 40", [](IVideoEncoder& e) { return e.SetQP(40) ? 1 : 0; }, 1, 176, 144},
        {"SetInputFormat", [](IVideoEncoder& e) { return e.SetInputFormat(1) ? 1 : 0; }, 0, 176, 144},
        {"AdjustFramePeriod", [](IVideoEncoder& e) { return e.AdjustFramePeriod(5) ? 1 : 0; }, 0, 176, 144},
        {"MarkLostReference", [](IVideoEncoder& e) { return e.MarkLostReference(0x10005) ? 1 : 0; }, 0, 176, 144},
        {"EncodeToRtp without a frame",
         [](IVideoEncoder& e) {
             VideoEncoderPacket* packets = nullptr;
             int count = 0;
             return e.EncodeToRtp(nullptr, &packets, &count);
         },
         0, 176, 144},
        {"EncodeToRtp without a packet list",
         [](IVideoEncoder& e) {
             // If the frame were coded before the absent list was noticed, the encoder would
             // predict from frame 9 and the next pictures would differ.
             std::vector<uint8_t> frame = KwTestMovingPicture(176, 144, 9);
             int count = 0;
             return e.EncodeToRtp(frame.data(), nullptr, &count);
         },
         0, 176, 144},
        {"core SetSize to 720x576", coreSize(720, 576), -1, 176, 144},
        {"core SetSize to 640x480", coreSize(640, 480), -1, 176, 144},
        {"core SetSize to 176x150", coreSize(176, 150), -1, 176, 144},
        {"core SetSize to 0x0", coreSize(0, 0), -1, 176, 144},
        {"core Configure with qp 32",
         [](IVideoEncoder& e) { return Wrapper(e).Core().Configure(32, 0, 15, 5) ? 1 : 0; }, 0, 176, 144},
        {"core Configure with qp -1",
         [](IVideoEncoder& e) { return Wrapper(e).Core().Configure(-1, 0, 15, 5) ? 1 : 0; }, 0, 176, 144},
        {"core Configure for rate control without a target",
         [](IVideoEncoder& e) { return Wrapper(e).Core().Configure(0, 0, 15, 5) ? 1 : 0; }, 0, 176, 144},
        {"core SetQP 0",
         [](IVideoEncoder& e) {
             // No result is looked at here; the 0 only fits the table, and the pictures coded
             // afterwards are the real check.
             Wrapper(e).Core().SetQP(0);
             return 0;
         },
         0, 176, 144},
        {"core SetQP 32",
         [](IVideoEncoder& e) {
             Wrapper(e).Core().SetQP(32);
             return 0;
         },
         0, 176, 144},
    };
    // What an encoder that saw none of the calls codes next, at each size a case ends at.
    std::map<std::pair<int, int>, CodedPair> expected;
    for (const RefusedCase& c : cases) {
        std::pair<int, int> size{c.width, c.height};
        if (expected.count(size) != 0)
            continue;
        EncoderPtr reference = StartedEncoder();
        // The reference moves to the new size with quantiser 10, so a refused 32 or -1 must leave
        // the encoder coding as if 10 had been given.
        if (size != std::pair{176, 144}) {
            VideoEncoderInitParam p = Param(c.width, c.height, 10);
            ASSERT_EQ(reference->Init(&p, 0), 0);
        }
        expected[size] = CodeNext(*reference, c.width, c.height, 1);
        // Two empty results would compare equal, so an empty reference has to stop the test.
        ASSERT_FALSE(expected[size].payloads.empty());
        ASSERT_FALSE(expected[size].packets.empty());
    }
    EXPECT_EQ(expected[(std::pair{176, 144})].kind, 2) << "the next picture of the started encoder is an inter one";

    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh encoder, so that one call cannot hide or cause the failure
        // of another.
        EncoderPtr e = StartedEncoder();
        EXPECT_EQ(c.call(*e), c.result);
        const Encodec& core = Wrapper(*e).Core();
        if (core.Width() != c.width || core.Height() != c.height) {
            ADD_FAILURE() << "the core works at " << core.Width() << "x" << core.Height();
            continue; // its next picture would run past the buffers
        }
        const CodedPair& want = expected[std::pair{c.width, c.height}];
        CodedPair got = CodeNext(*e, c.width, c.height, 1);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_TRUE(got.payloads == want.payloads);
        // Packets include their RTP headers, so a refused call that used up a sequence number or a
        // time step fails here.
        EXPECT_TRUE(got.packets == want.packets);
    }
}
