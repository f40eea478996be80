#include "KwPlatformCom.h"

#include <cstdlib>

namespace {
thread_local ULONG t_comInits = 0;
thread_local ULONG t_oleInits = 0;
} // namespace

HRESULT CoInitialize(LPVOID aReserved)
{
    return CoInitializeEx(aReserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID aReserved, DWORD)
{
    if (aReserved)
        return E_INVALIDARG;
    return t_comInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_comInits > 0)
        --t_comInits;
}

HRESULT OleInitialize(LPVOID aReserved)
{
    HRESULT hr = CoInitializeEx(aReserved, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        ++t_oleInits;
    return hr;
}

void OleUninitialize()
{
    if (t_oleInits > 0)
        --t_oleInits;
    CoUninitialize();
}

ULONG KwPlatformOleInitCount()
{
    return t_oleInits;
}

ULONG KwPlatformComInitCount()
{
    return t_comInits;
}

LPVOID CoTaskMemAlloc(SIZE_T aSize)
{
    return std::malloc(aSize == 0 ? 1 : aSize);
}

void CoTaskMemFree(LPVOID aMemory)
{
    std::free(aMemory);
}
