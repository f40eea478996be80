#pragma once
// Loads a session component library and holds its instance. Libraries come by full path from the client core's
// own folder (or the folder a test sets), never from the current folder. UI thread only.
#include "ComponentContract.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_MEETCORE_EXPORT CComponentContainer
{
public:
    CComponentContainer() = default;
    CComponentContainer(const CComponentContainer&) = delete;
    CComponentContainer& operator=(const CComponentContainer&) = delete;
    virtual ~CComponentContainer();

    // 1 when the library is loaded and its entry points bound (the instance may still be 0), else 0.
    int Create(HWND aParent, const CKwString& aFileName, int aComponentType);
    IComponentBase* GetComponentBase() const;
    // Deletes the instance and frees the library.
    void RemoveObject();

    HMODULE GetModule() const { return m_hModule; }
    DWORD_PTR GetInstance() const { return m_dwInstance; }
    // The full path a library name (".\kwas.dll") is loaded from.
    static CKwString ResolvePath(const CKwString& aFileName);
    // The folder the libraries come from (with its backslash); empty: the client core's own folder.
    static void SetFolder(const CKwString& aFolder);

protected:
    HMODULE m_hModule = nullptr;
    DWORD_PTR m_dwInstance = 0;
    PFN_VTNewInstance m_pfnNewInstance = nullptr;
    PFN_VTDeleteInstance m_pfnDeleteInstance = nullptr;
    PFN_VTGetComponentBase m_pfnGetComponentBase = nullptr;
};
