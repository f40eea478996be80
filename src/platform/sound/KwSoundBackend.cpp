// Which back end the wave and mixer calls reach.
#include "KwSoundBackend.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "KwSoundTestDevices.h"
#include "internal/KwSoundInternal.h"

namespace {

std::mutex& BackendLock()
{
    static std::mutex lock;
    return lock;
}

struct CKwChoice
{
    std::shared_ptr<IKwSoundBackend> m_backend;
    // Kept apart from the pointer because null is a valid choice: with "none" or an unknown name
    // m_backend stays null, yet the setting is not read or logged again.
    bool m_chosen = false;
};
CKwChoice& Choice()
{
    static CKwChoice choice;
    return choice;
}

} // namespace

void KwSoundSetBackend(std::shared_ptr<IKwSoundBackend> aBackend)
{
    std::lock_guard<std::mutex> guard(BackendLock());
    Choice().m_backend = std::move(aBackend);
    // Null clears m_chosen, so the next KwSoundCurrentBackend reads the environment again.
    Choice().m_chosen = Choice().m_backend != nullptr;
}

std::shared_ptr<IKwSoundBackend> KwSoundCurrentBackend()
{
    // Held while the back end is made, so two first calls make one; a factory must not call back
    // in here, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(BackendLock());
    CKwChoice& choice = Choice();
    if (!choice.m_chosen) {
        choice.m_chosen = true;
        const char* setting = std::getenv("KW_SOUND_BACKEND");
        std::string name = setting == nullptr || *setting == '\0' ? "alsa" : setting;
        if (name == "alsa") {
            choice.m_backend = KwSoundMakeAlsaBackend();
        } else if (name == "test") {
            choice.m_backend = KwSoundMakeTestBackend();
        } else if (name != "none") {
            KwSoundLog("KW_SOUND_BACKEND \"" + name + "\" is no back end; there is no sound device");
        }
    }
    return choice.m_backend;
}
