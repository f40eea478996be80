// The V4L2 back end on the software device: formats, sizes, controls, streaming, Motion-JPEG and unplugging.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>

#include "CKwSoftV4l2Bus.h"
#include "CKwV4l2Camera.h"
#include "KwCameraTestKit.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Drives the V4L2 back end against a software device, so formats, controls, streaming and
// unplugging can be tested with no camera present. The fixture adds one device to m_bus under this
// node name; its tests open the node through the bus's call table, and frames reach m_sink as the
// manual clock advances. PatternJpeg supplies the device's Motion-JPEG frames. Faults are injected
// by the name of the call, with the errno it shall give. The tests outside the fixture build their
// own bus, for devices with several inputs, odd sizes or missing capabilities.
const char* const kNode = "/dev/kwsoft/video0";

// A JPEG of the pattern's frame, through libavcodec's encoder.
std::vector<uint8_t> PatternJpeg(uint64_t aFrame, int aWidth, int aHeight)
{
    std::vector<uint8_t> bytes;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    // Without an MJPEG encoder the result is empty, as it is when a later step of the encoding
    // fails.
    if (context == nullptr) {
        return bytes;
    }
    context->width = aWidth;
    context->height = aHeight;
    // The YUVJ formats mark full-range samples, as JPEG uses them. The planes are laid out as in
    // I420, so the pattern's bytes go in as they are, without rescaling.
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // Video encoders want a time base before they are opened.
    context->time_base = {1, 30};
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<uint8_t> picture(KwCameraFrameBytes(KwCameraPixel::I420, aWidth, aHeight));
    KwCameraPatternFill(aFrame, {KwCameraPixel::I420, aWidth, aHeight, 0}, picture.data());
    if (avcodec_open2(context, codec, nullptr) == 0) {
        frame->format = AV_PIX_FMT_YUVJ420P;
        frame->width = aWidth;
        frame->height = aHeight;
        // The frame borrows its planes from picture and owns no pixels: picture must live until
        // the encoding is done, and av_frame_free does not release it.
        frame->data[0] = picture.data();
        // The I420 planes follow one another: at 320 by 240 luma starts at 0, U at 76800 and V at
        // 76800 + 19200 = 96000.
        frame->data[1] = picture.data() + aWidth * aHeight;
        frame->data[2] = frame->data[1] + aWidth * aHeight / 4;
        frame->linesize[0] = aWidth;
        frame->linesize[1] = frame->linesize[2] = aWidth / 2;
        // Motion-JPEG codes each picture on its own, so the packet is expected right after its
        // frame, without flushing the encoder.
        if (avcodec_send_frame(context, frame) == 0 && avcodec_receive_packet(context, packet) == 0) {
            bytes.assign(packet->data, packet->data + packet->size);
        }
    }
    // These run on failure as well: everything that can fail after the allocations sits inside the
    // condition above, with no early return.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return bytes;
}

// Gives each test a fresh bus with one device, whose modes hold a case for each listing rule. The
// cameras are locals of the tests, so they are released before m_bus and m_sink, which they work
// with.
class CKwV4l2CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        KwSoftV4l2Setup setup;
        setup.m_card = "Soft Camera [HD]";
        // Each row is a pixel format, a size and its frame rates per second. 640 by 480 has two
        // rates, so a test can ask for a period other than the listed one.
        setup.m_modes = {{V4L2_PIX_FMT_YUYV, 640, 480, {30, 15}},
                         {V4L2_PIX_FMT_YUYV, 320, 240, {30}},
                         {V4L2_PIX_FMT_YUV420, 320, 240, {30}},
                         {V4L2_PIX_FMT_MJPEG, 320, 240, {30}}, // a raw format has it: not listed again
                         {V4L2_PIX_FMT_MJPEG, 1280, 720, {30}},
                         {V4L2_PIX_FMT_RGB565, 320, 240, {30}}}; // a format the back end does not take
        // Each row is a control with its minimum, maximum, step and starting value; the gain
        // starts at 50.
        setup.m_controls = {{V4L2_CID_BRIGHTNESS, -64, 64, 1, 0}, {V4L2_CID_GAIN, 0, 100, 1, 50}};
        setup.m_jpeg = [](uint64_t aFrame, const KwSoftV4l2Setup::Mode& aMode) {
            return PatternJpeg(aFrame, aMode.m_width, aMode.m_height);
        };
        m_bus.Add(kNode, setup);
    }
    void TearDown() override { KwPlatformClockSetManual(false); }

    // Streams aFrames frames, one clock period each.
    void Stream(CKwV4l2Camera& aCamera, size_t aFrames, int aStepMs = 34)
    {
        ASSERT_EQ(S_OK, aCamera.Start(&m_sink));
        for (size_t i = 0; i < aFrames; ++i) {
            // Frame i is due at i times 33.3 ms and the clock stands at i times 34 ms, so each
            // wait is for a frame already due. The clock moves once more after the last wait, so
            // one frame too many may arrive; callers therefore check for at least aFrames.
            ASSERT_TRUE(m_sink.WaitFor(i + 1)) << i;
            KwPlatformClockAdvance(aStepMs);
        }
        aCamera.Stop();
    }

    CKwSoftV4l2Bus m_bus;
    CKwCameraTestSink m_sink;
};

TEST_F(CKwV4l2CameraTest, FormatsAndIdentityComeFromTheEnumerationIoctlsAndSysfs)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ("Soft Camera [HD]", camera->Identity().m_friendlyName);
    // For a USB device the name is made of the vendor and product ids and the place on the bus.
    // The node is not part of it, unlike the name of a device that is not on USB, checked in the
    // last test.
    EXPECT_EQ("@device:pnp:\\\\?\\usb#vid_046d&pid_0825#usb-0000:00:14.0-1#{65e8773d-8f56-11d0-a3b9-00a0c9223196}"
              "\\global",
              camera->Identity().m_displayName);
    // Six modes give four formats. Motion-JPEG is listed as the I420 it is decoded to, so its 320
    // by 240 mode would repeat the YUV420 one. The period is that of the first rate, in 100 ns
    // units: 10000000 / 30 = 333333, even where 15 is offered too.
    const std::vector<KwCameraFormat> wanted = {{KwCameraPixel::Yuy2, 640, 480, 333333},
                                                {KwCameraPixel::Yuy2, 320, 240, 333333},
                                                {KwCameraPixel::I420, 320, 240, 333333},
                                                {KwCameraPixel::I420, 1280, 720, 333333}};
    EXPECT_EQ(wanted, camera->Formats());
    // Both requests are I420 to the caller; NativeFormat tells which format the device itself
    // delivers for each.
    EXPECT_EQ(uint32_t(V4L2_PIX_FMT_MJPEG), camera->NativeFormat({KwCameraPixel::I420, 1280, 720, 0}));
    EXPECT_EQ(uint32_t(V4L2_PIX_FMT_YUV420), camera->NativeFormat({KwCameraPixel::I420, 320, 240, 0}));
}

TEST_F(CKwV4l2CameraTest, FormatAndPeriodAreSetOrRefused)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    // 666666 is 10000000 / 15, the second rate of this size.
    ASSERT_EQ(S_OK, camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 666666}));
    EXPECT_EQ((KwCameraFormat{KwCameraPixel::Yuy2, 640, 480, 666666}), camera->CurrentFormat());
    // A size the device does not list; one whose driver answer differs is refused too.
    EXPECT_EQ(E_FAIL, camera->SetFormat({KwCameraPixel::Yuy2, 352, 288, 0}));
    // The fault strikes once, so the same request succeeds right after it: a refused format must
    // not leave the camera unusable.
    m_bus.Faults().Inject("VIDIOC_S_FMT", EIO, 1);
    EXPECT_EQ(E_FAIL, camera->SetFormat({KwCameraPixel::Yuy2, 320, 240, 0}));
    ASSERT_EQ(S_OK, camera->SetFormat({KwCameraPixel::Yuy2, 320, 240, 0}));
    // A period of 0 asks for no particular rate, and the listed one is taken.
    EXPECT_EQ(333333, camera->CurrentFormat().m_framePeriod);
    // A device that refuses frame rates keeps its own.
    m_bus.Faults().Inject("VIDIOC_S_PARM", ENOTTY, 1);
    // A refused VIDIOC_S_PARM does not fail the call. The size is set, and CurrentFormat then
    // reports the rate the device runs at, 333333, instead of the 666666 asked for.
    EXPECT_EQ(S_OK, camera->SetFormat({KwCameraPixel::Yuy2, 640, 480, 666666}));
    EXPECT_EQ(333333, camera->CurrentFormat().m_framePeriod);
}

TEST_F(CKwV4l2CameraTest, StreamsThroughMappedBuffersAndReleasesThem)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(S_OK, camera->SetFormat({KwCameraPixel::I420, 320, 240, 0}));
    Stream(*camera, 6);
    const auto frames = m_sink.Frames();
    // At least six, since Stream moves the clock once more after the last frame it waits for.
    ASSERT_GE(frames.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(i, frames[i].m_sequence);
        EXPECT_EQ(int(i), frames[i].m_number);
        EXPECT_EQ(320 * 240 * 3 / 2u, frames[i].m_size);
    }
    // Stop must have unmapped every buffer that the start mapped.
    EXPECT_EQ(0, m_bus.Mapped());
    EXPECT_FALSE(camera->IsStreaming());
    // Each step of the start can fail; the buffers mapped so far are given back.
    for (const char* step : {"VIDIOC_REQBUFS", "VIDIOC_QUERYBUF", "mmap", "VIDIOC_QBUF", "VIDIOC_STREAMON"}) {
        // One fault a round, used up by the Start below, so the next round gets past this step and
        // fails at its own. By VIDIOC_STREAMON buffers have been mapped, and the count of 0 shows
        // that the failed start unmapped them.
        m_bus.Faults().Inject(step, ENOMEM, 1);
        EXPECT_EQ(E_FAIL, camera->Start(&m_sink)) << step;
        EXPECT_EQ(0, m_bus.Mapped()) << step;
        EXPECT_FALSE(camera->IsStreaming()) << step;
    }
    // After five failed starts the device must still stream, so nothing left over from them may
    // hold it.
    EXPECT_EQ(S_OK, camera->Start(&m_sink));
    camera->Stop();
}

TEST_F(CKwV4l2CameraTest, MotionJpegFramesAreDecodedToI420)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    // The device offers this size only as Motion-JPEG, so asking for it as I420 sends the frames
    // through the decoder.
    ASSERT_EQ(S_OK, camera->SetFormat({KwCameraPixel::I420, 1280, 720, 0}));
    Stream(*camera, 3);
    const auto frames = m_sink.Frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(2, frames[2].m_number);
    EXPECT_EQ(1280 * 720 * 3 / 2u, frames[2].m_size);
    const std::vector<uint8_t> last = m_sink.Last();
    KwCameraFrame frame;
    frame.m_format = {KwCameraPixel::I420, 1280, 720, 0};
    // The frame only points into last, which must stay alive while pixels are read.
    frame.m_data = last.data();
    frame.m_stride = 1280;
    // (320, 180) is a quarter of the width and height, the centre of the red patch. The limits
    // leave room for JPEG loss.
    const KwCameraRgb red = KwCameraPixelAt(frame, 320, 180);
    EXPECT_GT(red.m_r, 160);
    EXPECT_LT(red.m_g, 80);
}

TEST_F(CKwV4l2CameraTest, UnpluggedWhileStreamingTheStreamEnds)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    // No SetFormat comes first: an opened camera already has a format to stream in.
    ASSERT_EQ(S_OK, camera->Start(&m_sink));
    ASSERT_TRUE(m_sink.WaitFor(1));
    m_bus.Unplug(kNode);
    // The streaming thread sees ENODEV and ends on its own.
    for (int i = 0; i < 2000 && camera->IsStreaming(); ++i) {
        // The sleep is in real time, because the wait in m_poll is too, whatever the manual clock
        // shows. 2000 rounds of 5 ms give the thread about 10 seconds before the test fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(camera->IsStreaming());
    const size_t seen = m_sink.Frames().size();
    KwPlatformClockAdvance(500);
    EXPECT_EQ(seen, m_sink.Frames().size());
    EXPECT_EQ(KW_CAMERA_E_GONE, camera->SetFormat({KwCameraPixel::Yuy2, 320, 240, 0}));
    // Stop is called even though the thread has ended by itself; the mapped buffers are counted
    // only after it.
    camera->Stop();
    EXPECT_EQ(0, m_bus.Mapped());
    int error = 0;
    // A failed Open returns null and stores the errno in its optional last argument. The node has
    // left the bus, hence ENOENT.
    EXPECT_EQ(nullptr, CKwV4l2Camera::Open(m_bus.Calls(), kNode, &error));
    EXPECT_EQ(ENOENT, error);
}

TEST_F(CKwV4l2CameraTest, PictureControlsAreTheAmplifier)
{
    auto camera = CKwV4l2Camera::Open(m_bus.Calls(), kNode);
    ASSERT_NE(nullptr, camera);
    CKwCameraAmplifier* amplifier = camera->Amplifier();
    ASSERT_NE(nullptr, amplifier);
    long min = 0, max = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
    // Property 1 reaches the brightness control and property 10 the gain, as the calls below show.
    // The device has no control behind 2 and 11, so they are answered as unsupported.
    ASSERT_EQ(S_OK, amplifier->Range(1, &min, &max, &step, &def, &caps));
    EXPECT_EQ(-64, min);
    EXPECT_EQ(64, max);
    EXPECT_EQ(CKwCameraAmplifier::kFlagManual, caps);
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, amplifier->Range(2, &min, &max, &step, &def, &caps));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, amplifier->Range(11, &min, &max, &step, &def, &caps));
    // 65 is one above the maximum: a value out of range is refused, not clamped.
    EXPECT_EQ(E_INVALIDARG, amplifier->Set(1, 65, CKwCameraAmplifier::kFlagManual));
    ASSERT_EQ(S_OK, amplifier->Set(1, -20, CKwCameraAmplifier::kFlagManual));
    // Read from the bus, not from the amplifier, so this proves that the value arrived at the
    // device.
    EXPECT_EQ(-20, m_bus.Control(kNode, V4L2_CID_BRIGHTNESS));
    // Nothing has set the gain, so it still has the 50 given in SetUp.
    ASSERT_EQ(S_OK, amplifier->Get(10, &value, &flags));
    EXPECT_EQ(50, value);
    EXPECT_EQ(CKwCameraAmplifier::kFlagManual, flags);
}

TEST(CKwV4l2CameraOpenTest, InputsAreTheCrossbarAndTunerZeroTheTuner)
{
    CKwSoftV4l2Bus bus;
    KwSoftV4l2Setup setup;
    setup.m_card = "Soft Capture Card";
    setup.m_modes = {{V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    // The order of this list gives the crossbar its input numbers: 0 the television, 1 composite,
    // 2 S-Video.
    setup.m_inputs = {{"Television", V4L2_INPUT_TYPE_TUNER},
                      {"Composite1", V4L2_INPUT_TYPE_CAMERA},
                      {"S-Video", V4L2_INPUT_TYPE_CAMERA}};
    const char* const node = "/dev/kwsoft/video5";
    bus.Add(node, setup);
    auto card = CKwV4l2Camera::Open(bus.Calls(), node);
    ASSERT_NE(nullptr, card);
    CKwCameraCrossbar* crossbar = card->Crossbar();
    ASSERT_NE(nullptr, crossbar);
    ASSERT_EQ(3, crossbar->InputCount());
    ASSERT_EQ(1, crossbar->OutputCount());
    // routed starts at -2, which is no input number, so the check below notices if Routed leaves
    // it unwritten.
    int type = 0, routed = -2;
    // V4L2 gives the composite and the S-Video input the same type, so the two kinds expected here
    // can only be told apart by the inputs' names.
    const int types[] = {KW_CAMERA_VIDEO_TUNER, KW_CAMERA_VIDEO_COMPOSITE, KW_CAMERA_VIDEO_SVIDEO};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(crossbar->InputType(i, &type));
        EXPECT_EQ(types[i], type) << i;
    }
    // The device's current input is the routed one; routing selects another on the device.
    ASSERT_EQ(S_OK, crossbar->Routed(0, &routed));
    EXPECT_EQ(0, routed);
    ASSERT_EQ(S_OK, crossbar->Route(0, 2));
    EXPECT_EQ(2, bus.Input(node));
    // With three inputs, 3 is the first number past the end.
    EXPECT_EQ(E_INVALIDARG, crossbar->Route(0, 3));
    bus.Faults().Inject("VIDIOC_S_INPUT", EIO, 1);
    // When the device refuses the switch, the crossbar must go on reporting the input that is
    // really selected: 2 from the routing before, on both sides.
    EXPECT_EQ(E_FAIL, crossbar->Route(0, 1));
    ASSERT_EQ(S_OK, crossbar->Routed(0, &routed));
    EXPECT_EQ(2, routed);
    EXPECT_EQ(2, bus.Input(node));

    // Tuner 0: its range in 62.5-kHz steps, frequencies set on the device.
    CKwCameraTuner* tuner = card->Tuner();
    ASSERT_NE(nullptr, tuner);
    EXPECT_EQ(44000000, tuner->Describe().m_minFrequency);
    EXPECT_EQ(958000000, tuner->Describe().m_maxFrequency);
    EXPECT_EQ(62500, tuner->Describe().m_granularity);
    ASSERT_EQ(S_OK, tuner->SetFrequency(175250000));
    // The device counts in steps of 62.5 kHz: 175250000 / 62500 = 2804. The tuner's own answer is
    // back in hertz.
    EXPECT_EQ(2804u, bus.Frequency(node));
    EXPECT_EQ(175250000, tuner->Frequency());
    // 43 MHz lies below the minimum of 44 MHz, so the call is refused and the device keeps its
    // 2804 steps.
    EXPECT_EQ(E_INVALIDARG, tuner->SetFrequency(43000000));
    EXPECT_EQ(2804u, bus.Frequency(node));

    // Unplugged, routing answers that the device is gone.
    bus.Unplug(node);
    // The crossbar and tuner pointers came from card, which is still held here, so they can be
    // used after the device has left the bus.
    EXPECT_EQ(KW_CAMERA_E_GONE, crossbar->Route(0, 1));
    EXPECT_EQ(KW_CAMERA_E_GONE, tuner->SetFrequency(175250000));

    // A camera with its one input has neither.
    KwSoftV4l2Setup camera;
    camera.m_modes = {{V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    bus.Add("/dev/kwsoft/video6", camera);
    auto plain = CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video6");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, plain->Crossbar());
    EXPECT_EQ(nullptr, plain->Tuner());
}

TEST(CKwV4l2CameraOpenTest, AnOddYuyvWidthIsNoFormat)
{
    // Such frames have no size of their own: listed, they went to the sink as empty frames.
    CKwSoftV4l2Bus bus;
    KwSoftV4l2Setup setup;
    // YUYV shares its chroma between two neighbouring pixels, so 321 columns do not divide; YUV420
    // also halves the rows, so 241 lines do not either. Only the third mode has even sides and is
    // listed.
    setup.m_modes = {{V4L2_PIX_FMT_YUYV, 321, 240, {30}},
                     {V4L2_PIX_FMT_YUV420, 320, 241, {30}},
                     {V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    bus.Add("/dev/kwsoft/video4", setup);
    auto camera = CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video4");
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ((std::vector<KwCameraFormat>{{KwCameraPixel::Yuy2, 320, 240, 333333}}), camera->Formats());
}

TEST(CKwV4l2CameraOpenTest, NodesThatAreNoStreamingCaptureDeviceAreRefused)
{
    CKwSoftV4l2Bus bus;
    KwSoftV4l2Setup output;
    // This device can stream but not capture, and Open refuses it with EINVAL.
    output.m_caps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    output.m_modes = {{V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    bus.Add("/dev/kwsoft/video1", output);
    KwSoftV4l2Setup noFormats;
    // The only format is one the back end does not take, so no format is left to list and Open
    // returns null.
    noFormats.m_modes = {{V4L2_PIX_FMT_RGB565, 320, 240, {30}}};
    bus.Add("/dev/kwsoft/video2", noFormats);
    int error = 0;
    EXPECT_EQ(nullptr, CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video1", &error));
    EXPECT_EQ(EINVAL, error);
    EXPECT_EQ(nullptr, CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video2", &error));
    // The fault belongs to the bus, not to a node, so it may be injected before video3 is added.
    // The first Open of that node uses it up and reports EIO; the second succeeds.
    bus.Faults().Inject("VIDIOC_QUERYCAP", EIO, 1);
    KwSoftV4l2Setup plain;
    plain.m_modes = {{V4L2_PIX_FMT_YUYV, 320, 240, {30}}};
    // Without a vendor the device counts as not being on USB, which the display name at the end of
    // the test depends on.
    plain.m_vendor.clear();
    bus.Add("/dev/kwsoft/video3", plain);
    EXPECT_EQ(nullptr, CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video3", &error));
    EXPECT_EQ(EIO, error);
    auto camera = CKwV4l2Camera::Open(bus.Calls(), "/dev/kwsoft/video3", &error);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ((std::vector<KwCameraFormat>{{KwCameraPixel::Yuy2, 320, 240, 333333}}), camera->Formats());
    // Not on USB: the bus and node name it.
    EXPECT_EQ("@device:pnp:\\\\?\\v4l2#usb-0000:00:14.0-1#/dev/kwsoft/video3", camera->Identity().m_displayName);
}

} // namespace
