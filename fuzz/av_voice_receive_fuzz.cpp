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
#include "KwTestEnrolledVoice.h"

namespace {

using CVoice = CKwTestEnrolledVoice<>;
CVoice* g_voice = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    setenv("KW_SOUND_BACKEND", "none", 1);
    KwPlatformClockSetSpeed(100000.0);
    CKwTestVoiceEngine::Instance().m_quiet = true;
    g_voice = new CVoice;
    g_voice->m_component->GetSetVoipPanel().SetUserId(CVoice::kOther & 0xFFFFFF00u);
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
    const DWORD sources[] = {CVoice::kHost, CVoice::kOther, CVoice::kLocal, 0};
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
        g_voice->m_component->OnReceiveData(CQuenSID(source), CQuenSID(CVoice::kLocal), DATA_PRIORITY_HIGH, flag,
                                            static_cast<DWORD>(length), bytes.get());
        at += length;
    }
    return 0;
}
