#include "QuenAVCPduSpeakerActiveNotify.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"

CQuenAVCPduSpeakerActiveNotify::CQuenAVCPduSpeakerActiveNotify()
    : CQuenAVCPduBase(QUEN_AVC_SPEAKER_ACTIVE_NOTIFY), m_byActiveNum(0), m_pList(NULL), m_pAcitveInfo(NULL)
{}

CQuenAVCPduSpeakerActiveNotify::CQuenAVCPduSpeakerActiveNotify(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                               const MicrophonePrivilegeList& aList)
    : CQuenAVCPduBase(QUEN_AVC_SPEAKER_ACTIVE_NOTIFY), m_SrcId(aSrc), m_DestId(aDst),
      m_byActiveNum(static_cast<BYTE>(aList.size())), m_pList(&aList), m_pAcitveInfo(NULL)
{}

CQuenAVCPduSpeakerActiveNotify::~CQuenAVCPduSpeakerActiveNotify()
{
    delete[] m_pAcitveInfo;
}

int CQuenAVCPduSpeakerActiveNotify::Encode(CKwMessageBlock& aBlock) const
{
    const size_t count = GetEntryCount();
    if (count > 0xFF) {
        KW_ERROR_TRACE_THIS("CQuenAVCPduSpeakerActiveNotify::Encode, too many speakers, count=" << count);
        return KW_ERROR_FAILURE;
    }
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRawSid(m_SrcId).PutRawSid(m_DestId).Put(static_cast<BYTE>(count));
    for (size_t i = 0; i < count; ++i) {
        if (m_pList) {
            const MICROPHONE_PRIVILEGE_INFO* info = (*m_pList)[i];
            writer.Put(info->dwUserId).Put(static_cast<DWORD>(info->byPrivilege));
        } else {
            writer.Put(m_pAcitveInfo[i].m_dwUserId).Put(m_pAcitveInfo[i].m_dwPrivilege);
        }
    }
    return writer.Result();
}

int CQuenAVCPduSpeakerActiveNotify::Decode(CKwMessageBlock& aBlock)
{
    delete[] m_pAcitveInfo;
    m_pAcitveInfo = NULL;
    m_pList = NULL;
    m_byActiveNum = 0;
    CAppPduReader reader(aBlock);
    BYTE byCount = 0;
    reader.GetRecord(m_SrcId).GetRecord(m_DestId).Get(byCount);
    if (!reader.IsGood() || byCount == 0 ||
        !reader.CheckCount(byCount, 8, "CQuenAVCPduSpeakerActiveNotify::Decode", this)) {
        return reader.Result();
    }
    m_pAcitveInfo = new (std::nothrow) CActiveUserInfo[byCount];
    if (m_pAcitveInfo == NULL) {
        KW_ASSERTE(m_pAcitveInfo);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_byActiveNum = byCount;
    for (BYTE i = 0; i < byCount; ++i) {
        reader.Get(m_pAcitveInfo[i].m_dwUserId).Get(m_pAcitveInfo[i].m_dwPrivilege);
    }
    return reader.Result();
}

int CQuenAVCPduSpeakerActiveNotify::GetActiveUserInfo(CActiveUserInfo& aInfo, BYTE aIndex) const
{
    if (m_pAcitveInfo == NULL || aIndex >= m_byActiveNum) {
        return KW_ERROR_FAILURE;
    }
    aInfo = m_pAcitveInfo[aIndex];
    return KW_OK;
}
