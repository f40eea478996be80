#include "WizardEngines.h"

#include "IVoiceEngine.h"
#include "KWPTZInterface.h"
#include "WizardEnginesForTesting.h"

namespace {

KwWizardCreateVoiceFunc g_pWizardCreateVoice = nullptr;
KwWizardDestroyVoiceFunc g_pWizardDestroyVoice = nullptr;
IKWPTZInterface* g_pWizardPtz = nullptr;

} // namespace

void KwWizardSetVoiceEngineForTesting(KwWizardCreateVoiceFunc aCreate, KwWizardDestroyVoiceFunc aDestroy)
{
    g_pWizardCreateVoice = aCreate;
    g_pWizardDestroyVoice = aDestroy;
}

int KwWizardCreateVoiceEngine(IVoiceEngine** aEngine)
{
    if (g_pWizardCreateVoice != nullptr) {
        return g_pWizardCreateVoice(aEngine);
    }
    return CreateIVoiceEngine(nullptr, aEngine);
}

void KwWizardDestroyVoiceEngine(IVoiceEngine* aEngine)
{
    if (g_pWizardDestroyVoice != nullptr) {
        g_pWizardDestroyVoice(aEngine);
        return;
    }
    DestroyIVoiceEngine(aEngine);
}

IKWPTZInterface* KwWizardCreatePtz()
{
    // The tabs never let the adapter go (it keeps steering the camera after the wizard): one holder for them all.
    if (g_pWizardPtz == nullptr) {
        g_pWizardPtz = CreateKWPTZInstance();
    }
    return g_pWizardPtz;
}

void KwWizardReleasePtzForTesting()
{
    if (g_pWizardPtz != nullptr) {
        g_pWizardPtz->Release();
        g_pWizardPtz = nullptr;
    }
}
