#pragma once
// Page body of type 4: a packed bitmap in a packed record.
#include "CDsBitmapObject.h"

constexpr uint32_t kDsBodyDib = 4;

class CDsDibObject : public CDsBitmapObject
{
public:
    CDsDibObject() : CDsBitmapObject(kDsBodyDib) {}
    // A bitmap (its file header skipped when it starts with "BM"): 0, or as StoreBytes, or 4 without a record.
    int SetData(const uint8_t* aBytes, uint32_t aLength);

protected:
    bool MakeDib(std::vector<uint8_t>& aDib) override;
};
