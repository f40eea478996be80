#pragma once
// A text converted between the system code page, UTF-8 and UTF-16. The converted forms are made on first ask and
// live as long as the object; a form that cannot be made is null. One thread at a time.
#include <string>

#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class KW_MEETCORE_EXPORT CCodeConvert
{
public:
    enum
    {
        KIND_ANSI = 1, // the text is in the system code page
        KIND_UTF8 = 2,
    };
    CCodeConvert(const char* aText, int aLength, int aKind);
    ~CCodeConvert();
    CCodeConvert(const CCodeConvert&) = delete;
    CCodeConvert& operator=(const CCodeConvert&) = delete;

    const char* GetUtf8();
    const WCHAR* GetWide();
    const char* GetAnsi();
    // Characters of GetWide (without the NUL); 0 when it failed.
    int GetWideLength();

private:
    bool MakeWide();
    const char* Narrow(UINT aCodePage, std::string& aOut, bool& aDone, bool& aOk);

    std::string m_strSource;
    int m_nKind;
    std::u16string m_Wide;
    bool m_bWideDone = false;
    bool m_bWideOk = false;
    std::string m_strUtf8;
    bool m_bUtf8Done = false;
    bool m_bUtf8Ok = false;
    std::string m_strAnsi;
    bool m_bAnsiDone = false;
    bool m_bAnsiOk = false;
};
