#pragma once
// Join-conference request (type 11, client to server): the conference description.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "ConfDetailInfo.h"

class QSC_EXPORT CQuenSvrJoinConfRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrJoinConfRqstPdu();
    explicit CQuenSvrJoinConfRqstPdu(const CConfDetailInfo& aConfDetailInfo);
    ~CQuenSvrJoinConfRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CConfDetailInfo& GetConfDetailInfo() const { return m_ConfDetailInfo; }

private:
    CConfDetailInfo m_ConfDetailInfo;
};
