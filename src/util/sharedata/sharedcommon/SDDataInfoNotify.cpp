/*
 * Encodes and decodes a notification that ties a file handle and block number to a list of
 * addresses. The fixed fields are handled here, while the counted list is left to the array
 * member, which works on the same writer or reader so that Result covers both.
 */
#include "SDDataInfoNotify.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataInfoNotify::CSDDataInfoNotify() : CSDPduBase(SD_PDU_DATA_INFO_NOTIFY), m_dwFileHandle(0), m_dwBlockID(0) {}

CSDDataInfoNotify::CSDDataInfoNotify(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, WORD aAddressNum,
                                     SDDataAddressItem* aAddresses)
    : CSDPduBase(SD_PDU_DATA_INFO_NOTIFY), m_dstID(aDstID), m_dwFileHandle(aFileHandle), m_dwBlockID(aBlockID),
      m_Addresses(aAddressNum, aAddresses)
{}

CSDDataInfoNotify::~CSDDataInfoNotify() {}

int CSDDataInfoNotify::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_dstID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_dwBlockID);
    m_Addresses.Encode(writer);
    return writer.Result();
}

int CSDDataInfoNotify::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_dstID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_dwBlockID);
    // A message that ends inside the fixed fields must not reach the array, which would take its
    // count from there and allocate.
    if (reader.IsGood()) {
        m_Addresses.Decode(reader, SD_ADDRESS_ITEM_MIN_LENGTH, "m_pDataAddress", "CSDDataInfoNotify::Decode",
                           static_cast<const void*>(this));
    }
    return reader.Result();
}

DWORD CSDDataInfoNotify::GetLength() const
{
    // Two items with IP texts of 9 and 11 characters give 2 + 12 + 4 + 4 + 2 + 30 + 32 = 86 bytes.
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 + 4 + m_Addresses.GetLength();
}
