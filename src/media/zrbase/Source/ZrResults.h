#pragma once
// Result codes of the base library's threads, files and sound files, and the conversion of a failed system call's
// last error into one.
#include "KwPlatformErrors.h"
#include "KwPlatformTypes.h"

constexpr HRESULT ZR_E_TIMEOUT = static_cast<HRESULT>(0x800705B4u); // the HRESULT of ERROR_TIMEOUT
constexpr HRESULT ZR_CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT ZR_DISP_E_BUFFERTOOSMALL = static_cast<HRESULT>(0x80020013u);

// The HRESULT of a system error: 0x8007xxxx for an error above 0, else the value itself (0 stays 0).
inline HRESULT Zr_HresultFromError(DWORD aError)
{
    return static_cast<LONG>(aError) > 0 ? static_cast<HRESULT>(0x80070000u | (aError & 0xFFFFu))
                                         : static_cast<HRESULT>(aError);
}

// The failure code of a call that failed with that last error: its HRESULT, E_UNEXPECTED when it is not negative.
inline HRESULT Zr_ApiFailure(DWORD aError)
{
    HRESULT code = Zr_HresultFromError(aError);
    return code < 0 ? code : E_UNEXPECTED;
}
