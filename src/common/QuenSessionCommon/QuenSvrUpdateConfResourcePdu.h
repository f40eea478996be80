#pragma once
// Resource update list (type 18, client to server; 35 from the server, 116 and 122 for a session):
// a count, then CUpdateResource entries. Built for sending it refers to the caller's array (which must
// outlive it); decoded, it owns its array.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "UpdateResource.h"

class QSC_EXPORT CQuenSvrUpdateConfResourcePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateConfResourcePdu();
    CQuenSvrUpdateConfResourcePdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aResourcesCount,
                                  CUpdateResource* aResources);
    ~CQuenSvrUpdateConfResourcePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    WORD GetNumResource() const { return m_Resources.GetCount(); }
    // The first entry, or NULL.
    CUpdateResource* GetUpdateResources() const { return m_Resources.GetEntries(); }

protected:
    explicit CQuenSvrUpdateConfResourcePdu(WORD aType);
    CQuenSvrUpdateConfResourcePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, WORD aResourcesCount,
                                  CUpdateResource* aResources);

private:
    CQuenSvrPduArrayT<CUpdateResource> m_Resources;
};

// Conference resource update indication (type 35, server to client).
class QSC_EXPORT CQuenSvrUpdateConfResourceIndicationPdu : public CQuenSvrUpdateConfResourcePdu
{
public:
    CQuenSvrUpdateConfResourceIndicationPdu() : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_CONF_RESOURCE_INDICATION)
    {}
    CQuenSvrUpdateConfResourceIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aResourcesCount,
                                            CUpdateResource* aResources)
        : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_CONF_RESOURCE_INDICATION, aSrc, aDst, aResourcesCount,
                                        aResources)
    {}
};

// Session resource update (type 116, client to server).
class QSC_EXPORT CQuenSvrUpdateSessResourcePdu : public CQuenSvrUpdateConfResourcePdu
{
public:
    CQuenSvrUpdateSessResourcePdu() : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_SESS_RESOURCE) {}
    CQuenSvrUpdateSessResourcePdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aResourcesCount,
                                  CUpdateResource* aResources)
        : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_SESS_RESOURCE, aSrc, aDst, aResourcesCount, aResources)
    {}
};

// Session resource update indication (type 122, server to client).
class QSC_EXPORT CQuenSvrUpdateSessResourceIndicationPdu : public CQuenSvrUpdateConfResourcePdu
{
public:
    CQuenSvrUpdateSessResourceIndicationPdu() : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION)
    {}
    CQuenSvrUpdateSessResourceIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aResourcesCount,
                                            CUpdateResource* aResources)
        : CQuenSvrUpdateConfResourcePdu(QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION, aSrc, aDst, aResourcesCount,
                                        aResources)
    {}
};
