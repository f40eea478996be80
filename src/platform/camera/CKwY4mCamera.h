#pragma once
// A camera that plays a Y4M file: I420 at the file's size and rate, from the first frame again at the end.
#include <memory>
#include <string>

#include "CKwPacedCamera.h"
#include "CKwY4mReader.h"

class KW_CAMERA_EXPORT CKwY4mCamera : public CKwPacedCamera
{
public:
    ~CKwY4mCamera() override;
    // Null with the reader's result in aResult when the file cannot be read.
    static std::shared_ptr<CKwY4mCamera> Open(const std::string& aPath, const KwCameraIdentity& aIdentity,
                                              int* aResult = nullptr);

    CKwY4mCamera(const KwPacedCameraSetup& aSetup, std::unique_ptr<CKwY4mReader> aReader);

protected:
    size_t Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer) override;

private:
    std::unique_ptr<CKwY4mReader> m_reader;
    std::vector<uint8_t> m_picture;
};
