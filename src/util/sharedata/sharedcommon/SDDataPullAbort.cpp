/*
 * Implements three abort units that share one wire layout and differ only in their type number.
 * The pull abort holds the fields and does the encoding and decoding; the push abort and the
 * server's push abort add just constructors. A type number travels from the public constructor of
 * a class through the protected constructors to CSDPduBase, so a change to the layout here changes
 * all three units at once.
 */
#include "SDDataPullAbort.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataPullAbort::CSDDataPullAbort() : CSDDataPullAbort(SD_PDU_DATA_PULL_ABORT) {}

CSDDataPullAbort::CSDDataPullAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort)
    : CSDDataPullAbort(SD_PDU_DATA_PULL_ABORT, aSrcID, aFileHandle, aBlockID, aFileAbort)
{}

// Starts with zero fields and a single-block abort, the state a unit has before Decode fills it.
CSDDataPullAbort::CSDDataPullAbort(WORD aType)
    : CSDPduBase(aType), m_dwFileHandle(0), m_dwBlockID(0), m_bFileAbort(FALSE)
{}

CSDDataPullAbort::CSDDataPullAbort(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID,
                                   BOOL aFileAbort)
    : CSDPduBase(aType), m_srcID(aSrcID), m_dwFileHandle(aFileHandle), m_dwBlockID(aBlockID), m_bFileAbort(aFileAbort)
{}

CSDDataPullAbort::~CSDDataPullAbort() {}

int CSDDataPullAbort::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_srcID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_dwBlockID);
    writer.Put(m_bFileAbort);
    return writer.Result();
}

// Reads in the order Encode writes. Values go straight into the members, so after a failing result
// the unit may be partly updated and its fields should not be used.
int CSDDataPullAbort::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_srcID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_dwBlockID);
    reader.Get(m_bFileAbort);
    return reader.Result();
}

DWORD CSDDataPullAbort::GetLength() const
{
    // 2 for the type + 12 + 4 + 4 + 4 = 26 bytes; the abort flag travels as a full 4-byte BOOL.
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 + 4 + 4;
}

CSDDataPushAbort::CSDDataPushAbort() : CSDDataPullAbort(SD_PDU_DATA_PUSH_ABORT) {}

CSDDataPushAbort::CSDDataPushAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort)
    : CSDDataPullAbort(SD_PDU_DATA_PUSH_ABORT, aSrcID, aFileHandle, aBlockID, aFileAbort)
{}

// Lets a derived class pass its own type number; the public constructors would fix it to the push
// abort's.
CSDDataPushAbort::CSDDataPushAbort(WORD aType) : CSDDataPullAbort(aType) {}

CSDDataPushAbort::CSDDataPushAbort(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID,
                                   BOOL aFileAbort)
    : CSDDataPullAbort(aType, aSrcID, aFileHandle, aBlockID, aFileAbort)
{}

CSDDataPushAbort::~CSDDataPushAbort() {}

CSDSvrDataPushAbort::CSDSvrDataPushAbort() : CSDDataPushAbort(SD_PDU_SVR_DATA_PUSH_ABORT) {}

CSDSvrDataPushAbort::CSDSvrDataPushAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort)
    : CSDDataPushAbort(SD_PDU_SVR_DATA_PUSH_ABORT, aSrcID, aFileHandle, aBlockID, aFileAbort)
{}

CSDSvrDataPushAbort::~CSDSvrDataPushAbort() {}
