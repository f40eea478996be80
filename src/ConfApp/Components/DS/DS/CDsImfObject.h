#pragma once
// Page body of type 2: an IMF stream in a packed record, converted by the component's IMF engine once every block
// of the page is there.
#include "CDsMetafileObject.h"

constexpr uint32_t kDsBodyImf = 2;

class CDsImfEngine;

class CDsImfObject : public CDsMetafileObject
{
public:
    CDsImfObject() : CDsMetafileObject(kDsBodyImf) {}
    void SetEngine(CDsImfEngine* aEngine) { m_pEngine = aEngine; }

protected:
    HENHMETAFILE MakeMetafile(std::vector<uint8_t>& aBytes) override;

private:
    CDsImfEngine* m_pEngine = nullptr; // not owned
};
