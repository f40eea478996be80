/*
 * Turns unpacked stream bytes into a metafile handle. Bytes that begin with a header record are
 * patched and converted by the engine; other bytes go to GDI as they stand.
 */
#include "CDsImfObject.h"

#include <cstring>

#include "CDsImfEngine.h"

HENHMETAFILE CDsImfObject::MakeMetafile(std::vector<uint8_t>& aBytes)
{
    uint32_t first = 0;
    if (aBytes.size() >= 4)
        std::memcpy(&first, aBytes.data(), 4);
    if (first != 1)
        return SetEnhMetaFileBits(static_cast<UINT>(aBytes.size()), aBytes.data());
    // A header record: it gets the signature, which needs the bytes to reach that far.
    if (aBytes.size() < 44 || m_pEngine == nullptr)
        return nullptr;
    const uint32_t signature = ENHMETA_SIGNATURE;
    std::memcpy(aBytes.data() + 40, &signature, 4);
    CDsMemArchive in(aBytes.data(), aBytes.size());
    CDsMemArchive out;
    // A conversion uses up the engine's page. Without a source page here, the caller must have
    // reset the engine just before.
    if (m_pSourcePage != nullptr)
        m_pEngine->ResetEngine(m_pSourcePage);
    if (m_pEngine->ConvertToEmf(in, out) != 0 || out.Written().empty())
        return nullptr;
    return SetEnhMetaFileBits(static_cast<UINT>(out.Written().size()), out.Written().data());
}
