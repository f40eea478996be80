#include "CDsPngObject.h"

#include "CPngLib.h"

int CDsPngObject::SetData(const uint8_t* aBytes, uint32_t aLength)
{
    ReleasePicture();
    return StoreBytes(aBytes, aLength);
}

bool CDsPngObject::MakeDib(std::vector<uint8_t>& aDib)
{
    return DecodeFile(
        &DsPngLib(),
        [](void* aCodec, const uint8_t* aBytes, int aLength, uint8_t** aOut, int* aOutLength) {
            return static_cast<CPngLib*>(aCodec)->PNGtoBMP(aBytes, aLength, aOut, aOutLength);
        },
        [](void* aCodec, void* aBuffer) { static_cast<CPngLib*>(aCodec)->FreeMemory(aBuffer); }, aDib);
}
