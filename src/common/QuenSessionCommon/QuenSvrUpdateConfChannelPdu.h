#pragma once
// Channel update list (type 19, client to server; 36 from the server, 123 and 124 for a session):
// a count, then CUpdateChannel entries. Array ownership as for the resource update.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "UpdateChannel.h"

class QSC_EXPORT CQuenSvrUpdateConfChannelPdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdateConfChannelPdu();
    CQuenSvrUpdateConfChannelPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aChannelsCount,
                                 CUpdateChannel* aChannels);
    ~CQuenSvrUpdateConfChannelPdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    WORD GetNumChannel() const { return m_Channels.GetCount(); }
    // The first entry, or NULL.
    CUpdateChannel* GetUpdateChannels() const { return m_Channels.GetEntries(); }

protected:
    explicit CQuenSvrUpdateConfChannelPdu(WORD aType);
    CQuenSvrUpdateConfChannelPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, WORD aChannelsCount,
                                 CUpdateChannel* aChannels);

private:
    CQuenSvrPduArrayT<CUpdateChannel> m_Channels;
};

// Conference channel update indication (type 36, server to client).
class QSC_EXPORT CQuenSvrUpdateConfChannelIndicationPdu : public CQuenSvrUpdateConfChannelPdu
{
public:
    CQuenSvrUpdateConfChannelIndicationPdu() : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_CONF_CHANNEL_INDICATION) {}
    CQuenSvrUpdateConfChannelIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aChannelsCount,
                                           CUpdateChannel* aChannels)
        : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_CONF_CHANNEL_INDICATION, aSrc, aDst, aChannelsCount, aChannels)
    {}
};

// Session channel update (type 123, client to server).
class QSC_EXPORT CQuenSvrUpdateSessChannelPdu : public CQuenSvrUpdateConfChannelPdu
{
public:
    CQuenSvrUpdateSessChannelPdu() : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_SESS_CHANNEL) {}
    CQuenSvrUpdateSessChannelPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aChannelsCount,
                                 CUpdateChannel* aChannels)
        : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_SESS_CHANNEL, aSrc, aDst, aChannelsCount, aChannels)
    {}
};

// Session channel update indication (type 124, server to client).
class QSC_EXPORT CQuenSvrUpdateSessChannelIndicationPdu : public CQuenSvrUpdateConfChannelPdu
{
public:
    CQuenSvrUpdateSessChannelIndicationPdu() : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION) {}
    CQuenSvrUpdateSessChannelIndicationPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aChannelsCount,
                                           CUpdateChannel* aChannels)
        : CQuenSvrUpdateConfChannelPdu(QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION, aSrc, aDst, aChannelsCount, aChannels)
    {}
};
