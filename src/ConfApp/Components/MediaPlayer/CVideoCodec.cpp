/*
 * Runs in one of two modes fixed by m_isEncoder: pictures go in and H.264 comes out, or the
 * reverse. Open makes the one coder object of that mode, Encode or Decode passes data through it,
 * and Close frees it. An encoder whose source and destination sizes differ also owns m_dstPicture,
 * and that pointer alone decides whether Encode scales first. Open has to come before any coding
 * call, which otherwise logs and returns false.
 */
#include "CVideoCodec.h"

#include <cstdlib>
#include <new>

#include "CH264Decoder.h"
#include "CH264Encoder.h"
#include "KwLog.h"
#include "ZrPixmapAccess.h"
#include "ZrPxStretch.h"

namespace {

// Tight rows: the encoder reads width x 3 bytes a row, so a padded row would skew every picture whose width is no
// multiple of 4.
constexpr int32_t kRowAlignment = 1;

} // namespace

CVideoCodec::CVideoCodec(bool aIsEncoder) : m_isEncoder(aIsEncoder) {}

CVideoCodec::~CVideoCodec()
{
    Close();
}

// The new coder stays in its member even when its own Open returns false, so Close has to run
// before another try.
bool CVideoCodec::Open(int aSrcWidth, int aSrcHeight, int aDstWidth, int aDstHeight, int aFramesPerSecond, int aBitRate)
{
    if (!m_isEncoder) {
        if (m_decoder != nullptr) {
            KW_INFO_TRACE("MediaPlayer::CVideoCodec::Decoder Already Exist.");
            return false;
        }
        m_decoder = new (std::nothrow) CH264Decoder;
        if (m_decoder == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CVideoCodec::No Memory.");
            return false;
        }
        return m_decoder->Open();
    }
    if (m_encoder != nullptr) {
        KW_INFO_TRACE("MediaPlayer::CVideoCodec::Encoder Already Exist.");
        return false;
    }
    m_encoder = new (std::nothrow) CH264Encoder;
    if (m_encoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CVideoCodec::No Memory.");
        return false;
    }
    m_srcWidth = aSrcWidth;
    // The sign of a height gives only the row order, so sizes are kept without it: 640 x -480 to
    // 640 x 480 counts as equal and needs no scaling picture.
    m_srcHeight = std::abs(aSrcHeight);
    m_dstWidth = aDstWidth;
    m_dstHeight = std::abs(aDstHeight);
    KW_INFO_TRACE("MediaPlayer::CVideoCodec::Open, Original BMP W = "
                  << aSrcWidth << " H = " << aSrcHeight << ", Dest BMP W = " << aDstWidth << " H = " << aDstHeight);
    if (m_srcWidth != m_dstWidth || m_srcHeight != m_dstHeight) {
        m_dstPicture = ZrPixmap_CreateLinear(ZR_PIXMAP_RGB888, m_dstWidth, m_dstHeight, kRowAlignment);
        if (m_dstPicture == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CVideoCodec::Open Create Dest Bmp Linear Failed.");
            return false;
        }
    }
    return m_encoder->Open(m_dstWidth, m_dstHeight, aFramesPerSecond, aBitRate);
}

bool CVideoCodec::Encode(const BYTE* aPicture, int aLength, BYTE** aOut, int* aOutLength, BYTE* aKey)
{
    if (m_encoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CVideoCodec::Encoder Not Initialized.");
        return false;
    }
    if (m_dstPicture == nullptr)
        return m_encoder->Encode(aPicture, aLength, aOut, aOutLength, aKey);
    // A view over the caller's memory, nothing copied. aLength is not read on this path: aPicture
    // must hold source width x 3 x height bytes in tight rows.
    ZrPixmap source{};
    source.width = m_srcWidth;
    source.height = m_srcHeight;
    source.pitch = m_srcWidth * 3;
    source.format = ZR_PIXMAP_RGB888;
    source.data = const_cast<BYTE*>(aPicture);
    // Zero from the stretch means failure.
    if (ZrPixmap_StretchBltNearestEz(m_dstPicture, &source) == 0) {
        KW_INFO_TRACE("MediaPlayer::CVideoCodec::Encoder, Change Bitmap Size Failed.");
        return false;
    }
    // With tight rows a 640 x 480 destination gives 1920 x 480 = 921600 bytes.
    return m_encoder->Encode(m_dstPicture->data, m_dstPicture->pitch * m_dstPicture->height, aOut, aOutLength, aKey);
}

bool CVideoCodec::Decode(const BYTE* aData, int aLength, BYTE** aOut, int* aOutLength, int* aWidth, int* aHeight)
{
    if (m_decoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CVideoCodec::Decoder Not Initialized.");
        return false;
    }
    return m_decoder->Decode(aData, aLength, aOut, aOutLength, aWidth, aHeight);
}

void CVideoCodec::Reset()
{
    if (m_isEncoder && m_encoder != nullptr)
        m_encoder->Reset();
}

// Can be called repeatedly, and the destructor relies on that. The pointers go back to null
// because Open refuses while a coder is set and Encode picks its path by m_dstPicture.
void CVideoCodec::Close()
{
    if (m_isEncoder) {
        delete m_encoder;
        m_encoder = nullptr;
        if (m_dstPicture != nullptr) {
            ZrPixmap_DestroyLinear(m_dstPicture);
            m_dstPicture = nullptr;
        }
    } else {
        delete m_decoder;
        m_decoder = nullptr;
    }
}
