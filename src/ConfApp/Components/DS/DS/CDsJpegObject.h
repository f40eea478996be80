#pragma once
// Page body of type 5: the bytes of a JPEG file.
#include "CDsBitmapObject.h"

constexpr uint32_t kDsBodyJpeg = 5;

class CDsJpegObject : public CDsBitmapObject
{
public:
    CDsJpegObject() : CDsBitmapObject(kDsBodyJpeg) {}
    // A JPEG file as it is, or (aFromBitmap) a bitmap encoded to JPEG first: 0, or as StoreBytes.
    int SetData(const uint8_t* aBytes, uint32_t aLength, bool aFromBitmap);

protected:
    bool MakeDib(std::vector<uint8_t>& aDib) override;
};
