#pragma once
// Version records of the project's own modules: the build embeds one in a module (kw_version_record), and these
// read it from the file without loading it. Other files have none.
#include "KwPlatformExport.h"
#include "KwPlatformTypes.h"

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

extern "C" {
// The size of the block GetFileVersionInfoA fills; 0 with ERROR_RESOURCE_TYPE_NOT_FOUND for a file without a
// record (or the file's own error). *aHandle is set to 0.
KW_PLATFORM_EXPORT DWORD GetFileVersionInfoSizeA(LPCSTR aFileName, LPDWORD aHandle);
KW_PLATFORM_EXPORT BOOL GetFileVersionInfoA(LPCSTR aFileName, DWORD aHandle, DWORD aLen, LPVOID aData);
// "\\" gives the VS_FIXEDFILEINFO; "\\StringFileInfo\\080404b0\\<name>" a string of the record (aLen in characters
// with the NUL). Pointers point into aBlock.
KW_PLATFORM_EXPORT BOOL VerQueryValueA(LPCVOID aBlock, LPCSTR aSubBlock, LPVOID* aBuffer, UINT* aLen);
}
