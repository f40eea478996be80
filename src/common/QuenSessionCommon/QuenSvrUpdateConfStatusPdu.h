#pragma once
// Conference status update (type 23, both directions): the status, written as its low 16 bits and read
// back zero-extended. The client core reads it as a set of bits.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

// Conference status bits; their meaning belongs to the client core and the server.
enum CONF_STATUS_TYPE : DWORD
{
    CONF_STATUS_NONE = 0
};

class QSC_EXPORT CQuenSvrUpdateConfStatusPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateConfStatusPdu();
    CQuenSvrUpdateConfStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst, CONF_STATUS_TYPE aStatus);
    ~CQuenSvrUpdateConfStatusPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    CONF_STATUS_TYPE GetStatus() const { return m_Status; }

private:
    CONF_STATUS_TYPE m_Status;
};
