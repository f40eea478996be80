#pragma once
// Pull abort (type 17), CSDDataPushAbort (type 13) for pushes and CSDSvrDataPushAbort (type 26), the push abort the
// server sends: the type, the node that abandons (12), the file handle (4), the block number (4) and whether the
// whole file is abandoned rather than one block (4). 26 bytes. Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

class SD_EXPORT CSDDataPullAbort : public CSDPduBase
{
public:
    CSDDataPullAbort();
    CSDDataPullAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
    ~CSDDataPullAbort() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetsrcID() const { return m_srcID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockID() const { return m_dwBlockID; }
    BOOL IsFileAbort() const { return m_bFileAbort; }

protected:
    explicit CSDDataPullAbort(WORD aType);
    CSDDataPullAbort(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);

private:
    CQuenSID m_srcID;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockID;
    BOOL m_bFileAbort;
};

class SD_EXPORT CSDDataPushAbort : public CSDDataPullAbort
{
public:
    CSDDataPushAbort();
    CSDDataPushAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
    ~CSDDataPushAbort() override;

protected:
    explicit CSDDataPushAbort(WORD aType);
    CSDDataPushAbort(WORD aType, const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
};

class SD_EXPORT CSDSvrDataPushAbort : public CSDDataPushAbort
{
public:
    CSDSvrDataPushAbort();
    CSDSvrDataPushAbort(const CQuenSID& aSrcID, DWORD aFileHandle, DWORD aBlockID, BOOL aFileAbort);
    ~CSDSvrDataPushAbort() override;
};
