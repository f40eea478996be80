#include "DsImportFunctions.h"

#include <new>

#include "CJpegLib.h"
#include "CPackLib.h"
#include "DsPackedRecord.h"

int DsCompressData(std::vector<uint8_t>& aOut, const uint8_t* aBytes, uint32_t aLength)
{
    aOut.clear();
    if (aBytes == nullptr || aLength == 0)
        return kDsNoInput;
    CPackLib& pack = DsImportPackLib();
    if (!pack.IsAvailable())
        return kDsNoPacker;
    if (aLength <= kDsPackThreshold)
        return kDsNotCompressed;
    std::vector<uint8_t> packed;
    try {
        packed.resize(aLength);
    } catch (const std::bad_alloc&) {
        return kDsNoMemory;
    }
    int length = static_cast<int>(aLength);
    if (pack.Compress(aBytes, static_cast<int>(aLength), packed.data(), &length) != 0 || length <= 0 ||
        static_cast<uint32_t>(length) >= aLength)
        return kDsNotCompressed;
    packed.resize(static_cast<size_t>(length));
    aOut = std::move(packed);
    return kDsCompressed;
}

int DsBmpToJpeg(std::vector<uint8_t>& aOut, const uint8_t* aDib, uint32_t aLength, int aQuality)
{
    aOut.clear();
    if (aDib == nullptr || aLength == 0)
        return 0;
    CJpegLib& jpeg = DsImportJpegLib();
    uint8_t* coded = nullptr;
    int length = 0;
    jpeg.BMPtoJPEG(aDib, static_cast<int>(aLength), aQuality, &coded, &length);
    if (coded == nullptr || length <= 0)
        return 0;
    aOut.assign(coded, coded + length);
    jpeg.FreeMemory(coded);
    return 1;
}
