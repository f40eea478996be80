#pragma once
// The converter of IMF streams (enhanced metafiles whose header carries another signature) to enhanced
// metafiles. It reads embedded items through the page that ResetEngine named, and converts nothing before.
#include "CDsMemArchive.h"

class CDsPage;

class CDsImfEngine
{
public:
    void ResetEngine(CDsPage* aPage) { m_pPage = aPage; }
    CDsPage* GetPage() const { return m_pPage; }
    // -1 before ResetEngine; else 0 with the enhanced metafile in aOut.
    int ConvertToEmf(CDsMemArchive& aIn, CDsMemArchive& aOut);

private:
    CDsPage* m_pPage = nullptr;
};
