// The exported factory: one reference-counted manager for the process, bound to its first user's transport.
#include <exception>
#include <new>

#include "IVoiceEngine.h"
#include "KwLog.h"
#include "KwVoiceEngineManager.h"

namespace {

CKwVoiceEngineManager* g_instance = nullptr;
int g_references = 0;

void ReleaseOne()
{
    if (g_references > 0)
        --g_references;
    if (g_references == 0 && g_instance) {
        delete g_instance;
        g_instance = nullptr;
    }
}

} // namespace

extern "C" {

int CreateIVoiceEngine(IVETransport* aTransport, IVoiceEngine** aEngine)
{
    if (!g_instance)
        g_instance = new (std::nothrow) CKwVoiceEngineManager;
    if (g_instance)
        ++g_references;
    if (aEngine)
        *aEngine = g_instance;
    if (!g_instance) {
        KW_ERROR_TRACE("CreateIVoiceEngine, pManager IS NULL. ");
        ReleaseOne();
        return g_references;
    }
    if (g_references < 2) {
        (void)g_instance->SetTransport(aTransport);
        return g_references;
    }
    KW_INFO_TRACE("CreateIVoiceEngine, Instance: " << g_references);
    return g_references;
}

void DestroyIVoiceEngine(IVoiceEngine* aEngine)
{
    if (!aEngine) {
        KW_INFO_TRACE("DestroyIVoiceEngine, Error for the interface already NULL");
        return;
    }
    KW_INFO_TRACE("DestroyIVoiceEngine.");
    try {
        ReleaseOne();
    } catch (const std::exception&) {
        KW_INFO_TRACE("DestroyIVoiceEngine, CleanupInstance catch error.");
    }
}

int IsVoiceDeviceEqualNormal(int aWaveIn, int aWaveOut)
{
    IVoiceEngine* engine = nullptr;
    int count = CreateIVoiceEngine(nullptr, &engine);
    if (engine && count < 2) {
        (void)engine->IVEInit(CODEC_ENGINE_VXWC, nullptr);
        int result = engine->IVESetSoundDevices(aWaveIn, aWaveOut);
        DestroyIVoiceEngine(engine);
        return result == 0 ? 1 : 0;
    }
    KW_ERROR_TRACE("IsVoiceDeviceEqualNormal, create the voice enginer. rv: " << count);
    DestroyIVoiceEngine(engine);
    return count;
}
}
