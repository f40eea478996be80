#pragma once
// Session-create request (type 30, client to server): session key (id first, then type), user data,
// then a count of CQuenResource records. Built for sending it refers to the caller's array (which must
// outlive it); decoded, it owns its array.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "SessionKey.h"
#include "QuenResource.h"

class QSC_EXPORT CQuenSvrSessionCreateRqstPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrSessionCreateRqstPdu();
    CQuenSvrSessionCreateRqstPdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CSessionKey& aSessionKey,
                                 WORD aResourcesCount, CQuenResource* aResources, const CKwString& aUserData);
    ~CQuenSvrSessionCreateRqstPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CSessionKey& GetSessionKey() const { return m_SessionKey; }
    const CKwString& GetUserData() const { return m_strUserData; }
    WORD GetNumResource() const { return m_Resources.GetCount(); }
    // The first entry, or NULL.
    CQuenResource* GetResources() const { return m_Resources.GetEntries(); }

private:
    CSessionKey m_SessionKey;
    CKwString m_strUserData;
    CQuenSvrPduArrayT<CQuenResource> m_Resources;
};
