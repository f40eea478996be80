/*
 * Loads a component DLL, makes one instance through its exported functions and takes both down
 * again. Create resolves the file name to a path, loads the module and looks up the exports;
 * GetComponentBase then asks the module for the instance's interface. RemoveObject undoes it all
 * and also runs from the destructor. The folder set by SetFolder is shared by all containers and
 * affects only paths resolved afterwards.
 */
#include "ComponentContainer.h"

#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "MeetCoreFiles.h"

namespace {

CKwString& ComponentFolder()
{
    // A function-local static is constructed on first use, so the folder is ready even for a call
    // made during static initialisation.
    static CKwString folder;
    return folder;
}

} // namespace

CComponentContainer::~CComponentContainer()
{
    RemoveObject();
}

void CComponentContainer::SetFolder(const CKwString& aFolder)
{
    ComponentFolder() = aFolder;
}

CKwString CComponentContainer::ResolvePath(const CKwString& aFileName)
{
    CKwString name = aFileName;
    if (name.rfind(".\\", 0) == 0 || name.rfind("./", 0) == 0) {
        name.erase(0, 2);
    }
    // This is a copy, so the fallback to the core module's own folder is not stored as the shared
    // one. With the folder C:\app, .\a.dll becomes C:\app\a.dll.
    CKwString folder = ComponentFolder();
    if (folder.empty()) {
        GetModuleDirectory(GetMeetCoreModule(), folder);
    }
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder.push_back('\\');
    }
    return folder + name;
}

int CComponentContainer::Create(HWND aParent, const CKwString& aFileName, int aComponentType)
{
    // A bare name would be looked for in the current folder and beyond; the path names the one file meant.
    const CKwString path = ResolvePath(aFileName);
    // The original name is tested because the resolved path of an empty name would still hold the
    // folder.
    m_hModule = aFileName.empty() ? nullptr : LoadLibraryA(path.c_str());
    if (!m_hModule) {
        KW_ERROR_TRACE("CComponentContainer, m_hModule = NULL, GetLastError() = " << GetLastError()
                                                                                  << ", path=" << path);
        return 0;
    }
    m_pfnNewInstance = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(m_hModule, "VTNewInstance"));
    m_pfnDeleteInstance = reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(m_hModule, "VTDeleteInstance"));
    m_pfnGetComponentBase = reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(m_hModule, "VTGetComponentBase"));
    // Making and deleting are required together, so that no instance is made that could not be
    // released. VTGetComponentBase is optional; without it GetComponentBase returns null.
    if (m_pfnNewInstance && m_pfnDeleteInstance) {
        m_dwInstance = m_pfnNewInstance(aParent, aComponentType);
        return 1;
    }
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_pfnNewInstance = nullptr;
    m_pfnDeleteInstance = nullptr;
    m_pfnGetComponentBase = nullptr;
    return 0;
}

IComponentBase* CComponentContainer::GetComponentBase() const
{
    if (!m_pfnGetComponentBase || m_dwInstance == 0) {
        return nullptr;
    }
    return m_pfnGetComponentBase(m_dwInstance);
}

void CComponentContainer::RemoveObject()
{
    if (m_dwInstance == 0 && !m_hModule) {
        return;
    }
    KW_INFO_TRACE("CComponentContainer::RemoveObject IN");
    if (m_pfnDeleteInstance && m_dwInstance != 0) {
        KW_INFO_TRACE("CComponentContainer::RemoveObject m_pfnDeleteInstance");
        // The instance goes before FreeLibrary because its code lives in the module. The function
        // pointers are cleared too, as they would point into unloaded memory; a second call then
        // finds nothing to do and returns early.
        m_pfnDeleteInstance(m_dwInstance);
        KW_INFO_TRACE("CComponentContainer::RemoveObject m_pfnDeleteInstance OUT");
    }
    m_dwInstance = 0;
    m_pfnNewInstance = nullptr;
    m_pfnDeleteInstance = nullptr;
    m_pfnGetComponentBase = nullptr;
    if (m_hModule) {
        KW_INFO_TRACE("CComponentContainer::RemoveObject FreeLibrary");
        if (!FreeLibrary(m_hModule)) {
            KW_ERROR_TRACE("CComponentContainer, FreeLibrary fail");
        }
        KW_INFO_TRACE("CComponentContainer::RemoveObject FreeLibrary OUT");
    }
    m_hModule = nullptr;
    KW_INFO_TRACE("CComponentContainer::RemoveObject OUT");
}
