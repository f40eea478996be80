/*
 * Codes RGB24 pictures to H.264 with x264, one access unit per call. Init checks the parameter
 * record, opens the encoder and allocates a single I420 picture; Encode converts each input into
 * that picture and returns a pointer into x264's own buffer. Reset only leaves a request in
 * m_forceKey, which the next Encode that reaches x264 takes up. A non-null m_encoder means that
 * both the encoder and the picture exist, and the other methods rely on that.
 */
#include "ZrH264Encoder.h"

#include <new>

#include <libyuv/convert.h>

extern "C" {
#include <x264.h>
}

namespace {

constexpr int kMaxSide = 8192;
constexpr int kMaxFramesPerSecond = 240;

class CZrH264Encoder final : public IZrH264Encoder
{
public:
    ~CZrH264Encoder()
    {
        // The picture's planes were allocated only if Init went all the way, which m_encoder
        // tells.
        if (m_encoder != nullptr) {
            x264_picture_clean(&m_picture);
            x264_encoder_close(m_encoder);
        }
    }

    int Init(const int32_t* aParam, int) override
    {
        if (m_encoder != nullptr || aParam == nullptr)
            return -1;
        const int height = aParam[kZrH264ParamHeight];
        const int width = aParam[kZrH264ParamWidth];
        const int fps = aParam[kZrH264ParamFramesPerSecond];
        const int bitRate = aParam[kZrH264ParamBitRate];
        // 4:2:0 needs even sides.
        if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide || width % 2 != 0 || height % 2 != 0 ||
            fps < 1 || fps > kMaxFramesPerSecond || bitRate <= 0)
            return -1;
        // The preset call fills the whole structure, so the settings below have to follow it or
        // they would be overwritten.
        x264_param_t param;
        // No look-ahead and no B frames, so every picture comes out as its own frame in the same call.
        if (x264_param_default_preset(&param, "veryfast", "zerolatency") < 0)
            return -1;
        param.i_log_level = X264_LOG_NONE;
        param.i_csp = X264_CSP_I420;
        param.i_width = width;
        param.i_height = height;
        param.i_fps_num = static_cast<uint32_t>(fps);
        param.i_fps_den = 1;
        // A zero or negative interval falls back to 60 frames.
        param.i_keyint_max = aParam[kZrH264ParamKeyInterval] > 0 ? aParam[kZrH264ParamKeyInterval] : 60;
        // Key frames at the interval and on a reset only: each one costs the viewers a burst of bytes.
        param.i_scenecut_threshold = 0;
        // x264 counts in kilobits: 2000000 bits per second gives 2000, and anything under 1000 is
        // raised to 1 so the rate is never zero. The same number as buffer size lets the buffer
        // hold one second at the full rate.
        const int kbps = bitRate / 1000 > 0 ? bitRate / 1000 : 1;
        param.rc.i_rc_method = X264_RC_ABR;
        param.rc.i_bitrate = kbps;
        param.rc.i_vbv_max_bitrate = kbps;
        param.rc.i_vbv_buffer_size = kbps;
        // A viewer may join at any key frame.
        param.b_repeat_headers = 1;
        param.b_annexb = 1;
        if (x264_param_apply_profile(&param, "high") < 0)
            return -1;
        m_encoder = x264_encoder_open(&param);
        if (m_encoder == nullptr)
            return -1;
        if (x264_picture_alloc(&m_picture, X264_CSP_I420, width, height) < 0) {
            // Closing the encoder again keeps m_encoder null unless the picture exists too, so
            // Encode refuses and Init may be repeated.
            x264_encoder_close(m_encoder);
            m_encoder = nullptr;
            return -1;
        }
        m_width = width;
        m_height = height;
        return 0;
    }

    int Reserved1() override { return -1; }
    int Reserved2() override { return -1; }
    int Reserved4() override { return -1; }

    int Encode(const uint8_t* aPicture, uint8_t** aOut, int* aOutLength, uint8_t* aKeyFlag) override
    {
        if (aOut == nullptr || aOutLength == nullptr || aKeyFlag == nullptr)
            return kZrH264EncodeFailed;
        *aOut = nullptr;
        *aOutLength = 0;
        *aKeyFlag = 0;
        if (m_encoder == nullptr || aPicture == nullptr)
            return kZrH264EncodeFailed;
        // x264 may pad its rows, so the conversion uses the strides of the allocated planes and
        // not the width.
        x264_image_t& image = m_picture.img;
        if (libyuv::RGB24ToI420(aPicture, m_width * 3, image.plane[0], image.i_stride[0], image.plane[1],
                                image.i_stride[1], image.plane[2], image.i_stride[2], m_width, m_height) != 0)
            return kZrH264EncodeFailed;
        // Timestamps must rise from picture to picture; a running count gives that.
        m_picture.i_pts = m_frames++;
        m_picture.i_type = m_forceKey ? X264_TYPE_IDR : X264_TYPE_AUTO;
        m_forceKey = false;
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t coded;
        // The result is the total size of the units in bytes; zero means no frame came out and a
        // negative value an error, and both count as failure.
        const int size = x264_encoder_encode(m_encoder, &nals, &count, &m_picture, &coded);
        if (size <= 0 || count <= 0)
            return kZrH264EncodeFailed;
        // The units of one call lie end to end in the encoder's buffer.
        *aOut = nals[0].p_payload;
        *aOutLength = size;
        *aKeyFlag = coded.b_keyframe ? 1 : 0;
        return coded.b_keyframe ? kZrH264EncodeKeyFrame : kZrH264EncodeFrame;
    }

    // Touches no x264 state, so several calls before one Encode still give one key frame.
    int Reset() override
    {
        m_forceKey = true;
        return 0;
    }

private:
    x264_t* m_encoder = nullptr;
    x264_picture_t m_picture{};
    int m_width = 0;
    int m_height = 0;
    int64_t m_frames = 0;
    bool m_forceKey = false;
};

} // namespace

int Zr_CreateH264Encoder(IZrH264Encoder** aEncoder)
{
    if (aEncoder == nullptr)
        return 0;
    *aEncoder = new (std::nothrow) CZrH264Encoder;
    return *aEncoder != nullptr ? 1 : 0;
}

void Zr_DestroyH264Encoder(IZrH264Encoder* aEncoder)
{
    delete static_cast<CZrH264Encoder*>(aEncoder);
}
