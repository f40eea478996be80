#include "ZrModuleFolder.h"

#include <cstdlib>
#include <cstring>

#include "KwPlatformFiles.h"
#include "KwPlatformMemory.h"
#include "KwPlatformModules.h"
#include "ZrAnsiText.h"

namespace {

SYSTEM_INFO g_zrSystemInfo;
WCHAR g_zrFolderStatic[kZrModuleFolderStaticSize];
WCHAR* g_zrFolder = g_zrFolderStatic;
int g_zrFolderCapacity = kZrModuleFolderStaticSize;
int g_zrFolderLength = 0;

int ZrLength(const WCHAR* aText)
{
    int length = 0;
    while (aText[length] != 0)
        ++length;
    return length;
}

} // namespace

DWORD Zr_GetPageSize()
{
    return g_zrSystemInfo.dwPageSize;
}

WCHAR* Zr_GetModuleFolder()
{
    return g_zrFolder;
}

int Zr_GetModuleFolderLength()
{
    return g_zrFolderLength;
}

WCHAR* Zr_AppendModuleFolder(const WCHAR* aName)
{
    if (!aName)
        return nullptr;
    int length = ZrLength(aName);
    if (g_zrFolderLength + length >= g_zrFolderCapacity)
        return nullptr;
    std::memcpy(g_zrFolder + g_zrFolderLength, aName, (length + 1) * sizeof(WCHAR));
    return g_zrFolder;
}

void Zr_ResetModuleFolder()
{
    g_zrFolder[g_zrFolderLength] = 0;
}

void Zr_InitSystemInfo()
{
    std::memset(&g_zrSystemInfo, 0, sizeof(g_zrSystemInfo));
    GetSystemInfo(&g_zrSystemInfo);
    if (g_zrFolder != g_zrFolderStatic)
        Zr_FreeModuleFolder();
    g_zrFolder = g_zrFolderStatic;
    g_zrFolderCapacity = kZrModuleFolderStaticSize;
}

BOOL Zr_InitModuleFolder(ZrModulePathQuery aQuery)
{
    if (g_zrFolder != g_zrFolderStatic)
        Zr_FreeModuleFolder();
    std::memset(g_zrFolderStatic, 0, sizeof(g_zrFolderStatic));
    g_zrFolderLength = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD length = aQuery(g_zrFolderStatic, kZrModuleFolderStaticSize);
    if (length == 0)
        return FALSE;
    if (length >= static_cast<DWORD>(kZrModuleFolderStaticSize) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        WCHAR* larger = static_cast<WCHAR*>(std::calloc(kZrModuleFolderHeapSize, sizeof(WCHAR)));
        std::memset(g_zrFolderStatic, 0, sizeof(g_zrFolderStatic));
        if (!larger)
            return TRUE; // no folder
        g_zrFolder = larger;
        g_zrFolderCapacity = kZrModuleFolderHeapSize;
        SetLastError(ERROR_SUCCESS);
        length = aQuery(larger, kZrModuleFolderHeapSize);
        if (length == 0)
            return FALSE;
        if (length >= static_cast<DWORD>(kZrModuleFolderHeapSize)) {
            // Still cut: a folder taken from a cut path would name some other folder.
            std::memset(larger, 0, kZrModuleFolderHeapSize * sizeof(WCHAR));
            return TRUE;
        }
    }
    WCHAR* path = g_zrFolder;
    for (int i = static_cast<int>(length) - 1; i >= 1; --i) {
        if (path[i] == u'\\' || path[i] == u'/') {
            path[i + 1] = 0;
            g_zrFolderLength = i + 1;
            break;
        }
    }
    return TRUE;
}

void Zr_FreeModuleFolder()
{
    if (g_zrFolder != g_zrFolderStatic)
        std::free(g_zrFolder);
    g_zrFolder = g_zrFolderStatic;
    g_zrFolderCapacity = kZrModuleFolderStaticSize;
    g_zrFolderStatic[0] = 0;
    g_zrFolderLength = 0;
}

DWORD Zr_QueryOwnModulePath(WCHAR* aBuffer, DWORD aSize)
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&Zr_QueryOwnModulePath));
    if (!self || aSize == 0)
        return 0;
    char narrow[kZrModuleFolderHeapSize + 1];
    DWORD size = aSize > kZrModuleFolderHeapSize ? kZrModuleFolderHeapSize : aSize;
    DWORD length = GetModuleFileNameA(self, narrow, size);
    if (length == 0)
        return 0;
    DWORD error = GetLastError();
    DWORD copied = length < size ? length : size - 1;
    // The code page converts byte for byte, so the length and the cut stay as GetModuleFileNameA gave them.
    int units = Zr_AnsiToWide(narrow, static_cast<int>(copied), aBuffer, static_cast<int>(aSize) - 1, nullptr);
    aBuffer[units] = 0;
    if (length >= size) {
        SetLastError(error == ERROR_INSUFFICIENT_BUFFER ? error : ERROR_INSUFFICIENT_BUFFER);
        return aSize;
    }
    return static_cast<DWORD>(units);
}
