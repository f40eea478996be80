#pragma once
// Character set conversion between the process's ANSI code page, UTF-16 and UTF-8, and character set names (as in
// MIME headers) to code pages.
//
// The six conversions each use one converter, made at the first use with the ANSI code page in force then and
// kept until Zr_TerminateLibrary; the first use is guarded, so two threads never both make one. A converter
// stands in for the system's multi-language component over the platform's code pages: a character the
// destination lacks becomes its default character ("?", or U+FFFD in UTF-8 and UTF-16), a malformed source
// sequence U+FFFD. Any thread may call every function.
#include <cstdint>

#include "KwPlatformTypes.h"
#include "ZrbaseExport.h"

#define ZR_CODEPAGE_UTF16 1200u
#define ZR_CODEPAGE_UTF8 65001u

// A converter for one pair of code pages; its owner releases it. Sizes are in bytes on both sides.
class IMLangConvertCharset
{
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Initialize(UINT aSourceCodePage, UINT aDestinationCodePage, DWORD aProperty) = 0;
    virtual HRESULT GetSourceCodePage(UINT* aCodePage) = 0;
    virtual HRESULT GetDestinationCodePage(UINT* aCodePage) = 0;
    virtual HRESULT GetProperty(DWORD* aProperty) = 0;
    // *aSourceSize: the source's bytes, or 0xFFFFFFFF up to its NUL (which is not converted); on return the bytes
    // used. A null destination only measures: *aDestinationSize gets the bytes the result needs. Otherwise
    // *aDestinationSize is the room and gets the bytes written; E_FAIL (and 0 written) when the result does not
    // fit.
    virtual HRESULT DoConversion(const BYTE* aSource, UINT* aSourceSize, BYTE* aDestination,
                                 UINT* aDestinationSize) = 0;

protected:
    IMLangConvertCharset() = default;
    virtual ~IMLangConvertCharset() = default;
};

extern "C" {
// A new converter the caller owns; null (and the failure) when the pair cannot be converted.
ZRBASE_EXPORT HRESULT Zr_CreateMLangConvertor(IMLangConvertCharset** aConverter, UINT aSourceCodePage,
                                              UINT aDestinationCodePage, DWORD aProperty);

// Sizes in bytes for ANSI and UTF-8 text and in code units for UTF-16 text; 0xFFFFFFFF for a NUL-terminated
// source. On return they hold what was consumed and produced. A null destination measures.
ZRBASE_EXPORT HRESULT ZR_MBCHAR_TO_UTF16(const char* aSource, UINT* aSourceSize, WCHAR* aDestination,
                                         UINT* aDestinationSize);
ZRBASE_EXPORT HRESULT ZR_MBCHAR_TO_UTF8(const char* aSource, UINT* aSourceSize, char* aDestination,
                                        UINT* aDestinationSize);
ZRBASE_EXPORT HRESULT ZR_UTF16_TO_MBCHAR(const WCHAR* aSource, UINT* aSourceSize, char* aDestination,
                                         UINT* aDestinationSize);
ZRBASE_EXPORT HRESULT ZR_UTF16_TO_UTF8(const WCHAR* aSource, UINT* aSourceSize, char* aDestination,
                                       UINT* aDestinationSize);
ZRBASE_EXPORT HRESULT ZR_UTF8_TO_MBCHAR(const char* aSource, UINT* aSourceSize, char* aDestination,
                                        UINT* aDestinationSize);
ZRBASE_EXPORT HRESULT ZR_UTF8_TO_UTF16(const char* aSource, UINT* aSourceSize, WCHAR* aDestination,
                                       UINT* aDestinationSize);

// The code page of a character set name (any case), following aliases; -1 when the name is unknown; a null name
// gives the ANSI code page.
ZRBASE_EXPORT int32_t Zr_CharsetToCodepage(const char* aName);
}

// Releases the six converters (UTF-8 to UTF-16, UTF-16 to UTF-8, UTF-8 to ANSI, ANSI to UTF-8, UTF-16 to ANSI,
// ANSI to UTF-16), then the factory; a conversion afterwards makes its converter again. Part of
// Zr_TerminateLibrary.
void ZrCharset_Release();
