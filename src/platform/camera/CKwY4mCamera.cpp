// The Y4M file camera.
#include "CKwY4mCamera.h"

#include <cstring>

CKwY4mCamera::CKwY4mCamera(const KwPacedCameraSetup& aSetup, std::unique_ptr<CKwY4mReader> aReader)
    : CKwPacedCamera(aSetup), m_reader(std::move(aReader))
{}

CKwY4mCamera::~CKwY4mCamera()
{
    EndStream();
}

std::shared_ptr<CKwY4mCamera> CKwY4mCamera::Open(const std::string& aPath, const KwCameraIdentity& aIdentity,
                                                 int* aResult)
{
    auto reader = std::make_unique<CKwY4mReader>();
    const int result = reader->Open(aPath);
    if (aResult != nullptr) {
        *aResult = result;
    }
    if (result != KW_Y4M_OK) {
        return nullptr;
    }
    KwPacedCameraSetup setup;
    setup.m_identity = aIdentity;
    const int64_t period = int64_t(10000000) * reader->RateDenominator() / reader->RateNumerator();
    setup.m_formats.push_back({KwCameraPixel::I420, reader->Width(), reader->Height(), period});
    return std::make_shared<CKwY4mCamera>(setup, std::move(reader));
}

size_t CKwY4mCamera::Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer)
{
    (void)aFrame;
    int result = m_reader->ReadFrame(m_picture);
    if (result == KW_Y4M_END && m_reader->Rewind() == KW_Y4M_OK) {
        result = m_reader->ReadFrame(m_picture);
    }
    const size_t bytes = KwCameraFrameBytes(aFormat.m_pixel, aFormat.m_width, aFormat.m_height);
    if (result != KW_Y4M_OK || m_picture.size() != bytes) {
        return 0;
    }
    std::memcpy(aBuffer, m_picture.data(), bytes);
    return bytes;
}
