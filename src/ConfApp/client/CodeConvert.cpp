/*
 * Converts a text by way of UTF-16: MakeWide decodes the source once, and Narrow encodes that wide
 * form into the code page asked for. Each form has a done flag and an ok flag, so failures are
 * remembered as well as results, and returned pointers stay valid because a finished form is not
 * rebuilt.
 */
#include "CodeConvert.h"

#include "KwPlatformCodePages.h"

CCodeConvert::CCodeConvert(const char* aText, int aLength, int aKind) : m_nKind(aKind)
{
    // The length is in bytes. Null text or a length not above zero leaves the source empty, which
    // for a known kind converts to empty strings, not null.
    if (aText != nullptr && aLength > 0) {
        m_strSource.assign(aText, static_cast<size_t>(aLength));
    }
}

CCodeConvert::~CCodeConvert() = default;

bool CCodeConvert::MakeWide()
{
    if (m_bWideDone) {
        return m_bWideOk;
    }
    m_bWideDone = true;
    if (m_nKind != KIND_ANSI && m_nKind != KIND_UTF8) {
        return false;
    }
    if (m_strSource.empty()) {
        m_bWideOk = true;
        return true;
    }
    UINT page = m_nKind == KIND_ANSI ? CP_ACP : CP_UTF8;
    int length = static_cast<int>(m_strSource.size());
    int n = MultiByteToWideChar(page, 0, m_strSource.data(), length, nullptr, 0);
    if (n <= 0) {
        return false;
    }
    m_Wide.resize(static_cast<size_t>(n));
    m_bWideOk = MultiByteToWideChar(page, 0, m_strSource.data(), length, m_Wide.data(), n) == n;
    return m_bWideOk;
}

const char* CCodeConvert::Narrow(UINT aCodePage, std::string& aOut, bool& aDone, bool& aOk)
{
    if (!aDone) {
        aDone = true;
        if (MakeWide()) {
            int length = static_cast<int>(m_Wide.size());
            // WideCharToMultiByte treats a length of 0 as an error, so empty text skips it and
            // succeeds with n = 0.
            int n = length == 0
                        ? 0
                        : WideCharToMultiByte(aCodePage, 0, m_Wide.data(), length, nullptr, 0, nullptr, nullptr);
            if (length == 0 || n > 0) {
                aOut.resize(static_cast<size_t>(n));
                aOk = length == 0 ||
                      WideCharToMultiByte(aCodePage, 0, m_Wide.data(), length, aOut.data(), n, nullptr, nullptr) == n;
            }
        }
    }
    return aOk ? aOut.c_str() : nullptr;
}

const char* CCodeConvert::GetUtf8()
{
    return Narrow(CP_UTF8, m_strUtf8, m_bUtf8Done, m_bUtf8Ok);
}

const char* CCodeConvert::GetAnsi()
{
    return Narrow(CP_ACP, m_strAnsi, m_bAnsiDone, m_bAnsiOk);
}

const WCHAR* CCodeConvert::GetWide()
{
    return MakeWide() ? m_Wide.c_str() : nullptr;
}

int CCodeConvert::GetWideLength()
{
    // Counts UTF-16 units, so a surrogate pair counts as two. Empty text also gives 0; GetWide
    // tells it from failure.
    return MakeWide() ? static_cast<int>(m_Wide.size()) : 0;
}
