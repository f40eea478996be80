#pragma once
// A session component library's start-up: its module object with the resource library that ships beside it, never
// one of the current folder (a folder the user happens to be in may hold anything). Without that resource library
// the component does not load.
#include <iterator>
#include <string>

#include "KwAtlWindow.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace KwAtl {

class CComponentModule
{
public:
    // Starts the module of the library aSelf at aOwnPath with aResources loaded from the same folder; false, with
    // nothing kept, when the resource library is not there. Once started, true.
    bool Start(HINSTANCE aSelf, const char* aOwnPath, const char* aResources = "kwcomptres.dll")
    {
        if (m_pModule != nullptr)
            return true;
        m_path = aOwnPath != nullptr ? aOwnPath : "";
        m_pModule = new CAppModule;
        m_pModule->Init(nullptr, aSelf);
        m_hResources = KwPlatformLoadLibraryBeside(aOwnPath, aResources);
        if (m_hResources == nullptr) {
            m_pModule->Term();
            delete m_pModule;
            m_pModule = nullptr;
            return false;
        }
        m_pModule->SetResourceInstance(m_hResources);
        return true;
    }
    // The same for the library that holds aAddress (one of its own functions), from its own path.
    bool StartHere(const void* aAddress, const char* aResources = "kwcomptres.dll")
    {
        HMODULE self = KwPlatformModuleFromAddress(aAddress);
        char path[kMaxOwnPath + 1] = {};
        GetModuleFileNameA(self, path, kMaxOwnPath + 1);
        return Start(self, path, aResources);
    }
    // Frees the resource library and the module; false when it was not started.
    bool Stop()
    {
        if (m_pModule == nullptr)
            return false;
        FreeLibrary(m_hResources);
        m_hResources = nullptr;
        m_pModule->SetResourceInstance(nullptr);
        m_pModule->Term();
        delete m_pModule;
        m_pModule = nullptr;
        return true;
    }
    bool Started() const { return m_pModule != nullptr; }
    HMODULE Resources() const { return m_hResources; }
    // The string aId of the resource library; empty when there is none or the module was not started.
    std::u16string LoadText(UINT aId) const
    {
        WCHAR text[1024] = {};
        if (m_hResources == nullptr || LoadStringW(m_hResources, aId, text, static_cast<int>(std::size(text))) <= 0)
            return std::u16string();
        return text;
    }
    // The library's own path, as Start found it.
    const std::string& Path() const { return m_path; }

private:
    static constexpr DWORD kMaxOwnPath = 259;
    std::string m_path;
    CAppModule* m_pModule = nullptr;
    HMODULE m_hResources = nullptr;
};

} // namespace KwAtl
