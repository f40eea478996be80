#include "RecordManage.h"

#include "ComponentContainer.h"
#include "ConfManage.h"
#include "KwPlatformModules.h"

int CRecordManage::Create()
{
    if (m_pRecorder) {
        return 1;
    }
    if (!m_hParent) {
        return 0;
    }
    const CKwString path = CComponentContainer::ResolvePath(m_strFileName);
    m_hModule = LoadLibraryA(path.c_str());
    if (!m_hModule) {
        return 0;
    }
    m_pfnNewInstance = reinterpret_cast<PFN_VTRecorderNew>(GetProcAddress(m_hModule, "VTNewInstance"));
    m_pfnShowInstance = reinterpret_cast<PFN_VTRecorderShow>(GetProcAddress(m_hModule, "VTShowInstance"));
    m_pfnDeleteInstance = reinterpret_cast<PFN_VTRecorderDelete>(GetProcAddress(m_hModule, "VTDeleteInstance"));
    m_pfnPutConfInfo = reinterpret_cast<PFN_VTRecorderPutConfInfo>(GetProcAddress(m_hModule, "VTPutConfInfo"));
    if (!m_pfnNewInstance || !m_pfnShowInstance || !m_pfnDeleteInstance || !m_pfnPutConfInfo) {
        Unbind();
        return 0;
    }
    m_pRecorder = reinterpret_cast<IComponentRecorder*>(m_pfnNewInstance(m_hParent, 0));
    if (!m_pRecorder) {
        Unbind();
        return 0;
    }
    CRecorderConfInfo info;
    if (m_pManage) {
        const CConfCreateInfo& settings = m_pManage->m_ConfCreateInfo;
        const CQuenRosterInfo& self = settings.m_UserInfo;
        info.confID = settings.m_strConfID;
        info.confName = settings.m_strConfName;
        info.nodeID = static_cast<WORD>(self.GetUserId().GetBuffer() & 0xFFFF);
        info.userName = self.GetImUserName();
        info.userID = static_cast<WORD>(self.GetImUserId().m_dwSiteId & 0xFFFF);
        info.nodeID2 = info.nodeID;
        info.userName2 = info.userName;
    }
    m_pfnPutConfInfo(reinterpret_cast<DWORD_PTR>(m_pRecorder), &info);
    return 1;
}

void CRecordManage::Unbind()
{
    if (m_hModule) {
        FreeLibrary(m_hModule);
    }
    m_hModule = nullptr;
    m_pRecorder = nullptr;
    m_pfnNewInstance = nullptr;
    m_pfnDeleteInstance = nullptr;
    m_pfnShowInstance = nullptr;
    m_pfnPutConfInfo = nullptr;
}

void CRecordManage::Destroy()
{
    if (m_pRecorder && m_pfnDeleteInstance) {
        m_pfnDeleteInstance(reinterpret_cast<DWORD_PTR>(m_pRecorder));
    }
    Unbind();
}

void CRecordManage::Show()
{
    if (m_pRecorder && m_pfnShowInstance) {
        m_pfnShowInstance(reinterpret_cast<DWORD_PTR>(m_pRecorder), 1);
    }
}

void CRecordManage::Hide()
{
    if (m_pRecorder && m_pfnShowInstance) {
        m_pfnShowInstance(reinterpret_cast<DWORD_PTR>(m_pRecorder), 0);
    }
}

BOOL CRecordManage::IsRunning() const
{
    return m_pRecorder ? m_pRecorder->IsRunning() : 0;
}

void CRecordManage::PutAudioData(const BYTE* aFrame)
{
    if (m_pRecorder) {
        m_pRecorder->PutAudioData(aFrame);
    }
}

void CRecordManage::SetVoiceSession(int aOn)
{
    if (m_pRecorder) {
        m_pRecorder->SetVoiceSession(aOn);
    }
}
