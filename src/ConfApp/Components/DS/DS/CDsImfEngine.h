#pragma once
// The converter of IMF streams (enhanced metafiles whose header carries another signature, with references to
// pictures kept in the page's and the document's blocks) to enhanced metafiles: JPEG references become
// stretch-DIB records, shared-block references their bytes, and the header's total size is fixed. Every
// conversion needs a ResetEngine first. Outside bytes: a record that does not fit is the end of the stream, a
// reference that does not resolve or check out is left out. User-interface thread.
#include <cstdint>
#include <vector>

#include "CDsMemArchive.h"

class CDsPage;

class CDsImfEngine
{
public:
    void ResetEngine(CDsPage* aPage) { m_pPage = aPage; }
    CDsPage* GetPage() const { return m_pPage; }
    // -1 before ResetEngine; else 0 with the enhanced metafile in aOut. The engine is not ready again afterwards.
    int ConvertToEmf(CDsMemArchive& aIn, CDsMemArchive& aOut);

private:
    void WriteRecord(const uint8_t* aRecord, uint32_t aSize, CDsMemArchive& aOut);
    static bool DecodeJpeg(const std::vector<uint8_t>& aJpeg, std::vector<uint8_t>& aDib);

    // Records up to this size are read without an allocation.
    uint8_t m_Buffer[4096];
    CDsPage* m_pPage = nullptr;
};
