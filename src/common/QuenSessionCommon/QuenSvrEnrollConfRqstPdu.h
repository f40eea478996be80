#pragma once
// Enrol-in-conference request (type 16, client to server): the participant's roster entry, then the
// enrol flag (the constructor takes the flag first).
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenRosterInfo.h"

class QSC_EXPORT CQuenSvrEnrollConfRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrEnrollConfRqstPdu();
    CQuenSvrEnrollConfRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aEnrollFlag,
                              const CQuenRosterInfo& aRosterInfo);
    ~CQuenSvrEnrollConfRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenRosterInfo& GetRosterInfo() const { return m_RosterInfo; }
    DWORD GetEnrollFlag() const { return m_dwEnrollFlag; }

private:
    CQuenRosterInfo m_RosterInfo;
    DWORD m_dwEnrollFlag;
};
