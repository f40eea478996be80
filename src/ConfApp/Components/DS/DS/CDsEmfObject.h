#pragma once
// Page body of type 1: an enhanced metafile in a packed record.
#include "CDsMetafileObject.h"

constexpr uint32_t kDsBodyEmf = 1;

class CDsEmfObject : public CDsMetafileObject
{
public:
    CDsEmfObject() : CDsMetafileObject(kDsBodyEmf) {}
    // The record from the caller's packed form: raw length, packed length, then the packed bytes (or the raw ones
    // when the packed length is 0). 1 for no raw bytes, else as StoreBytes.
    int SetPackedData(const uint8_t* aRaw, uint32_t aRawLength, const uint8_t* aPacked, uint32_t aPackedLength);

protected:
    HENHMETAFILE MakeMetafile(std::vector<uint8_t>& aBytes) override;
};
