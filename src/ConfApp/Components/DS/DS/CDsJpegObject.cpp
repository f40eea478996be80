/*
 * Stores JPEG bytes, encoding a bitmap first when asked, and hands the codec to the base class as
 * two callbacks for decoding.
 */
#include "CDsJpegObject.h"

#include "CJpegLib.h"

int CDsJpegObject::SetData(const uint8_t* aBytes, uint32_t aLength, bool aFromBitmap)
{
    // The old picture goes first, even if the encoding below then yields nothing and 1 is
    // returned.
    ReleasePicture();
    if (!aFromBitmap)
        return StoreBytes(aBytes, aLength);
    std::vector<uint8_t> dib;
    DropFileHeader(aBytes, static_cast<int>(aLength), dib);
    uint8_t* jpeg = nullptr;
    int length = 0;
    DsPageJpegLib().BMPtoJPEG(dib.data(), static_cast<int>(dib.size()), -1, &jpeg, &length);
    if (jpeg == nullptr || length <= 0)
        return 1;
    int result = StoreBytes(jpeg, static_cast<uint32_t>(length));
    // The codec frees its own buffer, and not before StoreBytes has read from it.
    DsPageJpegLib().FreeMemory(jpeg);
    return result;
}

bool CDsJpegObject::MakeDib(std::vector<uint8_t>& aDib)
{
    return DecodeFile(
        &DsPageJpegLib(),
        [](void* aCodec, const uint8_t* aBytes, int aLength, uint8_t** aOut, int* aOutLength) {
            return static_cast<CJpegLib*>(aCodec)->JPEGtoBMP(aBytes, aLength, aOut, aOutLength);
        },
        [](void* aCodec, void* aBuffer) { static_cast<CJpegLib*>(aCodec)->FreeMemory(aBuffer); }, aDib);
}
