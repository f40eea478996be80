/*
 * Encodes and decodes a unit that carries a piece of a block, for both pull responses and pushes.
 * The fixed fields are written into the caller's block, and the piece is attached as a chain
 * behind it instead of being written field by field. Decode does the reverse: it reads the fixed
 * fields, then keeps what remains of the chain as the piece. CSDDataPush changes only the type
 * number.
 */
#include "SDDataPullRspn.h"

#include "KwDebug.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataPullRspn::CSDDataPullRspn() : CSDDataPullRspn(SD_PDU_DATA_PULL_RSPN) {}

CSDDataPullRspn::CSDDataPullRspn(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen,
                                 DWORD aDataPos, const CKwMessageBlock& aData)
    : CSDDataPullRspn(SD_PDU_DATA_PULL_RSPN, aSrcID, aFileHandle, aBlockID, aBlockLen, aDataPos, aData)
{}

CSDDataPullRspn::CSDDataPullRspn(WORD aType)
    : CSDPduBase(aType), m_dwFileHandle(0), m_dwBlockID(0), m_dwBlockLen(0), m_dwDataPos(0)
{}

CSDDataPullRspn::CSDDataPullRspn(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen,
                                 DWORD aDataPos, const CKwMessageBlock& aData)
    : CSDPduBase(aType), m_srcID(aSrcID), m_dwFileHandle(aFileHandle), m_dwBlockID(aBlockID), m_dwBlockLen(aBlockLen),
      m_dwDataPos(aDataPos), m_Data(aData)
{
    // A constructor has no result to return, so a missing piece is reported here and the unit
    // still exists; GetData then gives NULL.
    if (m_Data.Get() == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_pData");
    }
}

CSDDataPullRspn::~CSDDataPullRspn() {}

int CSDDataPullRspn::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_srcID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_dwBlockID);
    writer.Put(m_dwBlockLen);
    writer.Put(m_dwDataPos);
    // The chain is linked only behind a complete set of fixed fields. Passing the link's result to
    // the writer lets Result report either failure.
    if (writer.IsGood()) {
        writer.Fail(m_Data.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CSDDataPullRspn::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_srcID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_dwBlockID);
    reader.Get(m_dwBlockLen);
    reader.Get(m_dwDataPos);
    // Released before the check, so a failed decode doesn't leave the piece of an earlier message
    // beside new field values.
    m_Data.Release();
    if (!reader.IsGood()) {
        return reader.Result();
    }
    // Nothing after the fixed fields is a valid unit without a piece, so a NULL from GetData isn't
    // an error by itself.
    if (aBlock.GetChainedLength() == 0) {
        return KW_OK;
    }
    // The reader has already consumed the fixed fields, so splitting at offset 0 takes everything
    // behind them.
    m_Data.Attach(aBlock.Disjoint(0));
    return m_Data.Get() != NULL ? KW_OK : KW_ERROR_OUT_OF_MEMORY;
}

DWORD CSDDataPullRspn::GetLength() const
{
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 * 4;
}

// With a block length of 1000, a piece of 400 bytes at position 600 completes the block. This says
// only that the piece reaches the end, not that the earlier pieces have arrived.
BOOL CSDDataPullRspn::IsComplete() const
{
    // 64-bit sum: a position near 2^32 must not wrap onto the block length.
    return static_cast<ULONGLONG>(m_dwDataPos) + GetDataLen() == m_dwBlockLen;
}

CSDDataPush::CSDDataPush() : CSDDataPullRspn(SD_PDU_DATA_PUSH) {}

CSDDataPush::CSDDataPush(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen, DWORD aDataPos,
                         const CKwMessageBlock& aData)
    : CSDDataPullRspn(SD_PDU_DATA_PUSH, aSrcID, aFileHandle, aBlockID, aBlockLen, aDataPos, aData)
{}

CSDDataPush::~CSDDataPush() {}
