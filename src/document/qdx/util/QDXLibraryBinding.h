#pragma once
// A library bound by file name from the program's folder on first use, as the engine binds its codecs: a missing
// library (or one without a required entry point) is looked for again at every call. User-interface thread.
#include "KwPlatformTypes.h"

class CQDXLibraryBinding
{
public:
    CQDXLibraryBinding(const CQDXLibraryBinding&) = delete;
    CQDXLibraryBinding& operator=(const CQDXLibraryBinding&) = delete;

    // A name equal to the held one (ignoring case) changes nothing; another unbinds and keeps a copy.
    void SetLibraryName(const char* aName);
    bool Load();
    void Unload();

protected:
    CQDXLibraryBinding() = default;
    // Subclasses call Unload from their own destructor, while their entry points are still theirs.
    virtual ~CQDXLibraryBinding();
    // Looks the entry points up in m_hModule; false when a required one is missing.
    virtual bool BindEntries() = 0;
    virtual void ClearEntries() = 0;

    char* m_pName = nullptr;
    HMODULE m_hModule = nullptr;
};
