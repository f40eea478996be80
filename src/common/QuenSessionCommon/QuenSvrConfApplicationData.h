#pragma once
// Application data of the conference (type 25) and of a session (type 119, CQuenSvrSessApplicationData):
// the full 32-byte header, then the payload, every byte up to the end of the message.
//
// The payload is never copied. A unit built for sending holds a duplicate of the caller's chain (block
// headers over shared bytes) and Encode links it behind the caller's block, so that block refers to bytes
// the unit owns: send or drop the block before the unit goes, and encode a unit once. A decoded unit takes
// the unread rest of the received chain as its payload, leaving the received block with nothing unread.
// GetLength is the header alone. Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenSvrConfApplicationData : public CQuenSvrPduBase
{
public:
    CQuenSvrConfApplicationData();
    // Note the order: the priority before the data flag (the wire has the flag first).
    CQuenSvrConfApplicationData(const CQuenSID& aSrc, const CQuenSID& aDst, DATA_Priority aPriority, DWORD aDataFlag,
                                const CKwMessageBlock& aData);
    ~CQuenSvrConfApplicationData() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    // The payload chain (NULL when there is none); it stays the unit's.
    CKwMessageBlock* GetData() const { return m_Data.Get(); }

protected:
    explicit CQuenSvrConfApplicationData(WORD aType);
    CQuenSvrConfApplicationData(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, DATA_Priority aPriority,
                                DWORD aDataFlag, const CKwMessageBlock& aData);

private:
    CQuenSvrPduChain m_Data;
};

// Session application data (type 119, both directions).
class QSC_EXPORT CQuenSvrSessApplicationData : public CQuenSvrConfApplicationData
{
public:
    CQuenSvrSessApplicationData() : CQuenSvrConfApplicationData(QUEN_PDU_SESS_APPLICATION_DATA) {}
    CQuenSvrSessApplicationData(const CQuenSID& aSrc, const CQuenSID& aDst, DATA_Priority aPriority, DWORD aDataFlag,
                                const CKwMessageBlock& aData)
        : CQuenSvrConfApplicationData(QUEN_PDU_SESS_APPLICATION_DATA, aSrc, aDst, aPriority, aDataFlag, aData)
    {}
};
