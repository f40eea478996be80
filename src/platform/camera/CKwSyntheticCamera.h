#pragma once
// The synthetic camera: KwCameraPattern.h's moving picture in RGB24 (bottom-up), RGB32, YUY2 or I420, or coded as
// DV by a camcorder, with the controls a test gives it.
#include <memory>
#include <vector>

#include "CKwPacedCamera.h"

class CKwDvEncoder;

class KW_CAMERA_EXPORT CKwSyntheticCamera : public CKwPacedCamera
{
public:
    explicit CKwSyntheticCamera(const KwPacedCameraSetup& aSetup);
    ~CKwSyntheticCamera() override;

    // A USB camera named aName (display name with vid/pid) listing every drawable format at 176x144, 320x240,
    // 352x288 and 640x480, 30 frames a second, taking any size that is a multiple of 8.
    static std::shared_ptr<CKwSyntheticCamera> MakeUsb(const std::string& aName, int aProduct = 0x0825);
    // A DV camcorder named aName on the FireWire bus: one DV format, 720x576 at 25 frames a second with a50Hz,
    // else 720x480 at 29.97.
    static std::shared_ptr<CKwSyntheticCamera> MakeDv(const std::string& aName, bool a50Hz = false);

    bool IsDv() const override { return m_dv; }

protected:
    size_t Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer) override;

private:
    bool m_dv = false;
    std::unique_ptr<CKwDvEncoder> m_encoder; // streaming thread only
    std::vector<uint8_t> m_picture;
    std::vector<uint8_t> m_coded;
};
