/*
 * Packs incoming metafile bytes into a record for the base class to store, and supplies the
 * conversion and pre-draw steps as overrides.
 */
#include "CDsWmfObject.h"

#include "CPackLib.h"
#include "DsMetafileRaster.h"
#include "DsPackedRecord.h"
#include "DsWmfDump.h"

int CDsWmfObject::SetData(const uint8_t* aBytes, uint32_t aLength)
{
    if (aBytes == nullptr || aLength == 0)
        return 1;
    CDsMemArchive record;
    if (DsWritePackedRecord(record, aBytes, aLength, DsPagePackLib()) == 0)
        return 4;
    // Nothing in the object changes before this point, so empty input or failed packing keeps the
    // previous body.
    ReleasePicture();
    return StoreBytes(record.Written().data(), static_cast<uint32_t>(record.Written().size()));
}

HENHMETAFILE CDsWmfObject::MakeMetafile(std::vector<uint8_t>& aBytes)
{
    return DsWmfPageToEmf(aBytes.data(), static_cast<uint32_t>(aBytes.size()));
}

void CDsWmfObject::BeforeDraw()
{
    // Unpacked() is called here only when a dump is wanted.
    if (DsWmfDumpWanted())
        DsDumpWmfPage(Unpacked());
}
