#pragma once
// The synthetic camera: KwCameraPattern.h's moving picture in RGB24 (bottom-up), RGB32, YUY2 or I420, with the
// controls a test gives it.
#include <memory>

#include "CKwPacedCamera.h"

class KW_CAMERA_EXPORT CKwSyntheticCamera : public CKwPacedCamera
{
public:
    explicit CKwSyntheticCamera(const KwPacedCameraSetup& aSetup);
    ~CKwSyntheticCamera() override;

    // A USB camera named aName (display name with vid/pid) listing every drawable format at 176x144, 320x240,
    // 352x288 and 640x480, 30 frames a second, taking any size that is a multiple of 8.
    static std::shared_ptr<CKwSyntheticCamera> MakeUsb(const std::string& aName, int aProduct = 0x0825);

protected:
    size_t Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer) override;
};
