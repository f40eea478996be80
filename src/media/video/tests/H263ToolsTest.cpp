// Our H.263 stream and payloads against outside tools: ffmpeg decodes the stream, tshark dissects the payloads.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "H263Encoder.h"
#include "KwTestChild.h"
#include "KwTestFields.h"
#include "KwTestPcap.h"
#include "KwTestRfc2190.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestVideoFrames.h"

namespace {

// False if the file could not be opened or the write failed.
bool WriteFile(const std::string& aPath, const std::vector<uint8_t>& aBytes)
{
    std::ofstream out(aPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty vector, which the size check on the decoded pictures
// then reports.
std::vector<uint8_t> ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(H263ToolsTest, FfmpegDecodesOurStreamCloseToSourceAndReconstruction)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string dir = KwTestMakeTempDir("h263ffmpeg");
    ASSERT_FALSE(dir.empty());
    // 45 pictures run past the key interval of 40, so the stream should hold a second intra
    // picture after a long chain of inter pictures.
    const int w = 352, h = 288, pictures = 45;
    const size_t bytes = static_cast<size_t>(w) * h * 3 / 2;
    Encodec core;
    ASSERT_EQ(core.Init(), 0);
    ASSERT_EQ(core.SetSize(w, h), 0);
    // Here the quantiser is 0 and a bit rate is given instead, so the quantiser may change from
    // picture to picture and the decoder has to follow it.
    ASSERT_TRUE(core.Configure(0, 384000, 15, 40));
    KwTestH263Stream stream;
    std::vector<std::vector<uint8_t>> sources, ours;
    for (int i = 0; i < pictures; ++i) {
        std::vector<uint8_t> frame = KwTestMovingPicture(w, h, i);
        std::vector<uint8_t*> pointers(H263_MAX_PAYLOADS, nullptr);
        std::vector<int32_t> sizes(H263_MAX_PAYLOADS, 0);
        core.EncodeFrame(frame.data(), pointers.data(), sizes.data());
        for (int k = 0; k < H263_MAX_PAYLOADS && sizes[k] > 0; ++k)
            stream.AddPayload(pointers[k], sizes[k]);
        // Brings the chroma planes into the order of yuv420p, in which ffmpeg writes its output.
        // The luma plane alone would compare well even with the chroma planes exchanged.
        sources.push_back(KwTestSwapChroma(frame.data(), w, h));
        // Taken right after EncodeFrame, while the reference is still the reconstruction of this
        // picture.
        ours.push_back(KwTestSwapChroma(core.Reference(), w, h));
    }
    std::string in = dir + "/ours.263", out = dir + "/decoded.yuv";
    ASSERT_TRUE(WriteFile(in, stream.Bytes()));
    // "-xerror" and "-err_detect explode" turn a damaged bit stream into a failing exit status; by
    // default ffmpeg would conceal the error and carry on. "-nostdin" keeps it from waiting for
    // input.
    KwTestCommandResult r = KwTestRunCommand({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-err_detect", "explode",
                                              "-f", "h263", "-i", in, "-f", "rawvideo", "-pix_fmt", "yuv420p", out});
    ASSERT_EQ(r.status, 0) << "ffmpeg found errors in our stream";
    std::vector<uint8_t> decoded = ReadFile(out);
    // One missing or extra picture would shift all later comparisons, so the count is checked
    // first: 352 * 288 * 3 / 2 = 152064 bytes for each of the 45.
    ASSERT_EQ(decoded.size(), bytes * pictures);
    double worstSource = 99, worstOwn = 99, sumSource = 0;
    // The two comparisons answer different questions. Against the source the result shows the
    // coding loss. Against our own reconstruction it shows whether decoder and encoder stay in
    // step, since a mismatch would carry over into the inter pictures that follow.
    for (int i = 0; i < pictures; ++i) {
        const uint8_t* d = decoded.data() + bytes * i;
        double s = KwTestPsnr(d, sources[i].data(), bytes);
        double o = KwTestPsnr(d, ours[i].data(), bytes);
        worstSource = std::min(worstSource, s);
        worstOwn = std::min(worstOwn, o);
        sumSource += s;
    }
    std::printf("PSNR of ffmpeg's decoding: %.2f dB average, %.2f dB worst against the source; %.2f dB worst against "
                "our reconstruction\n",
                sumSource / pictures, worstSource, worstOwn);
    // Thresholds below a first run (40.2 dB average, 38.2 dB worst against the source; 60.2 dB worst against our
    // reconstruction: only the decoders' inverse DCTs differ).
    EXPECT_GT(sumSource / pictures, 39.0);
    EXPECT_GT(worstSource, 37.0);
    EXPECT_GT(worstOwn, 55.0);
    KwTestRemoveTree(dir);
}

TEST(H263ToolsTest, TsharkDissectsOurPayloadHeaders)
{
    KW_TEST_REQUIRE_TOOL("tshark");
    std::string dir = KwTestMakeTempDir("h263tshark");
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/h263.pcap";
    KwTestPcap pcap;
    ASSERT_TRUE(pcap.Open(file));
    IVideoEncoder* encoder = nullptr;
    // Creation reports success with 1, while Init below reports it with 0.
    ASSERT_EQ(CreateH263Encoder(&encoder), 1);
    // Fields not set below stay zero. With nQp 9 the quantiser is fixed, which the expected "9" in
    // the rows relies on.
    VideoEncoderInitParam p{};
    p.nWidth = 704;
    p.nHeight = 576;
    p.nFrameRate = 15;
    p.nQp = 9;
    p.nKeyInterval = 40;
    ASSERT_EQ(encoder->Init(&p, 0), 0);
    std::vector<KwTestRfc2190Header> sent;
    std::vector<std::vector<uint8_t>> heads;
    // A fixed start in microseconds makes the capture the same in every run; the packets follow 1
    // ms apart.
    uint64_t clock = 1700000000ull * 1000000;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> frame = KwTestMovingPicture(704, 576, i, 3, 1);
        VideoEncoderPacket* packets = nullptr;
        int count = 0;
        ASSERT_NE(encoder->EncodeToRtp(frame.data(), &packets, &count), 0);
        for (int j = 0; j < count; ++j) {
            pcap.Add(5004, 5004, packets[j].pPacket, static_cast<size_t>(packets[j].nLength), clock += 1000);
            // The first 12 bytes are the RTP header, and the payload header starts behind it.
            sent.push_back(KwTestParseRfc2190(packets[j].pPacket + 12));
            // Keeps the 8 bytes a mode B header takes. They are copied because the rows are
            // checked after the encoder is destroyed. In mode A only the first 4 are header, and
            // those rows do not use the copy.
            heads.emplace_back(packets[j].pPacket + 12, packets[j].pPacket + 20);
        }
    }
    DestroyH263Encoder(encoder);
    // Closed before tshark starts, so that it finds the whole capture on disk.
    pcap.Close();
    // The ports alone do not tell tshark that this is RTP, hence the "-d" rule. The order of the
    // "-e" fields sets the column numbers used below, from 0 for the payload type to 11 for
    // PQUANT, so a new field belongs at the end.
    KwTestCommandResult r = KwTestRunCommand({"tshark",
                                              "-r",
                                              file,
                                              "-d",
                                              "udp.port==5004,rtp",
                                              "-T",
                                              "fields",
                                              "-E",
                                              "occurrence=f",
                                              "-e",
                                              "rtp.p_type",
                                              "-e",
                                              "rfc2190.ftype",
                                              "-e",
                                              "rfc2190.sbit",
                                              "-e",
                                              "rfc2190.ebit",
                                              "-e",
                                              "rfc2190.srcformat",
                                              "-e",
                                              "rfc2190.quant",
                                              "-e",
                                              "rfc2190.gobn",
                                              "-e",
                                              "rfc2190.mba",
                                              "-e",
                                              "rfc2190.hmv1",
                                              "-e",
                                              "rfc2190.vmv1",
                                              "-e",
                                              "h263.psc",
                                              "-e",
                                              "h263.pquant"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto rows = KwTestSplitRows(r.output);
    // Rows and packets are matched by index, which needs exactly one row per packet.
    ASSERT_EQ(rows.size(), sent.size());
    int cuts = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& row = rows[k];
        const KwTestRfc2190Header& h = sent[k];
        ASSERT_GE(row.size(), 10u) << k;
        SCOPED_TRACE(testing::Message() << "packet " << k);
        // 34 is the static RTP payload type of H.263.
        EXPECT_EQ(row[0], "34");
        EXPECT_EQ(row[1], h.f ? "1" : "0");
        EXPECT_EQ(row[2], std::to_string(h.sbit));
        EXPECT_EQ(row[3], std::to_string(h.ebit));
        EXPECT_EQ(row[4], "4");
        // A mode A payload starts with the picture header, so its quantiser is read from there.
        // The columns from 5 to 9 belong to mode B.
        if (h.f == 0) {
            ASSERT_GE(row.size(), 12u);
            EXPECT_EQ(row[11], "9") << "PQUANT of the picture header";
            continue;
        }
        EXPECT_EQ(row[5], "9");
        EXPECT_EQ(row[6], std::to_string(h.gobn));
        EXPECT_EQ(row[8], std::to_string(h.hmv1));
        // tshark 4.0 takes mode B's MBA from bits 18..26 (the low three of GOBN and the high six of MBA) and VMV1
        // from bits 47..53, not where RFC 2190 puts them (22..30 and 43..49, which our own reading checks): its
        // values are compared with its reading of our bytes.
        const std::vector<uint8_t>& b = heads[k];
        // With GOBN 1 and MBA 49 the two bytes hold 2048 + 196 = 2244; shifted by 5 that is 70,
        // the low bits 001 of GOBN followed by 000110 of MBA.
        EXPECT_EQ(row[7], std::to_string((((b[2] << 8) | b[3]) >> 5) & 0x1FF));
        // Takes the low three bits of VMV1 and the four bits behind them: with VMV1 3 and HMV2 0
        // the result is 48.
        EXPECT_EQ(row[9], std::to_string((((b[5] << 8) | b[6]) >> 2) & 0x7F));
        if (h.sbit != 0) {
            // Row k - 1 exists because the first packet opens a picture in mode A and has left the
            // loop body above. The two counts must cover the shared byte exactly.
            EXPECT_EQ(std::stoi(rows[k - 1][3]) + h.sbit, 8);
            ++cuts;
        }
    }
    // Makes sure that at least one cut fell inside a byte; otherwise the sum above was never
    // tested.
    EXPECT_GT(cuts, 0);
    KwTestRemoveTree(dir);
}
