// Arbitrary bytes as what the voice session hands the voice component: voice packets (data flag 3, decrypted when
// the conference encrypts) and audio/video units (any other flag), from the host, another participant or the
// local user. The first byte picks encryption and the local role; then per piece a flag byte, a source byte and
// two bytes of length. The component runs over the recording voice engine and the session and container doubles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "KwTestAVContainer.h"
#include "KwTestSessionClient.h"
#include "KwTestVoiceEngine.h"
#include "avComponentVoip.h"

namespace {

constexpr DWORD kLocal = 0x01200105;
constexpr DWORD kHost = 0x01200201;
constexpr DWORD kOther = 0x01200302;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    setenv("KW_SOUND_BACKEND", "none", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0) {
        return 0;
    }
    CKwTestVoiceEngine::Instance().Reset();
    CKwTestSessionClient session;
    session.m_references = 1;
    session.m_options[4354] = aData[0] & 1;
    CKwTestAVContainer container;
    {
        CVoipComponent component(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242)));
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kLocal));
        me.SetRole((aData[0] & 2) ? ROLE_HOST : 0);
        component.SetUserInfo(&me);
        component.Initialize(&container, 4);
        component.Attach(&session);
        component.OnEnrollConfirm(0, CQuenSID(kLocal), CQuenSID(1), CQuenSID(2));
        CUpdateSessRoster roster[] = {
            CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kLocal), 0, CKwString())),
            CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kOther), 0, CKwString()))};
        component.OnRosterUpdateIndication(2, roster);
        component.SetUserRole(kHost, 0, ROLE_HOST);
        component.GetSetVoipPanel().SetUserId(kOther & 0xFFFFFF00u);
        const DWORD sources[] = {kHost, kOther, kLocal, 0};
        size_t at = 1;
        while (at + 4 <= aSize) {
            const DWORD flag = aData[at] % 4 == 3 ? 3 : 1;
            const DWORD source = sources[aData[at + 1] % 4];
            size_t length = static_cast<size_t>(aData[at + 2]) | (static_cast<size_t>(aData[at + 3]) << 8);
            at += 4;
            length = std::min(length, aSize - at);
            // The session's buffer lives only during the call: a copy of its own, so reads past it are caught.
            std::unique_ptr<char[]> bytes(new char[length + 1]);
            memcpy(bytes.get(), aData + at, length);
            component.OnReceiveData(CQuenSID(source), CQuenSID(kLocal), DATA_PRIORITY_HIGH, flag,
                                    static_cast<DWORD>(length), bytes.get());
            at += length;
        }
        component.Release();
    }
    return 0;
}
