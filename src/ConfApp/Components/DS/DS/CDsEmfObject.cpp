/*
 * Stores a metafile in the caller's packed form and makes a metafile handle from unpacked bytes.
 */
#include "CDsEmfObject.h"

int CDsEmfObject::SetPackedData(const uint8_t* aRaw, uint32_t aRawLength, const uint8_t* aPacked,
                                uint32_t aPackedLength)
{
    if (aRaw == nullptr || aRawLength == 0)
        return 1;
    CDsMemArchive record;
    record.WriteU32(aRawLength);
    // A length of 0 tells the reader that raw bytes follow. With 1000 raw and 300 packed bytes the
    // record takes 308 bytes, without packed ones 1008.
    record.WriteU32(aPacked != nullptr ? aPackedLength : 0);
    if (aPacked != nullptr && aPackedLength != 0)
        record.Write(aPacked, aPackedLength);
    else
        record.Write(aRaw, aRawLength);
    ReleasePicture();
    return StoreBytes(record.Written().data(), static_cast<uint32_t>(record.Written().size()));
}

HENHMETAFILE CDsEmfObject::MakeMetafile(std::vector<uint8_t>& aBytes)
{
    // The handle is a new metafile that has to be deleted by whoever takes it; null means the call
    // failed.
    return SetEnhMetaFileBits(static_cast<UINT>(aBytes.size()), aBytes.data());
}
