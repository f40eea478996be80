#include "QuenAVCPduNewSpeaker.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"

CQuenAVCPduNewSpeaker::CQuenAVCPduNewSpeaker()
    : CQuenAVCPduBase(QUEN_AVC_NEW_SPEAKER), m_wCount(0), m_pNewSpeakerId(NULL), m_bOwned(false), m_nNewSpeaker(0)
{}

CQuenAVCPduNewSpeaker::CQuenAVCPduNewSpeaker(const CQuenSID& aSrc, CQuenSID* aSpeakers, WORD aCount, int aNewSpeaker)
    : CQuenAVCPduBase(QUEN_AVC_NEW_SPEAKER), m_SrcId(aSrc), m_wCount(aSpeakers ? aCount : 0),
      m_pNewSpeakerId(aSpeakers), m_bOwned(false), m_nNewSpeaker(aNewSpeaker)
{}

CQuenAVCPduNewSpeaker::~CQuenAVCPduNewSpeaker()
{
    FreeOwned();
}

void CQuenAVCPduNewSpeaker::FreeOwned()
{
    if (m_bOwned) {
        delete[] m_pNewSpeakerId;
    }
    m_pNewSpeakerId = NULL;
    m_bOwned = false;
}

int CQuenAVCPduNewSpeaker::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).Put(m_wCount);
    for (WORD i = 0; i < m_wCount; ++i) {
        writer.PutRecord(m_pNewSpeakerId[i]);
    }
    writer.Put(m_nNewSpeaker);
    return writer.Result();
}

int CQuenAVCPduNewSpeaker::Decode(CKwMessageBlock& aBlock)
{
    FreeOwned();
    m_wCount = 0;
    CAppPduReader reader(aBlock);
    WORD wCount = 0;
    reader.GetRecord(m_SrcId).Get(wCount);
    if (reader.IsGood() && wCount != 0 &&
        reader.CheckCount(wCount, CQuenSID::WIRE_LENGTH, "CQuenAVCPduNewSpeaker::Decode", this)) {
        m_pNewSpeakerId = new (std::nothrow) CQuenSID[wCount];
        if (m_pNewSpeakerId == NULL) {
            KW_ASSERTE(m_pNewSpeakerId);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        m_bOwned = true;
        m_wCount = wCount;
        for (WORD i = 0; i < wCount; ++i) {
            reader.GetRecord(m_pNewSpeakerId[i]);
        }
    }
    reader.Get(m_nNewSpeaker);
    return reader.Result();
}
