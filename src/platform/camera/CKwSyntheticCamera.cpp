// The synthetic camera.
#include "CKwSyntheticCamera.h"

#include <algorithm>
#include <cstdio>

#include "CKwDvEncoder.h"
#include "KwCameraPattern.h"

// Makes test cameras and draws their frames. MakeUsb and MakeDv fill a setup with a name and
// formats for the base class CKwPacedCamera, whose stream takes its frames from Draw. Draw writes
// the moving pattern straight into the buffer, or for DV draws it as I420 first and codes that. It
// returns the bytes written, or 0 when no frame could be made.
CKwSyntheticCamera::CKwSyntheticCamera(const KwPacedCameraSetup& aSetup) : CKwPacedCamera(aSetup) {}

CKwSyntheticCamera::~CKwSyntheticCamera()
{
    // Has to run here, while the object is still whole: the streaming thread calls Draw, which
    // uses m_encoder and the picture buffers destroyed after this body.
    EndStream();
}

std::shared_ptr<CKwSyntheticCamera> CKwSyntheticCamera::MakeUsb(const std::string& aName, int aProduct)
{
    KwPacedCameraSetup setup;
    setup.m_identity.m_friendlyName = aName;
    char display[160];
    // Only the low 16 bits of aProduct are printed, so 0x0825 gives pid_0825.
    std::snprintf(display, sizeof(display),
                  "@device:pnp:\\\\?\\usb#vid_046d&pid_%04x&mi_00#6&1c2d0c5&0&0000#{65e8773d-8f56-11d0-a3b9-"
                  "00a0c9223196}\\global",
                  aProduct & 0xFFFF);
    setup.m_identity.m_displayName = display;
    setup.m_anySize = true;
    const int sizes[][2] = {{320, 240}, {176, 144}, {352, 288}, {640, 480}};
    for (KwCameraPixel pixel : {KwCameraPixel::Yuy2, KwCameraPixel::I420, KwCameraPixel::Rgb24, KwCameraPixel::Rgb32}) {
        for (const auto& size : sizes) {
            setup.m_formats.push_back({pixel, size[0], size[1], 333333});
        }
    }
    return std::make_shared<CKwSyntheticCamera>(setup);
}

std::shared_ptr<CKwSyntheticCamera> CKwSyntheticCamera::MakeDv(const std::string& aName, bool a50Hz)
{
    KwPacedCameraSetup setup;
    setup.m_identity.m_friendlyName = aName;
    setup.m_identity.m_displayName = "@device:pnp:\\\\?\\avc#kw&synthetic&camcorder&dv#65000e10a2480b1e#{65e8773d-"
                                     "8f56-11d0-a3b9-00a0c9223196}\\global";
    // Periods count 100-ns units: 400000 is 25 frames a second, 333667 is 29.97.
    setup.m_formats.push_back({KwCameraPixel::Dv, 720, a50Hz ? 576 : 480, a50Hz ? 400000 : 333667});
    auto camera = std::make_shared<CKwSyntheticCamera>(setup);
    camera->m_dv = true;
    return camera;
}

size_t CKwSyntheticCamera::Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer)
{
    if (aFormat.m_pixel == KwCameraPixel::Dv) {
        const KwCameraFormat picture{KwCameraPixel::I420, aFormat.m_width, aFormat.m_height, aFormat.m_framePeriod};
        m_picture.resize(KwCameraFrameBytes(KwCameraPixel::I420, aFormat.m_width, aFormat.m_height));
        if (m_encoder == nullptr) {
            m_encoder = std::make_unique<CKwDvEncoder>();
        }
        // The coded size is checked before the copy, so aBuffer needs room for one DV frame and no
        // more.
        if (m_picture.empty() || !KwCameraPatternFill(aFrame, picture, m_picture.data()) ||
            !m_encoder->Encode(m_picture.data(), aFormat.m_width, aFormat.m_height, m_coded) ||
            m_coded.size() > KwCameraFrameBytes(KwCameraPixel::Dv, aFormat.m_width, aFormat.m_height)) {
            return 0;
        }
        std::copy(m_coded.begin(), m_coded.end(), aBuffer);
        return m_coded.size();
    }
    if (!KwCameraPatternFill(aFrame, aFormat, aBuffer)) {
        return 0;
    }
    return KwCameraFrameBytes(aFormat.m_pixel, aFormat.m_width, aFormat.m_height);
}
