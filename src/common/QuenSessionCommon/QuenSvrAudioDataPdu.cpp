/*
 * Carries one participant's audio bytes as type, source and string. Encode and Decode handle the
 * type and source themselves instead of using the common head, so the fixed destination is never
 * sent and Decode leaves it as constructed.
 */
#include "QuenSvrAudioDataPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

// The parts pack to id 0x00600300: 6 << 20 is 0x600000 and 3 << 8 is 0x300.
const CQuenSID CQuenSvrAudioDataPdu::s_DestID(CQuenSID::SID_TYPE_SERVICE, 0, 3, 0,
                                              static_cast<LONGLONG>(0xFFFFFFFFFFFFC001ull));

CQuenSvrAudioDataPdu::CQuenSvrAudioDataPdu()
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_DATA, CQuenSID(), s_DestID, 3, DATA_PRIORITY_HIGH)
{}

CQuenSvrAudioDataPdu::CQuenSvrAudioDataPdu(const CQuenSID& aSrc, const CKwString& aAudioData)
    : CQuenSvrPduBase(QUEN_PDU_AUDIO_DATA, aSrc, s_DestID, 3, DATA_PRIORITY_HIGH), m_strAudioData(aAudioData)
{}

CQuenSvrAudioDataPdu::~CQuenSvrAudioDataPdu() {}

int CQuenSvrAudioDataPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    writer.Put(m_wType);
    writer.PutRecord(m_srcID);
    writer.PutString(m_strAudioData);
    return writer.Result();
}

int CQuenSvrAudioDataPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    reader.Get(m_wType);
    reader.GetRecord(m_srcID);
    reader.GetString(m_strAudioData);
    return reader.Result();
}

DWORD CQuenSvrAudioDataPdu::GetLength() const
{
    // Of the 16, the type takes 2 and the source 12; 160 audio bytes give 176.
    return 16 + static_cast<DWORD>(m_strAudioData.length());
}
