#include "WizardSettings.h"

#include <cstdio>
#include <mutex>

#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwVoiceSettings.h"
#include "WizardSettingsForTesting.h"

namespace {

std::mutex g_WizardFolderLock;
CKwString g_WizardTestFolder;

} // namespace

void KwWizardSetHostFolderForTesting(const char* aFolder)
{
    std::lock_guard<std::mutex> guard(g_WizardFolderLock);
    g_WizardTestFolder = aFolder != nullptr ? aFolder : "";
    if (!g_WizardTestFolder.empty() && g_WizardTestFolder.back() != '/' && g_WizardTestFolder.back() != '\\') {
        g_WizardTestFolder += '/';
    }
}

CKwString KwWizardHostFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_WizardFolderLock);
        if (!g_WizardTestFolder.empty()) {
            return g_WizardTestFolder;
        }
    }
    char path[MAX_PATH] = "";
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    CKwString folder(path, length < MAX_PATH ? length : 0);
    const size_t cut = folder.find_last_of("/\\");
    return cut == CKwString::npos ? CKwString() : folder.substr(0, cut + 1);
}

CKwString KwWizardHostFile(const char* aName)
{
    return KwWizardHostFolder() + aName;
}

CKwString KwWizardSettingsPath()
{
    return KwVoiceSettingsPath();
}

int KwWizardReadInt(const char* aSection, const char* aKey, int aDefault)
{
    if (aSection == nullptr) {
        return aDefault;
    }
    return static_cast<int>(::GetPrivateProfileIntA(aSection, aKey, aDefault, KwWizardSettingsPath().c_str()));
}

void KwWizardWriteInt(const char* aSection, const char* aKey, int aValue)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", aValue);
    KwWizardWriteString(aSection, aKey, text);
}

void KwWizardWriteString(const char* aSection, const char* aKey, const char* aValue)
{
    if (aSection == nullptr) {
        return;
    }
    ::WritePrivateProfileStringA(aSection, aKey, aValue, KwWizardSettingsPath().c_str());
}

CKwString KwWizardReadString(const char* aSection, const char* aKey, const char* aDefault)
{
    char text[256] = "";
    if (aSection != nullptr) {
        ::GetPrivateProfileStringA(aSection, aKey, aDefault, text, sizeof(text), KwWizardSettingsPath().c_str());
    }
    return text;
}
