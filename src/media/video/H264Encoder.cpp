/*
 * Codes raw pictures into H.264 NAL units and keeps the record needed to react to loss reports.
 * Settings live in members; FillParameters turns them into x264's parameters, OpenEncoder starts
 * an encoder with them, and the frame-rate, quantiser and bitrate setters change a running one
 * through Reconfigure. Init has to succeed before Encode delivers anything. Encode converts packed
 * RGB if needed, has x264 code the picture, copies the units into m_Output and notes frame number
 * and time stamp, which MarkLostReference looks up later. Delivered pointers lead into m_Output
 * and hold until the next coded picture.
 */
#include "H264Encoder.h"

#include <cstring>
#include <new>

extern "C" {
#include <libswscale/swscale.h>
#include <x264.h>
}

#include "ZrLog.h"

namespace {

constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1088;
constexpr int kMaxNalUnits = 1000;

// Whole 16 x 16 macroblocks only, so that no cropping is needed: 1920x1080 is refused since 1080 %
// 16 is 8, while 1920x1088 passes.
bool SizeAccepted(int aWidth, int aHeight)
{
    return aWidth >= 1 && aWidth <= kMaxWidth && aHeight >= 1 && aHeight <= kMaxHeight && aWidth % 16 == 0 &&
           aHeight % 16 == 0;
}

AVPixelFormat PackedFormat(int aFormat)
{
    switch (aFormat) {
    case 1:
        return AV_PIX_FMT_RGB24;
    case 5:
        return AV_PIX_FMT_BGR24;
    case 6:
        return AV_PIX_FMT_BGRA;
    default:
        return AV_PIX_FMT_NONE;
    }
}

void QuietLog(void*, int, const char*, va_list) {}

} // namespace

struct CH264Encoder::Parameters
{
    x264_param_t x264;
};

// A failed allocation leaves m_pParam null; Init then refuses, so no encoder is opened and
// FillParameters is not reached without parameters.
CH264Encoder::CH264Encoder() : m_pParam(new (std::nothrow) Parameters)
{
    if (m_pParam != nullptr)
        x264_param_default(&m_pParam->x264);
}

CH264Encoder::~CH264Encoder()
{
    CloseEncoder();
    sws_freeContext(m_pConverter);
    delete m_pParam;
}

bool CH264Encoder::MapFormat(int aFormat, int& aCsp) const
{
    switch (aFormat) {
    case 23:
        aCsp = X264_CSP_I420;
        return true;
    case 24:
        aCsp = X264_CSP_YV12;
        return true;
    case 1:
    case 5:
    case 6:
        aCsp = 0; // converted to I420 first: x264 would code packed RGB as a 4:4:4 stream
        return true;
    default:
        return false;
    }
}

void CH264Encoder::FillParameters()
{
    x264_param_t& p = m_pParam->x264;
    x264_param_default(&p);
    p.pf_log = QuietLog;
    p.i_log_level = X264_LOG_NONE;
    p.i_threads = 1; // one picture in, its NAL units out, on the channel's worker thread
    p.i_lookahead_threads = 1;
    p.i_sync_lookahead = 0;
    p.rc.i_lookahead = 0;
    p.rc.b_mb_tree = 0;
    p.i_bframe = 0;
    p.b_annexb = 0; // four-byte lengths, replaced by four-byte start codes below
    p.b_repeat_headers = 1;
    p.i_csp = X264_CSP_I420;
    p.i_width = m_nWidth;
    p.i_height = m_nHeight;
    p.i_frame_reference = m_nReferences < 1 ? 1 : m_nReferences;
    p.i_dpb_size = 16; // older pictures to fall back on when a receiver reports a loss
    p.i_fps_num = static_cast<uint32_t>(m_nFrameRate > 0 ? m_nFrameRate : 15);
    p.i_fps_den = 1;
    p.b_vfr_input = 0;
    // The channel forces IDR pictures itself; x264's own key pictures only past that.
    p.i_keyint_max = m_nKeyInterval > 0 ? m_nKeyInterval : X264_KEYINT_MAX_INFINITE;
    p.i_keyint_min = 1;
    p.i_scenecut_threshold = 0;
    // Field coding works on pairs of macroblock rows, 32 lines: 1088 is 34 pairs and qualifies,
    // 720 leaves 16 lines over and is coded progressively.
    p.b_interlaced = m_bFieldCoding && m_nHeight % 32 == 0 ? 1 : 0;
    if (m_nQp > 0) {
        p.rc.i_rc_method = X264_RC_CQP;
        p.rc.i_qp_constant = m_nQp;
    } else {
        p.rc.i_rc_method = X264_RC_ABR;
        // Bits per second become x264's kilobits: 300000 gives 300, 500 gives 0 and is raised to
        // 1, and an unset rate of 0 gives 256.
        const int kbps = m_nBitRate > 0 ? m_nBitRate / 1000 : 256;
        p.rc.i_bitrate = kbps < 1 ? 1 : kbps;
        // A buffer of one second, so that later bitrate changes apply without a new encoder.
        p.rc.i_vbv_max_bitrate = m_nVbr ? p.rc.i_bitrate * 2 : p.rc.i_bitrate;
        p.rc.i_vbv_buffer_size = p.rc.i_bitrate;
    }
    if (p.b_interlaced) {
        // Interlaced coding is outside the baseline profile; keep its entropy coding and tools.
        p.b_cabac = 0;
        p.analyse.b_transform_8x8 = 0;
        p.i_cqm_preset = X264_CQM_FLAT;
    } else {
        x264_param_apply_profile(&p, "baseline");
    }
}

// Starts afresh: m_nGop at 0 makes the next picture an IDR picture, and the old encoder's frame
// numbers and sequence info are dropped because they mean nothing to the new one. m_nPts runs on.
bool CH264Encoder::OpenEncoder()
{
    CloseEncoder();
    FillParameters();
    m_pEncoder = x264_encoder_open(&m_pParam->x264);
    m_nGop = 0;
    m_nRecent = 0;
    m_Sequence = H264SequenceInfo();
    return m_pEncoder != nullptr;
}

void CH264Encoder::CloseEncoder()
{
    if (m_pEncoder != nullptr)
        x264_encoder_close(m_pEncoder);
    m_pEncoder = nullptr;
}

// A setting changed: bitrate, quantiser and frame rate apply to the open encoder when it allows; otherwise (the
// rate-control method changed, or x264 refuses) it is opened anew and starts with an IDR picture.
bool CH264Encoder::Reconfigure()
{
    if (m_pEncoder == nullptr)
        return true; // applied by Init
    // Saved before FillParameters overwrites it. SetQP(28) after a quantiser of 0 turns ABR into
    // CQP and so reopens; going from 300000 to 500000 bits per second stays ABR and tries
    // x264_encoder_reconfig first, which returns 0 on success.
    const int method = m_pParam->x264.rc.i_rc_method;
    FillParameters();
    if (m_pParam->x264.rc.i_rc_method == method && x264_encoder_reconfig(m_pEncoder, &m_pParam->x264) == 0)
        return true;
    if (!OpenEncoder()) {
        ZR_LOG_WRITE_A(1, "CH264Encoder::Reconfigure: the encoder does not open again");
        return false;
    }
    return true;
}

// Readies the 4:2:0 buffer and the converter for packed RGB; planar input needs neither. It has to
// run again whenever size or format changes. A 640x480 picture takes 460800 bytes, 307200 of luma
// and half as much chroma.
bool CH264Encoder::PrepareInput()
{
    if (m_nCsp != 0)
        return true;
    m_Converted.assign(static_cast<size_t>(m_nWidth) * m_nHeight * 3 / 2, 0);
    m_pConverter = sws_getCachedContext(m_pConverter, m_nWidth, m_nHeight, PackedFormat(m_nFormat), m_nWidth, m_nHeight,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    return m_pConverter != nullptr;
}

// The checks come before the members are written, so a refused size or quantiser leaves a running
// encoder with its settings; an unknown format closes it.
int CH264Encoder::Init(const VideoEncoderInitParam* aParam, int)
{
    if (aParam == nullptr || m_pParam == nullptr)
        return 1;
    int csp = 0;
    if (!MapFormat(aParam->nInputFormat, csp)) {
        ZR_LOG_WRITE_A(1, "CH264Encoder::Init: colour format %d refused", aParam->nInputFormat);
        CloseEncoder();
        return 1;
    }
    if (!SizeAccepted(aParam->nWidth, aParam->nHeight)) {
        ZR_LOG_WRITE_A(1, "CH264Encoder::Init: size %dx%d refused", aParam->nWidth, aParam->nHeight);
        return 5;
    }
    if (aParam->nQp < 0 || aParam->nQp > 51) {
        ZR_LOG_WRITE_A(1, "CH264Encoder::Init: qp %d refused", aParam->nQp);
        return 1;
    }
    m_nFormat = aParam->nInputFormat;
    m_nCsp = csp;
    m_nWidth = aParam->nWidth;
    m_nHeight = aParam->nHeight;
    m_nReferences = aParam->nReferenceFrames;
    m_nFrameRate = aParam->nFrameRate > 0 ? aParam->nFrameRate : 15;
    m_nQp = aParam->nQp;
    m_nBitRate = aParam->nBitrate;
    m_nVbr = aParam->nVbr;
    m_nKeyInterval = aParam->nKeyFrameInterval;
    m_nFramePeriod = aParam->nFramePeriod > 1 ? aParam->nFramePeriod : 1;
    m_bFieldCoding = aParam->nField != 0 && m_nHeight % 32 == 0;
    m_bCompatible = aParam->nCapture != 0;
    if (!OpenEncoder()) {
        ZR_LOG_WRITE_A(1, "CH264Encoder::Init: x264 does not open with %dx%d", m_nWidth, m_nHeight);
        return 1;
    }
    if (!PrepareInput())
        return 4;
    m_Output.resize(static_cast<size_t>(kMaxWidth) * kMaxHeight * 3);
    return 0;
}

bool CH264Encoder::SetSize(int aWidth, int aHeight)
{
    if (!SizeAccepted(aWidth, aHeight))
        return false;
    if (aWidth == m_nWidth && aHeight == m_nHeight)
        return true;
    m_nWidth = aWidth;
    m_nHeight = aHeight;
    // Can only switch field coding off: after heights of 1088, 720 and 1088 again it stays off
    // until Init sets it.
    m_bFieldCoding = m_bFieldCoding && m_nHeight % 32 == 0;
    if (!PrepareInput())
        return false;
    return m_pEncoder == nullptr || OpenEncoder();
}

int CH264Encoder::Encode(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind)
{
    if (m_pEncoder == nullptr || aFrame == nullptr || aPayloads == nullptr || aSizes == nullptr)
        return 0;
    // Ends the list at once, so that a later return without units leaves it empty.
    aSizes[0] = 0;
    // The frame period codes every n-th picture.
    if (m_nPictures++ % m_nFramePeriod != 0)
        return 0;
    x264_picture_t in;
    x264_picture_init(&in);
    // The planes lie one after another without padding. For 640x480 the chroma planes start at
    // bytes 307200 and 384000; which of them is U follows from the colour space.
    const size_t luma = static_cast<size_t>(m_nWidth) * m_nHeight;
    const uint8_t* planes = aFrame;
    in.img.i_csp = m_nCsp != 0 ? m_nCsp : X264_CSP_I420;
    if (m_nCsp == 0) {
        const int bytes = m_nFormat == 6 ? 4 : 3;
        const uint8_t* source[1] = {aFrame};
        const int sourceStride[1] = {m_nWidth * bytes};
        uint8_t* target[3] = {m_Converted.data(), m_Converted.data() + luma, m_Converted.data() + luma * 5 / 4};
        const int targetStride[3] = {m_nWidth, m_nWidth / 2, m_nWidth / 2};
        sws_scale(m_pConverter, source, sourceStride, 0, m_nHeight, target, targetStride);
        planes = m_Converted.data();
    }
    in.img.i_plane = 3;
    in.img.plane[0] = const_cast<uint8_t*>(planes);
    in.img.plane[1] = const_cast<uint8_t*>(planes + luma);
    in.img.plane[2] = const_cast<uint8_t*>(planes + luma * 5 / 4);
    in.img.i_stride[0] = m_nWidth;
    in.img.i_stride[1] = m_nWidth / 2;
    in.img.i_stride[2] = m_nWidth / 2;
    // m_nGop counts the pictures since the last IDR picture, that one included. With an interval
    // of 3 it runs 1, 2, 3 and the next picture is IDR again, so IDR pictures lie 3 apart.
    const bool idr = m_bKeyWanted || m_nGop == 0 || (m_nKeyInterval > 0 && m_nGop >= m_nKeyInterval);
    in.i_type = idr ? X264_TYPE_IDR : X264_TYPE_P;
    // A new stamp for each try, even a failed one, keeps the stamps rising and unique; they
    // identify pictures for MarkLostReference.
    in.i_pts = m_nPts++;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    if (x264_encoder_encode(m_pEncoder, &nals, &count, &in, &out) < 0 || count <= 0) {
        ZR_LOG_WRITE_A(2, "CH264Encoder::Encode: x264 coded nothing");
        return 0;
    }
    // Cleared only once a picture was coded, so a request survives a failure or a picture left out
    // by the frame period.
    m_bKeyWanted = false;
    m_nGop = idr ? 1 : m_nGop + 1;
    size_t used = 0;
    int n = 0;
    // Copies the units end to end, since x264's own memory lasts only until its next call. A unit
    // with nothing behind its four length bytes, or one that does not fit, is left out; n advances
    // only for stored units, so the list has no gaps.
    for (int i = 0; i < count && n < kMaxNalUnits; ++i) {
        const size_t size = static_cast<size_t>(nals[i].i_payload);
        if (size < 5 || used + size > m_Output.size())
            continue;
        uint8_t* unit = m_Output.data() + used;
        std::memcpy(unit, nals[i].p_payload, size);
        unit[0] = 0;
        unit[1] = 0;
        unit[2] = 0;
        unit[3] = 1;
        const uint8_t type = unit[4] & 0x1F;
        // The sequence parameter set precedes the slices, so m_Sequence is ready when a frame
        // number is read. Several slices of one picture share in.i_pts and make one entry.
        uint32_t frameNum = 0;
        if (type == 7)
            H264ReadSequenceInfo(unit + 4, size - 4, m_Sequence);
        else if ((type == 1 || type == 5) && H264ReadFrameNumber(unit + 4, size - 4, m_Sequence, frameNum) &&
                 (m_nRecent == 0 || m_Recent[(m_nRecent - 1) % kRecentPictures].nPts != in.i_pts))
            m_Recent[m_nRecent++ % kRecentPictures] = {frameNum, in.i_pts};
        aPayloads[n] = unit;
        aSizes[n] = static_cast<int32_t>(size);
        ++n;
        used += size;
    }
    if (n < kMaxNalUnits)
        aSizes[n] = 0;
    m_nPictureFlag = out.b_keyframe ? 1 : 0;
    if (aKind != nullptr)
        *aKind = idr ? 3 : 2;
    return idr ? 1 : 3;
}

int CH264Encoder::EncodeToRtp(const uint8_t* aFrame, VideoEncoderPacket** aPackets, int* aCount)
{
    if (aPackets == nullptr || aCount == nullptr)
        return 0;
    uint8_t* payloads[kMaxNalUnits] = {};
    int32_t sizes[kMaxNalUnits] = {};
    uint8_t kind = 0;
    const int result = Encode(aFrame, payloads, sizes, &kind);
    m_Packets.clear();
    // The entries point into m_Output; the third value is the NAL unit type, 5 for a unit
    // beginning 00 00 00 01 65.
    for (int i = 0; i < kMaxNalUnits && sizes[i] != 0; ++i)
        m_Packets.push_back({payloads[i], sizes[i], payloads[i][4] & 0x1F});
    *aPackets = m_Packets.data();
    *aCount = static_cast<int>(m_Packets.size());
    return result;
}

bool CH264Encoder::RequestKeyFrame()
{
    m_bKeyWanted = true;
    return true;
}

bool CH264Encoder::SetFrameRate(int aFramesPerSecond)
{
    if (aFramesPerSecond <= 0)
        return false;
    m_nFrameRate = aFramesPerSecond;
    return Reconfigure();
}

bool CH264Encoder::SetQP(int aQp)
{
    if (aQp < 0 || aQp > 51)
        return false;
    m_nQp = aQp;
    return Reconfigure();
}

bool CH264Encoder::AdjustBitRate(int aBitsPerSecond, int aVbr)
{
    m_nBitRate = aBitsPerSecond;
    m_nVbr = aVbr;
    return Reconfigure();
}

bool CH264Encoder::SetInputFormat(int aFormat)
{
    int csp = 0;
    if (!MapFormat(aFormat, csp))
        return false;
    if (aFormat == m_nFormat)
        return true;
    m_nFormat = aFormat;
    m_nCsp = csp;
    // The encoder itself stays open: its parameters name I420 whatever the input, and only the
    // input side depends on the format.
    return m_nWidth == 0 || PrepareInput();
}

bool CH264Encoder::AdjustFramePeriod(int aPeriod)
{
    const int period = aPeriod > 1 ? aPeriod : 1;
    if (period != m_nFramePeriod) {
        m_nFramePeriod = period;
        // The next picture then has count 0 and is coded; with a period of 3, so are those with
        // counts 3 and 6.
        m_nPictures = 0;
    }
    return true;
}

bool CH264Encoder::MarkLostReference(uint32_t aReport)
{
    // The pictures from the first lost one on are not referred to again; x264 codes an IDR picture when nothing
    // older is left. A number not among the recent pictures is a report too old to act on.
    if (m_pEncoder == nullptr || (aReport & 0x10000u) == 0)
        return true;
    const uint32_t frameNum = aReport & 0xFFFFu;
    // Entries older than the last 64 are overwritten: at m_nRecent 70 the search stops at 6.
    const int oldest = m_nRecent > kRecentPictures ? m_nRecent - kRecentPictures : 0;
    // Newest first, because frame numbers wrap and restart at IDR pictures, so the same number can
    // stand in the table twice.
    for (int i = m_nRecent - 1; i >= oldest; --i) {
        const CRecent& r = m_Recent[i % kRecentPictures];
        if (r.nFrameNum == frameNum) {
            ZR_LOG_WRITE_A(3, "CH264Encoder::MarkLostReference: frame %u (picture %lld) and later forgotten", frameNum,
                           static_cast<long long>(r.nPts));
            x264_encoder_invalidate_reference(m_pEncoder, r.nPts);
            return true;
        }
    }
    ZR_LOG_WRITE_A(2, "CH264Encoder::MarkLostReference: frame %u is not among the recent pictures", frameNum);
    return true;
}

int CreateH264Encoder(IVideoEncoder** aEncoder)
{
    if (aEncoder == nullptr)
        return 0;
    auto* encoder = new (std::nothrow) CH264Encoder();
    *aEncoder = encoder;
    return encoder != nullptr ? 1 : 0;
}

void DestroyH264Encoder(IVideoEncoder* aEncoder)
{
    delete static_cast<CH264Encoder*>(aEncoder);
}
