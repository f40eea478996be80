// Arbitrary bytes as a DV camcorder's frames through the splitter and the decoder: the first byte picks the
// system (525 or 625 lines), the display size and whether alternate frames are discarded; the rest is cut into up
// to four frames. Every picture handed on is I420 at the display size, and all of it is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CKwDvDecoder.h"
#include "CKwDvSplitter.h"
#include "KwFuzzCheck.h"

namespace {

class CheckingSink : public IKwCameraSink
{
public:
    void OnFrame(const KwCameraFrame& aFrame) override
    {
        KwFuzzCheck(aFrame.m_format == m_wanted && aFrame.m_stride == m_wanted.m_width);
        KwFuzzCheck(aFrame.m_size == size_t(m_wanted.m_width) * size_t(m_wanted.m_height) * 3 / 2);
        unsigned sum = 0;
        for (size_t i = 0; i < aFrame.m_size; ++i)
            sum += aFrame.m_data[i];
        m_sum += sum;
    }
    KwCameraFormat m_wanted;
    unsigned m_sum = 0;
};

constexpr long kDisplays[] = {KW_DV_DISPLAY_FULL, KW_DV_DISPLAY_HALF, KW_DV_DISPLAY_QUARTER};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 4 * 144000 + 1)
        return 0;
    const bool pal = (aData[0] & 1) != 0;
    const KwCameraFormat source{KwCameraPixel::Dv, 720, pal ? 576 : 480, pal ? 400000 : 333667};
    CheckingSink sink;
    CKwDvDecoder decoder(&sink);
    KwFuzzCheck(decoder.put_IPDisplay(kDisplays[(aData[0] >> 1) % 3]) == S_OK);
    sink.m_wanted = decoder.OutputFormat(source);
    CKwDvSplitter splitter(&decoder);
    splitter.DiscardAlternateVideoFrames((aData[0] & 8) != 0);
    // A camcorder's frame is 120,000 or 144,000 bytes; a shorter or longer one is a device's fault to survive.
    const size_t frameBytes = pal ? 144000 : 120000;
    const uint8_t* body = aData + 1;
    const size_t bodySize = aSize - 1;
    for (size_t pos = 0, frame = 0; frame < 4 && (pos < bodySize || frame == 0); ++frame) {
        const size_t n = std::min(frameBytes, bodySize - pos);
        // An exact-size copy, so a read past the frame is caught.
        const std::vector<uint8_t> bytes(body + pos, body + pos + n);
        KwCameraFrame in;
        in.m_format = source;
        in.m_data = bytes.empty() ? nullptr : bytes.data();
        in.m_size = bytes.size();
        in.m_sequence = frame;
        splitter.OnFrame(in);
        pos += n;
    }
    return 0;
}
