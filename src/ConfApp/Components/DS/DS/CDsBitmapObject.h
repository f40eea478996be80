#pragma once
// The bitmap bodies (packed bitmap, JPEG, PNG): a packed DIB decoded once into movable global memory, sized by
// the screen's density, stretched into the body's rectangle.
#include <vector>

#include "CDsPictureObject.h"
#include "KwUserTypes.h"

class CDsBitmapObject : public CDsPictureObject
{
public:
    explicit CDsBitmapObject(uint32_t aType) : CDsPictureObject(aType, true) {}
    ~CDsBitmapObject() override;
    void Draw(const CDsPaintContext& aContext) override;
    int Decode() override;
    HGLOBAL GetDib() const { return m_hDib; }

protected:
    void ReleasePicture() override;
    // The packed DIB (no file header) of the block's data; false when there is none.
    virtual bool MakeDib(std::vector<uint8_t>& aDib) = 0;
    // A codec's bitmap file without its 14-byte file header.
    static void DropFileHeader(const uint8_t* aBytes, int aLength, std::vector<uint8_t>& aDib);
    // The block's file decoded by a codec into a packed DIB; the codec's buffer goes back to it.
    typedef int (*PFN_Decode)(void* aCodec, const uint8_t* aBytes, int aLength, uint8_t** aOut, int* aOutLength);
    typedef void (*PFN_Free)(void* aCodec, void* aBuffer);
    bool DecodeFile(void* aCodec, PFN_Decode aDecode, PFN_Free aFree, std::vector<uint8_t>& aDib) const;

    HGLOBAL m_hDib = nullptr;
};
