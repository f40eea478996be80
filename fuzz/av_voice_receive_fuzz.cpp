// Arbitrary bytes as what the voice session hands the voice component: voice packets (data flag 3, decrypted when
// the conference encrypts) and audio/video units (any other flag), from the host, another participant or the
// local user. The first byte turns the conference's encryption on or off; then per piece a flag byte, a source byte
// and two bytes of length. One enrolled component over the recording voice engine and the session and container
// doubles takes every input (virtual time runs fast, for the channel's waits when a unit stops sending).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KwPlatformClock.h"
#include "KwTestAVContainer.h"
#include "KwTestSessionClient.h"
#include "KwTestVoiceEngine.h"
#include "avComponentVoip.h"

namespace {

constexpr DWORD kLocal = 0x01200105;
constexpr DWORD kHost = 0x01200201;
constexpr DWORD kOther = 0x01200302;

struct Voice
{
    Voice()
    {
        CKwTestVoiceEngine::Instance().m_quiet = true;
        m_session.m_references = 1;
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
        m_component->GetSetVoipPanel().SetUserId(kOther & 0xFFFFFF00u);
    }
    CKwTestSessionClient m_session;
    CKwTestAVContainer m_container;
    std::unique_ptr<CVoipComponent> m_component;
};

Voice* g_voice = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    setenv("KW_SOUND_BACKEND", "none", 1);
    KwPlatformClockSetSpeed(100000.0);
    g_voice = new Voice;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0) {
        return 0;
    }
    g_voice->m_session.m_options[4354] = aData[0] & 1;
    g_voice->m_session.ClearSent();
    g_voice->m_session.m_statuses.clear();
    g_voice->m_session.m_resources.clear();
    g_voice->m_container.m_commands.clear();
    g_voice->m_container.m_speakers.clear();
    const DWORD sources[] = {kHost, kOther, kLocal, 0};
    size_t at = 1;
    while (at + 4 <= aSize) {
        const DWORD flag = aData[at] % 4 == 3 ? 3 : 1;
        const DWORD source = sources[aData[at + 1] % 4];
        size_t length = static_cast<size_t>(aData[at + 2]) | (static_cast<size_t>(aData[at + 3]) << 8);
        at += 4;
        length = std::min(length, aSize - at);
        // The session's buffer lives only during the call: a copy of its own, so reads past it are caught.
        std::unique_ptr<char[]> bytes(new char[length]);
        memcpy(bytes.get(), aData + at, length);
        g_voice->m_component->OnReceiveData(CQuenSID(source), CQuenSID(kLocal), DATA_PRIORITY_HIGH, flag,
                                            static_cast<DWORD>(length), bytes.get());
        at += length;
    }
    return 0;
}
