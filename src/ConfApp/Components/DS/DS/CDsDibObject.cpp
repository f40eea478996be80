/*
 * Packs a page bitmap into the body's block and unpacks it for drawing. SetData and MakeDib must
 * keep to the same record form and pack library, or stored pages no longer open.
 */
#include "CDsDibObject.h"

#include "CPackLib.h"
#include "DsPackedRecord.h"

int CDsDibObject::SetData(const uint8_t* aBytes, uint32_t aLength)
{
    std::vector<uint8_t> dib;
    DropFileHeader(aBytes, static_cast<int>(aLength), dib);
    if (dib.empty())
        return 1;
    CDsMemArchive record;
    if (DsWritePackedRecord(record, dib.data(), static_cast<uint32_t>(dib.size()), DsPagePackLib()) == 0)
        return 4;
    // The old picture goes only once the new record is complete, so the returns 1 and 4 leave it
    // untouched.
    ReleasePicture();
    return StoreBytes(record.Written().data(), static_cast<uint32_t>(record.Written().size()));
}

bool CDsDibObject::MakeDib(std::vector<uint8_t>& aDib)
{
    const uint8_t* data = BlockData();
    if (data == nullptr)
        return false;
    CDsMemArchive in(data, m_pBlock->GetLength());
    return DsReadPackedRecord(in, aDib, DsPagePackLib()) == 1;
}
