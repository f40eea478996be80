#pragma once
// Block pull response (type 15), and CSDDataPush (type 11), the same unit used to push a block: the type, the node
// (12), the file handle (4), the block number (4), the length of the whole block (4), the offset of this piece in
// the block (4), then the piece: the rest of the message. GetLength is 30 and does not count the piece.
//
// The piece is never copied. Built for sending, the unit keeps a duplicate of the caller's chain (headers over the
// same bytes; lent memory is copied once) and Encode links it behind the caller's block, so the encoded block must
// be sent or dropped before the unit goes. Decoded, the unit takes the received chain behind the fixed fields
// (split off the received block, sharing its buffers). Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSvrPduChain.h"
#include "SDExport.h"
#include "SDPduBase.h"

class SD_EXPORT CSDDataPullRspn : public CSDPduBase
{
public:
    CSDDataPullRspn();
    CSDDataPullRspn(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen, DWORD aDataPos,
                    const CKwMessageBlock& aData);
    ~CSDDataPullRspn() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetsrcID() const { return m_srcID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockID() const { return m_dwBlockID; }
    DWORD GetBlockLen() const { return m_dwBlockLen; }
    DWORD GetDataPos() const { return m_dwDataPos; }
    // The piece (NULL when there is none); it stays the unit's.
    CKwMessageBlock* GetData() const { return m_Data.Get(); }
    DWORD GetDataLen() const { return m_Data.GetLength(); }
    // The piece ends the block.
    BOOL IsComplete() const;

protected:
    explicit CSDDataPullRspn(WORD aType);
    CSDDataPullRspn(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen,
                    DWORD aDataPos, const CKwMessageBlock& aData);

private:
    CQuenSID m_srcID;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockID;
    DWORD m_dwBlockLen;
    DWORD m_dwDataPos;
    CQuenSvrPduChain m_Data;
};

class SD_EXPORT CSDDataPush : public CSDDataPullRspn
{
public:
    CSDDataPush();
    CSDDataPush(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen, DWORD aDataPos,
                const CKwMessageBlock& aData);
    ~CSDDataPush() override;
};
