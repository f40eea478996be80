#pragma once
// DV frames back to pictures: each frame is decoded to I420 at the display resolution (full, half or quarter size)
// and handed to the next sink. A frame that does not decode is dropped and counted.
#include <atomic>
#include <memory>
#include <vector>

#include "CKwCameraDevice.h"

class CKwMjpegDecoder;

// The decoder's display resolutions, as its property page names them.
constexpr long KW_DV_DISPLAY_FULL = 1000;
constexpr long KW_DV_DISPLAY_HALF = 1001;
constexpr long KW_DV_DISPLAY_QUARTER = 1002;

class KW_CAMERA_EXPORT CKwDvDecoder : public IKwCameraSink
{
public:
    // aNext (not owned) must outlive the stream.
    explicit CKwDvDecoder(IKwCameraSink* aNext);
    ~CKwDvDecoder() override;

    // E_INVALIDARG for a value not among the three.
    HRESULT put_IPDisplay(long aDisplay);
    long get_IPDisplay() const { return m_display; }
    // The picture format delivered for DV frames of aSource.
    KwCameraFormat OutputFormat(const KwCameraFormat& aSource) const;
    uint64_t Undecodable() const { return m_undecodable; }
    void OnFrame(const KwCameraFrame& aFrame) override;

private:
    IKwCameraSink* m_next;
    std::atomic<long> m_display{KW_DV_DISPLAY_FULL};
    std::atomic<uint64_t> m_undecodable{0};
    std::unique_ptr<CKwMjpegDecoder> m_decoder;
    std::vector<uint8_t> m_full;
    std::vector<uint8_t> m_picture;
};
