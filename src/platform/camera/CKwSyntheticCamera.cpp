// The synthetic camera.
#include "CKwSyntheticCamera.h"

#include <cstdio>

#include "KwCameraPattern.h"

CKwSyntheticCamera::CKwSyntheticCamera(const KwPacedCameraSetup& aSetup) : CKwPacedCamera(aSetup) {}

CKwSyntheticCamera::~CKwSyntheticCamera()
{
    EndStream();
}

std::shared_ptr<CKwSyntheticCamera> CKwSyntheticCamera::MakeUsb(const std::string& aName, int aProduct)
{
    KwPacedCameraSetup setup;
    setup.m_identity.m_friendlyName = aName;
    char display[160];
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

size_t CKwSyntheticCamera::Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer)
{
    if (!KwCameraPatternFill(aFrame, aFormat, aBuffer)) {
        return 0;
    }
    return KwCameraFrameBytes(aFormat.m_pixel, aFormat.m_width, aFormat.m_height);
}
