// The DV decoder.
#include "CKwDvDecoder.h"

#include "CKwMjpegDecoder.h"
#include "KwPlatformErrors.h"

namespace {

// Turns each DV frame into an I420 picture and passes it to the next sink on the calling thread.
// The frame is first decoded at full size into m_full; at half or quarter display size the three
// planes are then averaged down into m_picture. The display value may be changed between frames
// and decides the divisor used here and in OutputFormat. Both buffers are reused from frame to
// frame.
int Divisor(long aDisplay)
{
    return aDisplay == KW_DV_DISPLAY_QUARTER ? 4 : aDisplay == KW_DV_DISPLAY_HALF ? 2 : 1;
}

// One I420 plane shrunk by aDivisor each way, each output pixel the mean of its block.
void Shrink(const uint8_t* aIn, int aWidth, int aHeight, int aDivisor, uint8_t* aOut)
{
    // Rounds down, so columns or rows that do not fill a block are left out.
    const int width = aWidth / aDivisor, height = aHeight / aDivisor;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < aDivisor; ++dy) {
                const uint8_t* row = aIn + size_t(y * aDivisor + dy) * aWidth + size_t(x) * aDivisor;
                for (int dx = 0; dx < aDivisor; ++dx) {
                    sum += row[dx];
                }
            }
            // Half the block's pixel count is added to round to nearest: a 2x2 block summing to 10
            // gives (10 + 2) / 4 = 3.
            aOut[size_t(y) * width + x] = static_cast<uint8_t>((sum + aDivisor * aDivisor / 2) / (aDivisor * aDivisor));
        }
    }
}

} // namespace

CKwDvDecoder::CKwDvDecoder(IKwCameraSink* aNext)
    : m_next(aNext), m_decoder(std::make_unique<CKwMjpegDecoder>(KwCameraPixel::Dv))
{}

CKwDvDecoder::~CKwDvDecoder() = default;

HRESULT CKwDvDecoder::put_IPDisplay(long aDisplay)
{
    // A refused value leaves the current display size in force.
    if (aDisplay != KW_DV_DISPLAY_FULL && aDisplay != KW_DV_DISPLAY_HALF && aDisplay != KW_DV_DISPLAY_QUARTER) {
        return E_INVALIDARG;
    }
    m_display = aDisplay;
    return S_OK;
}

KwCameraFormat CKwDvDecoder::OutputFormat(const KwCameraFormat& aSource) const
{
    const int divisor = Divisor(m_display);
    return {KwCameraPixel::I420, aSource.m_width / divisor, aSource.m_height / divisor, aSource.m_framePeriod};
}

void CKwDvDecoder::OnFrame(const KwCameraFrame& aFrame)
{
    if (aFrame.m_format.m_pixel != KwCameraPixel::Dv || m_next == nullptr) {
        return;
    }
    const KwCameraFormat& source = aFrame.m_format;
    if (!m_decoder->Decode(aFrame.m_data, aFrame.m_size, source.m_width, source.m_height, m_full)) {
        ++m_undecodable;
        return;
    }
    const int divisor = Divisor(m_display);
    // Copied so that the source's sequence number and time stamp travel with the picture.
    KwCameraFrame picture = aFrame;
    picture.m_format = OutputFormat(source);
    const int width = picture.m_format.m_width, height = picture.m_format.m_height;
    // Full size needs no second buffer: the picture points straight at the decoded bytes.
    if (divisor == 1) {
        picture.m_data = m_full.data();
        picture.m_size = m_full.size();
    } else {
        m_picture.resize(size_t(width) * height * 3 / 2);
        const size_t fullLuma = size_t(source.m_width) * source.m_height;
        const size_t luma = size_t(width) * height;
        Shrink(m_full.data(), source.m_width, source.m_height, divisor, m_picture.data());
        for (int plane = 0; plane < 2; ++plane) {
            // The chroma planes follow the luma, each a quarter of its size. For 720x480 at half
            // size, V is read at 345600 + 86400 and written at 86400 + 21600.
            Shrink(m_full.data() + fullLuma + plane * fullLuma / 4, source.m_width / 2, source.m_height / 2, divisor,
                   m_picture.data() + luma + plane * luma / 4);
        }
        picture.m_data = m_picture.data();
        picture.m_size = m_picture.size();
    }
    // The planes are packed without row padding, so the luma stride equals the width.
    picture.m_stride = width;
    m_next->OnFrame(picture);
}
