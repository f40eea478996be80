#pragma once
// The binding of an outside library by file name from the program's folder, shared by the three loaders: unbound
// until first used, bound again at every use while it fails, its entry points looked up by name (the required
// ones first; a missing required one unbinds). The page import's thread and the user-interface thread bind the
// same loaders, so a binding happens under the loader's lock.
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

class CDsCodecLib
{
public:
    CDsCodecLib(const CDsCodecLib&) = delete;
    CDsCodecLib& operator=(const CDsCodecLib&) = delete;

    // NULL unbinds and forgets the name; the same name in any letter case keeps the binding; another unbinds.
    void SetLibraryName(const char* aName);
    bool Bind();
    void Unbind();
    bool IsBound() const { return m_hModule != nullptr; }

protected:
    // aEntries: the names, the first aRequired of them required.
    CDsCodecLib(const char* aDefaultName, std::vector<const char*> aEntries, size_t aRequired);
    ~CDsCodecLib();
    // The entry point of index aIndex in the constructor's list, bound first (NULL when it cannot be).
    FARPROC Entry(size_t aIndex);

private:
    void UnbindLocked();

    std::recursive_mutex m_Lock;
    bool m_bNamed = false;
    std::string m_Name;
    HMODULE m_hModule = nullptr;
    std::vector<const char*> m_Names;
    size_t m_nRequired;
    std::vector<FARPROC> m_Entries;
};
