#pragma once
// Failed block pull (type 16), and CSDDataPushConfirm (type 12), the same unit answering a push: the type, the node
// addressed (12), the file handle (4), the block number (4) and the result (4, signed; 0 for a push that
// succeeded). 26 bytes. Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

class SD_EXPORT CSDDataPullRspnFail : public CSDPduBase
{
public:
    CSDDataPullRspnFail();
    CSDDataPullRspnFail(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, int aResult);
    ~CSDDataPullRspnFail() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetdstID() const { return m_dstID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockID() const { return m_dwBlockID; }
    int GetResult() const { return m_nResult; }

protected:
    explicit CSDDataPullRspnFail(WORD aType);
    CSDDataPullRspnFail(WORD aType, const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, int aResult);

private:
    CQuenSID m_dstID;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockID;
    int m_nResult;
};

class SD_EXPORT CSDDataPushConfirm : public CSDDataPullRspnFail
{
public:
    CSDDataPushConfirm();
    CSDDataPushConfirm(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, int aResult);
    ~CSDDataPushConfirm() override;
};
