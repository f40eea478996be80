// The capture channel: its picture queue, its coding and RTP clock, and its answer to receiver reports.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "CaptureNode.h"
#include "VideoCaptureChannel.h"
#include "ZrPixmapAccess.h"
#include "ZrTestLogCapture.h"

namespace {

// Records what the channel asks of its encoder; codes every picture as one small payload.
class RecordingEncoder : public IVideoEncoder
{
public:
    int Init(const VideoEncoderInitParam* aParam, int) override
    {
        m_init = *aParam;
        ++m_inits;
        return m_initResult;
    }
    bool SetSize(int, int) override { return true; }
    int Reserved(int, int) override { return 0; }
    int Encode(const uint8_t*, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind) override
    {
        ++m_encoded;
        aPayloads[0] = m_payload;
        aSizes[0] = sizeof(m_payload);
        *aKind = 2;
        return 3;
    }
    int EncodeToRtp(const uint8_t*, VideoEncoderPacket**, int*) override { return 0; }
    bool RequestKeyFrame() override { return true; }
    bool SetFrameRate(int) override { return true; }
    int GetFrameRate() override { return 0; }
    bool SetQP(int) override { return true; }
    int GetQP() override { return 0; }
    bool AdjustBitRate(int aBitsPerSecond, int) override
    {
        m_bitrate = aBitsPerSecond;
        return true;
    }
    int GetBitRate() override { return m_bitrate; }
    bool SetInputFormat(int) override { return true; }
    bool AdjustFramePeriod(int aPeriod) override
    {
        m_period = aPeriod;
        return true;
    }
    bool IsFieldCoding() override { return m_init.nField != 0; }
    bool MarkLostReference(uint32_t) override { return true; }

    VideoEncoderInitParam m_init{};
    int m_inits = 0;
    int m_initResult = 0;
    int m_encoded = 0;
    int m_bitrate = -1;
    int m_period = -1;
    uint8_t m_payload[8] = {0, 0, 0, 1, 0x41, 1, 2, 3};
};

class PacketSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t* aData, int aLength, int) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_packets.emplace_back(aData, aData + aLength);
    }
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap*, float, uint32_t) override {}
    std::vector<uint32_t> Timestamps()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<uint32_t> out;
        for (const auto& p : m_packets)
            out.push_back(uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]);
        return out;
    }
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_packets;
};

// A channel whose worker never starts: the test runs its work itself. With a recording encoder when given one.
class TestCaptureChannel : public VideoCaptureChannel
{
public:
    TestCaptureChannel(ZrVideoEngineSink* aSink, RecordingEncoder* aEncoder)
        : VideoCaptureChannel(aSink, [] { return true; }), m_pRecording(aEncoder)
    {}
    ~TestCaptureChannel() override
    {
        StopChannel(1);
        ReleaseEncoder();
    }
    void OnActiveStateChannged(int) override {}

protected:
    IVideoEncoder* NewEncoder(int aCodec) override
    {
        return m_pRecording != nullptr ? m_pRecording : VideoCaptureChannel::NewEncoder(aCodec);
    }
    void DeleteEncoder(int aCodec, IVideoEncoder* aEncoder) override
    {
        if (aEncoder != m_pRecording)
            VideoCaptureChannel::DeleteEncoder(aCodec, aEncoder);
    }

private:
    RecordingEncoder* m_pRecording;
};

VIDEO_PARAMETER_SETTING ChannelParameters(int aCodec, int aWidth, int aHeight, int aBitrate)
{
    VIDEO_PARAMETER_SETTING p{};
    p.codec = aCodec;
    p.width = aWidth;
    p.height = aHeight;
    p.fps = 15;
    p.keyFrameInterval = 30;
    p.refeFrame = 1;
    p.bitrate = aBitrate;
    p.iFramePeriod = 1;
    return p;
}

class VideoCaptureChannelTest : public ::testing::Test
{
protected:
    void Make(RecordingEncoder* aEncoder, const VIDEO_PARAMETER_SETTING& aParameters)
    {
        m_channel = std::make_unique<TestCaptureChannel>(&m_sink, aEncoder);
        ASSERT_TRUE(m_channel->Init(0, 0x5150, &m_node));
        m_node.m_pChannel.store(m_channel.get());
        m_node.m_parameters = aParameters;
        ASSERT_EQ(VE_OK, m_channel->ApplyParameters(aParameters));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = aParameters.width;
        header.biHeight = -aParameters.height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;
        ASSERT_TRUE(m_channel->TakeCaptureFormat(&header, nullptr));
    }
    void TearDown() override
    {
        m_channel.reset();
        m_node.m_pChannel.store(nullptr);
    }
    // A grey XRGB picture of the parameters' size, captured at aTime.
    void Capture(uint32_t aTime)
    {
        ZrPixmap* picture =
            ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, m_node.m_parameters.width, m_node.m_parameters.height, 4);
        ASSERT_NE(nullptr, picture);
        std::fill(picture->data, picture->data + picture->pitch * picture->height, uint8_t(0x80));
        m_channel->CapProcessData(picture, aTime, false);
        ZrPixmap_DestroyLinear(picture);
    }

    CaptureNode m_node;
    PacketSink m_sink;
    std::unique_ptr<TestCaptureChannel> m_channel;
};

TEST_F(VideoCaptureChannelTest, AFourthPendingPicturePushesOutTheOldest)
{
    RecordingEncoder encoder;
    Make(&encoder, ChannelParameters(0, 176, 144, 200000));
    Capture(1); // inactive: shown, not queued
    EXPECT_EQ(0u, m_channel->GetPendingCount());
    m_channel->SetState(1);
    for (uint32_t t = 2; t <= 5; ++t)
        Capture(t);
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), m_channel->GetPendingTimes());
    m_channel->DoThreadTask();
    EXPECT_EQ(1, encoder.m_encoded);
    EXPECT_EQ((std::vector<uint32_t>{4, 5}), m_channel->GetPendingTimes());
}

TEST_F(VideoCaptureChannelTest, TheEncoderSetUpFollowsTheParametersAndTheCompatibleMode)
{
    RecordingEncoder encoder;
    VIDEO_PARAMETER_SETTING p = ChannelParameters(0, 352, 288, 300000);
    p.bQuantMethodFlag = 1;
    p.qp = 28;
    p.reserved = 77;
    Make(&encoder, p);
    EXPECT_EQ(352, encoder.m_init.nWidth);
    EXPECT_EQ(288, encoder.m_init.nHeight);
    EXPECT_EQ(28, encoder.m_init.nQp);
    EXPECT_EQ(24, encoder.m_init.nInputFormat);
    EXPECT_EQ(77, encoder.m_init.nKeyInterval);
    m_node.m_bH264Compatible = 1;
    ASSERT_EQ(VE_OK, m_channel->ApplyParameters(p));
    EXPECT_EQ(1, encoder.m_init.nReferenceFrames);
    EXPECT_EQ(300, encoder.m_init.nKeyFrameInterval);
    EXPECT_EQ(1, encoder.m_init.nFramePeriod);
    EXPECT_EQ(1, encoder.m_init.nCapture);
    p.codec = 7;
    EXPECT_EQ(VE_EXCEPTION, m_channel->ApplyParameters(p));
}

TEST_F(VideoCaptureChannelTest, AFailedEncoderSetUpLogsItsWholeRecord)
{
    RecordingEncoder encoder;
    Make(&encoder, ChannelParameters(0, 176, 144, 200000));
    encoder.m_initResult = 5;
    VIDEO_PARAMETER_SETTING p = ChannelParameters(0, 176, 144, 200000);
    p.bQuantMethodFlag = 1;
    p.qp = 31;
    ZrTestLogCapture log;
    EXPECT_EQ(VE_EXCEPTION, m_channel->ApplyParameters(p));
    EXPECT_EQ(1u, log.Count("failed to init encoder, result:5"));
    EXPECT_EQ(1u, log.Count("out color format 0,qp:31,bitrate:200000,framePeriod:1,field:0"));
    EXPECT_EQ(nullptr, m_channel->GetEncoder());
}

TEST_F(VideoCaptureChannelTest, H263PicturesAreStampedOnTheNinetyKilohertzClock)
{
    Make(nullptr, ChannelParameters(1, 176, 144, 128000));
    m_node.m_nActualFps.store(15);
    m_channel->SetState(1);
    for (uint32_t t = 0; t < 3; ++t) {
        Capture(t);
        m_channel->DoThreadTask();
    }
    std::vector<uint32_t> stamps = m_sink.Timestamps();
    ASSERT_FALSE(stamps.empty());
    stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
    EXPECT_EQ((std::vector<uint32_t>{1000, 7000, 13000}), stamps);
    EXPECT_EQ(19000u, m_channel->GetTimestamp());
}

struct ReportCase
{
    const char* m_name;
    std::vector<double> m_losses;
    int m_sendMode;
    int m_wantResult;
    int m_wantFec;
    int m_wantPeriod;
    double m_wantBitrateShare; // of the parameters' bitrate, as given to the encoder
    int m_wantField;
};

class VideoCaptureReportTest : public VideoCaptureChannelTest, public ::testing::WithParamInterface<ReportCase>
{};

TEST_P(VideoCaptureReportTest, ReceiverReportsAdaptTheStream)
{
    const ReportCase& c = GetParam();
    RecordingEncoder encoder;
    Make(&encoder, ChannelParameters(0, 352, 288, 400000));
    m_channel->SetSendMode(c.m_sendMode);
    int result = 0;
    for (double loss : c.m_losses)
        result = m_channel->RtcpRRNetworkStatus(loss);
    EXPECT_EQ(c.m_wantResult, result);
    EXPECT_EQ(c.m_wantFec, m_channel->GetFecPercent());
    if (c.m_wantResult == 1) {
        EXPECT_EQ(c.m_wantPeriod, encoder.m_period);
        EXPECT_EQ(int(400000 * c.m_wantBitrateShare), encoder.m_bitrate);
        EXPECT_EQ(c.m_wantFec, m_node.m_networkStatus.fecPercent);
        EXPECT_EQ(c.m_wantPeriod, m_node.m_networkStatus.framePeriod);
    }
    EXPECT_EQ(c.m_wantField, m_channel->IsFieldCoding() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, VideoCaptureReportTest,
    ::testing::Values(ReportCase{"none", {0.0}, 0, 1, 0, 1, 1.0, 0},
                      // 0.05 / 3 + 0.03 = 0.047
                      ReportCase{"light", {0.05}, 0, 1, 0, 2, 1.0, 0},
                      ReportCase{"some", {0.15}, 0, 1, 0, 3, 1.0, 0}, // 0.15 / 3 + 0.03
                      ReportCase{"more", {0.2}, 0, 1, 0, 4, 1.0, 0},
                      // 0.08 + 0.03 on the second: half the pictures protected, and field coding starts
                      ReportCase{"halfProtected", {0.12, 0.12}, 0, 1, 50, 4, 0.87, 1},
                      ReportCase{"twice", {0.2, 0.2}, 0, 1, 100, 4, 0.8, 1},
                      ReportCase{"heavy", {0.2, 0.2, 0.2}, 0, 1, 100, 4, 0.8, 1},
                      ReportCase{"relayedSend", {0.3, 0.3, 0.3}, 1, -1, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ReportCase>& aInfo) { return std::string(aInfo.param.m_name); });

TEST_F(VideoCaptureChannelTest, ALosslessStreamGrowsItsBitrateToTheSizesLimit)
{
    RecordingEncoder encoder;
    Make(&encoder, ChannelParameters(0, 352, 288, 400000));
    m_channel->ChangeEncoderParameter(m_node.m_parameters, 1, 1);
    std::vector<int> rates;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(1, m_channel->RtcpRRNetworkStatus(0.0));
        rates.push_back(m_node.m_parameters.bitrate);
    }
    EXPECT_EQ(412000, rates[0]);
    EXPECT_EQ(424360, rates[1]);
    // 3 % a report while below 524288 bits a second (352x288), then no more.
    const int last = rates.back();
    EXPECT_GE(last, 524288);
    EXPECT_LT(last, int(524288 * 1.03) + 1);
    EXPECT_EQ(last, rates[rates.size() - 2]);
    EXPECT_EQ(last, encoder.m_bitrate);
}

TEST_F(VideoCaptureChannelTest, H263AndRelayedEnginesIgnoreReports)
{
    RecordingEncoder encoder;
    Make(&encoder, ChannelParameters(1, 176, 144, 128000));
    EXPECT_EQ(-1, m_channel->RtcpRRNetworkStatus(0.3));
    VIDEO_PARAMETER_SETTING p = ChannelParameters(0, 176, 144, 128000);
    ASSERT_EQ(VE_OK, m_channel->ApplyParameters(p));
    EXPECT_EQ(-1, m_channel->RtcpRRNetworkStatus(-0.1));
    EXPECT_EQ(1, m_channel->RtcpRRNetworkStatus(0.3));
    // Adaptation off: recorded only.
    m_channel->ChangeEncoderParameter(p, 0, 0);
    EXPECT_EQ(0, m_channel->RtcpRRNetworkStatus(0.3));
}

} // namespace
