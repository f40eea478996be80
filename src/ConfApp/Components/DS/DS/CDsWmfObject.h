#pragma once
// Page body of type 6: a Windows metafile (placeable header or not) in a packed record, taken in as an enhanced
// metafile with the screen as reference. Drawn with plain GDI only.
#include "CDsMetafileObject.h"

constexpr uint32_t kDsBodyWmf = 6;

class CDsWmfObject : public CDsMetafileObject
{
public:
    CDsWmfObject() : CDsMetafileObject(kDsBodyWmf) { m_bSizeFromWidthOnly = true; }
    // Packs the bytes into the body's record: 0, or as StoreBytes, or 4 when no record could be made.
    int SetData(const uint8_t* aBytes, uint32_t aLength);

protected:
    HENHMETAFILE MakeMetafile(std::vector<uint8_t>& aBytes) override;
    bool Smooth() const override { return false; }
    void BeforeDraw() override;
};
