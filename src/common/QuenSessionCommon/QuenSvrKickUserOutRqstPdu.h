#pragma once
// Kick-user-out request (type 24, client to server): the participant to eject.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"

class QSC_EXPORT CQuenSvrKickUserOutRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrKickUserOutRqstPdu();
    CQuenSvrKickUserOutRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aKickedID);
    ~CQuenSvrKickUserOutRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetKickedID() const { return m_KickedID; }

private:
    CQuenSID m_KickedID;
};
