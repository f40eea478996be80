#pragma once
// Sub-conference update list (type 39, client to server; 40 from the server): a count, then
// CUpdateSubConference entries. Array ownership as for the resource update.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "UpdateSubConference.h"

class QSC_EXPORT CQuenSvrUpdateSubConferencePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateSubConferencePdu();
    CQuenSvrUpdateSubConferencePdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aSubConferencesCount,
                                   CUpdateSubConference* aSubConferences);
    ~CQuenSvrUpdateSubConferencePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    WORD GetNumSubConference() const { return m_SubConferences.GetCount(); }
    // The first entry, or NULL.
    CUpdateSubConference* GetUpdateSubConferences() const { return m_SubConferences.GetEntries(); }

protected:
    explicit CQuenSvrUpdateSubConferencePdu(WORD aType);
    CQuenSvrUpdateSubConferencePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, WORD aSubConferencesCount,
                                   CUpdateSubConference* aSubConferences);

private:
    CQuenSvrPduArrayT<CUpdateSubConference> m_SubConferences;
};

// Sub-conference update indication (type 40, server to client).
class QSC_EXPORT CQuenSvrUpdateSubConferenceIndicationPdu : public CQuenSvrUpdateSubConferencePdu
{
public:
    CQuenSvrUpdateSubConferenceIndicationPdu()
        : CQuenSvrUpdateSubConferencePdu(QUEN_PDU_UPDATE_SUB_CONFERENCE_INDICATION)
    {}
    CQuenSvrUpdateSubConferenceIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aSubConferencesCount,
                                             CUpdateSubConference* aSubConferences)
        : CQuenSvrUpdateSubConferencePdu(QUEN_PDU_UPDATE_SUB_CONFERENCE_INDICATION, aSrc, aDst, aSubConferencesCount,
                                         aSubConferences)
    {}
};
