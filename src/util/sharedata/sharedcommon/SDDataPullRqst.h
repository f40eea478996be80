#pragma once
// Block pull request (type 14): the type, the requesting node (12), the file handle its sharer announced (4), the
// block number (4) and the priority (1: the low 8 bits; 0 is urgent). 23 bytes. Thread: the unit's (see
// CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

// Request priorities; only 0 has a meaning of its own on the wire (urgent: asked of the server).
enum SDDataPriority : DWORD
{
    SD_DATA_PRIORITY_URGENT = 0,
    SD_DATA_PRIORITY_HIGH = 1,
    SD_DATA_PRIORITY_NORMAL = 2,
    SD_DATA_PRIORITY_LOW = 3
};

class SD_EXPORT CSDDataPullRqst : public CSDPduBase
{
public:
    CSDDataPullRqst();
    CSDDataPullRqst(const CQuenSID& aSrcID, SDDataPriority aPriority, DWORD aFileHandle, DWORD aBlockID);
    ~CSDDataPullRqst() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetsrcID() const { return m_srcID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockID() const { return m_dwBlockID; }
    SDDataPriority GetRqstPri() const { return m_Priority; }
    BOOL IsUrgent() const { return m_Priority == SD_DATA_PRIORITY_URGENT; }

private:
    CQuenSID m_srcID;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockID;
    SDDataPriority m_Priority;
};
