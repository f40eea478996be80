#include "QuenSvrUpdateConfChannelPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateConfChannelPdu::CQuenSvrUpdateConfChannelPdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_CHANNEL, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateConfChannelPdu::CQuenSvrUpdateConfChannelPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           WORD aChannelsCount, CUpdateChannel* aChannels)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_CONF_CHANNEL, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_Channels(aChannelsCount, aChannels)
{}

CQuenSvrUpdateConfChannelPdu::CQuenSvrUpdateConfChannelPdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateConfChannelPdu::CQuenSvrUpdateConfChannelPdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                           WORD aChannelsCount, CUpdateChannel* aChannels)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_Channels(aChannelsCount, aChannels)
{}

CQuenSvrUpdateConfChannelPdu::~CQuenSvrUpdateConfChannelPdu() {}

int CQuenSvrUpdateConfChannelPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    m_Channels.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdateConfChannelPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    // Smallest entry on the wire: 44 bytes.
    m_Channels.Decode(reader, 44, "m_pChannels", "CQuenSvrUpdateConfChannelPdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrUpdateConfChannelPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_Channels.GetLength();
}
