#pragma once
// Enrol-in-session request (type 111, client to server): session key, the participant's session
// roster entry, enrol flag.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "SessionKey.h"
#include "SessRosterInfo.h"

class QSC_EXPORT CQuenSvrEnrollSessionRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrEnrollSessionRqstPdu();
    CQuenSvrEnrollSessionRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 const CSessRosterInfo& aRosterInfo, DWORD aEnrollFlag);
    ~CQuenSvrEnrollSessionRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionkey() const { return m_SessionKey; }
    const CSessRosterInfo& GetRosterInfo() const { return m_RosterInfo; }
    DWORD GetEnrollFlag() const { return m_dwEnrollFlag; }

private:
    CSessionKey m_SessionKey;
    CSessRosterInfo m_RosterInfo;
    DWORD m_dwEnrollFlag;
};
