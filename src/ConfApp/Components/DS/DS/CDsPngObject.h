#pragma once
// Page body of type 7: the bytes of a PNG file.
#include "CDsBitmapObject.h"

constexpr uint32_t kDsBodyPng = 7;

class CDsPngObject : public CDsBitmapObject
{
public:
    CDsPngObject() : CDsBitmapObject(kDsBodyPng) {}
    // The PNG file as it is: 0, or as StoreBytes.
    int SetData(const uint8_t* aBytes, uint32_t aLength);

protected:
    bool MakeDib(std::vector<uint8_t>& aDib) override;
};
