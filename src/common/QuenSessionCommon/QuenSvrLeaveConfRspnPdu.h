#pragma once
// Leave-conference response (type 14, server to client): the header alone.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrLeaveConfRspnPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrLeaveConfRspnPdu();
    CQuenSvrLeaveConfRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst);
    ~CQuenSvrLeaveConfRspnPdu() override;

    // Encode, Decode and GetLength are those of the header (CQuenSvrPduBase): there is no body.
};
