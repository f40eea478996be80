#pragma once
// Page body of type 2: an IMF stream in a packed record, converted by the component's IMF engine once every block
// of the page is there.
#include "CDsMetafileObject.h"

constexpr uint32_t kDsBodyImf = 2;

class CDsImfEngine;
class CDsPage;

class CDsImfObject : public CDsMetafileObject
{
public:
    CDsImfObject() : CDsMetafileObject(kDsBodyImf) {}
    // The engine and the page whose blocks resolve the stream's references (set again before each conversion).
    void SetEngine(CDsImfEngine* aEngine, CDsPage* aPage = nullptr)
    {
        m_pEngine = aEngine;
        m_pSourcePage = aPage;
    }

protected:
    HENHMETAFILE MakeMetafile(std::vector<uint8_t>& aBytes) override;

private:
    CDsImfEngine* m_pEngine = nullptr; // not owned
    CDsPage* m_pSourcePage = nullptr; // not owned
};
