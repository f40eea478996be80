#pragma once
// The meeting recorder: loaded like a component but tied to no session. It binds the recorder library's four
// entry points and hands the recorder the conference information; the parent window outlives an unload, so a
// later load needs none. UI thread only.
#include <string>

#include "ComponentFeatures.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CConfManage;

typedef DWORD_PTR (*PFN_VTRecorderNew)(HWND aParent, int aReserved);
typedef void (*PFN_VTRecorderDelete)(DWORD_PTR aRecorder);
typedef void (*PFN_VTRecorderShow)(DWORD_PTR aRecorder, int aShow);
typedef void (*PFN_VTRecorderPutConfInfo)(DWORD_PTR aRecorder, const CRecorderConfInfo* aInfo);

class KW_MEETCORE_EXPORT CRecordManage
{
public:
    explicit CRecordManage(CConfManage* aManage) : m_pManage(aManage), m_strFileName(".\\kwrecorder.dll") {}
    ~CRecordManage() { Destroy(); }
    CRecordManage(const CRecordManage&) = delete;
    CRecordManage& operator=(const CRecordManage&) = delete;

    void SetParentWnd(HWND aParent) { m_hParent = aParent; }
    // 1 when the recorder exists afterwards, 0 otherwise; nothing is logged, the caller tells the user.
    int Create();
    void Destroy();
    void Show();
    void Hide();
    BOOL IsCreated() const { return m_pRecorder != nullptr; }
    BOOL IsRunning() const;
    void PutAudioData(const BYTE* aFrame);
    void SetVoiceSession(int aOn);
    const CKwString& GetFileName() const { return m_strFileName; }

private:
    void Unbind();

    CConfManage* m_pManage;
    CKwString m_strFileName;
    HMODULE m_hModule = nullptr;
    IComponentRecorder* m_pRecorder = nullptr;
    HWND m_hParent = nullptr;
    PFN_VTRecorderNew m_pfnNewInstance = nullptr;
    PFN_VTRecorderDelete m_pfnDeleteInstance = nullptr;
    PFN_VTRecorderShow m_pfnShowInstance = nullptr;
    PFN_VTRecorderPutConfInfo m_pfnPutConfInfo = nullptr;
};
