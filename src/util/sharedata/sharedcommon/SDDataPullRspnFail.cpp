/*
 * Encodes and decodes a unit that reports a signed result for one block of a file. The failed pull
 * owns the fields and the wire code, and the push confirmation reuses them under another type
 * number, passed up through the protected constructors.
 */
#include "SDDataPullRspnFail.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataPullRspnFail::CSDDataPullRspnFail() : CSDDataPullRspnFail(SD_PDU_DATA_PULL_RSPN_FAIL) {}

CSDDataPullRspnFail::CSDDataPullRspnFail(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, int aResult)
    : CSDDataPullRspnFail(SD_PDU_DATA_PULL_RSPN_FAIL, aDstID, aFileHandle, aBlockID, aResult)
{}

// The result starts at 0, which in a push confirmation means success, so the outcome of a Decode
// must be taken from its return value and not from GetResult.
CSDDataPullRspnFail::CSDDataPullRspnFail(WORD aType)
    : CSDPduBase(aType), m_dwFileHandle(0), m_dwBlockID(0), m_nResult(0)
{}

CSDDataPullRspnFail::CSDDataPullRspnFail(WORD aType, const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID,
                                         int aResult)
    : CSDPduBase(aType), m_dstID(aDstID), m_dwFileHandle(aFileHandle), m_dwBlockID(aBlockID), m_nResult(aResult)
{}

CSDDataPullRspnFail::~CSDDataPullRspnFail() {}

int CSDDataPullRspnFail::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_dstID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_dwBlockID);
    writer.Put(m_nResult);
    return writer.Result();
}

// The field order mirrors Encode; since the members are read directly, a message cut short can
// leave some of them new and others not.
int CSDDataPullRspnFail::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_dstID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_dwBlockID);
    reader.Get(m_nResult);
    return reader.Result();
}

DWORD CSDDataPullRspnFail::GetLength() const
{
    // 2 + 12 + 4 + 4 + 4 = 26 bytes, the same for both types because the layout has no variable
    // part.
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 + 4 + 4;
}

CSDDataPushConfirm::CSDDataPushConfirm() : CSDDataPullRspnFail(SD_PDU_DATA_PUSH_CONFIRM) {}

CSDDataPushConfirm::CSDDataPushConfirm(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, int aResult)
    : CSDDataPullRspnFail(SD_PDU_DATA_PUSH_CONFIRM, aDstID, aFileHandle, aBlockID, aResult)
{}

CSDDataPushConfirm::~CSDDataPushConfirm() {}
