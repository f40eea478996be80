#pragma once
// A voice component enrolled in its session over the session and container doubles and the recording voice
// engine, as benchmarks and fuzz targets drive it: the local user, a host and another participant in its roster.
#include <cstdint>
#include <memory>

#include "KwTestAVContainer.h"
#include "KwTestSessionClient.h"
#include "KwTestVoiceEngine.h"
#include "avComponentVoip.h"

// TSession: the session double, or one derived from it.
template <class TSession = CKwTestSessionClient>
struct CKwTestEnrolledVoice
{
    static constexpr DWORD kLocal = 0x01200105;
    static constexpr DWORD kHost = 0x01200201;
    static constexpr DWORD kOther = 0x01200302;

    explicit CKwTestEnrolledVoice(bool aEncrypt = false)
    {
        m_session.m_references = 1;
        m_session.m_options[4354] = aEncrypt ? 1 : 0;
        m_component = std::make_unique<CVoipComponent>(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242)));
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kLocal));
        m_component->SetUserInfo(&me);
        m_component->Initialize(&m_container, 4);
        m_component->Attach(&m_session);
        m_component->OnEnrollConfirm(0, CQuenSID(kLocal), CQuenSID(1), CQuenSID(2));
        CUpdateSessRoster roster[] = {
            CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kLocal), 0, CKwString())),
            CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kOther), 0, CKwString()))};
        m_component->OnRosterUpdateIndication(2, roster);
        m_component->SetUserRole(kHost, 0, ROLE_HOST);
    }
    ~CKwTestEnrolledVoice()
    {
        m_component->Release();
        m_component.reset();
    }
    CKwTestEnrolledVoice(const CKwTestEnrolledVoice&) = delete;
    CKwTestEnrolledVoice& operator=(const CKwTestEnrolledVoice&) = delete;

    TSession m_session;
    CKwTestAVContainer m_container;
    std::unique_ptr<CVoipComponent> m_component;
};
