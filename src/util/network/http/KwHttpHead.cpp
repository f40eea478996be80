#include "http/KwHttpHead.h"

#include <strings.h>

#include <cstdlib>

#include "KwDebug.h"
#include "internal/KwHttpTextCheck.h"
#include "KwLog.h"

namespace {

bool KwIsSingularHeader(const CKwHttpAtom& aAtom)
{
    static const CKwHttpAtom* const s_Singular[] = {
        &CKwHttpAtomList::Accept_Charset,
        &CKwHttpAtomList::Content_Type,
        &CKwHttpAtomList::Content_Length,
        &CKwHttpAtomList::User_Agent,
        &CKwHttpAtomList::Referer,
        &CKwHttpAtomList::Host,
        &CKwHttpAtomList::Authorization,
        &CKwHttpAtomList::Proxy_Authorization,
        &CKwHttpAtomList::If_Modified_Since,
        &CKwHttpAtomList::If_Unmodified_Since,
        &CKwHttpAtomList::From,
        &CKwHttpAtomList::Location,
        &CKwHttpAtomList::Max_Forwards,
    };
    for (const CKwHttpAtom* pAtom : s_Singular) {
        if (*pAtom == aAtom)
            return true;
    }
    return false;
}

// Decimal digits with optional blanks around them, at most 0x7FFFFFFF.
bool KwIsValidLength(const CKwString& aText)
{
    size_t i = 0;
    size_t n = aText.size();
    while (i < n && (aText[i] == ' ' || aText[i] == '\t'))
        ++i;
    while (n > i && (aText[n - 1] == ' ' || aText[n - 1] == '\t'))
        --n;
    if (i == n)
        return false;
    unsigned long long ullValue = 0;
    for (; i < n; ++i) {
        if (aText[i] < '0' || aText[i] > '9')
            return false;
        ullValue = ullValue * 10 + (unsigned)(aText[i] - '0');
        if (ullValue > 0x7FFFFFFFull)
            return false;
    }
    return true;
}

} // namespace

// ---- CKwHttpHeaderArray

CKwHttpHeaderArray::CKwHttpHeaderArray()
    : m_bHaveAllHeaders(0), m_bHaveFirstLine(0), m_bCheckContentLength(0),
      m_dwMaxContentLength(s_dwDefaultMaxContentLength)
{}

CKwHttpHeaderArray::~CKwHttpHeaderArray() {}

void CKwHttpHeaderArray::Clear()
{
    m_Entries.clear();
    m_bHaveAllHeaders = 0;
    m_bHaveFirstLine = 0;
}

int CKwHttpHeaderArray::ParseFirstLine_t(const CKwString& aLine)
{
    (void)aLine;
    return 0;
}

int CKwHttpHeaderArray::SetHeader(const CKwHttpAtom& aAtom, const CKwString& aValue)
{
    return SetHeader_i(aAtom, aValue.data(), aValue.size());
}

int CKwHttpHeaderArray::SetHeader_i(const CKwHttpAtom& aAtom, const char* aValue, size_t aLength)
{
    size_t nBegin = 0;
    while (nBegin < aLength && aValue[nBegin] == ' ')
        ++nBegin;
    size_t nEnd = aLength;
    while (nEnd > nBegin && aValue[nEnd - 1] == ' ')
        --nEnd;
    const char* pValue = aValue + nBegin;
    size_t nValue = nEnd - nBegin;
    auto it = m_Entries.begin();
    for (; it != m_Entries.end(); ++it) {
        if (it->first == aAtom)
            break;
    }
    if (nValue == 0) {
        if (it != m_Entries.end())
            m_Entries.erase(it);
        return 1;
    }
    if (it == m_Entries.end()) {
        m_Entries.emplace_back(aAtom, CKwString(pValue, nValue));
        return 1;
    }
    if (KwIsSingularHeader(aAtom)) {
        it->second.assign(pValue, nValue);
    } else {
        if (aAtom == CKwHttpAtomList::Set_Cookie || aAtom == CKwHttpAtomList::WWW_Authenticate ||
            aAtom == CKwHttpAtomList::Proxy_Authenticate)
            it->second += '\n';
        else
            it->second += ", ";
        it->second.append(pValue, nValue);
    }
    return 1;
}

int CKwHttpHeaderArray::GetHeader(const CKwHttpAtom& aAtom, CKwString& aValue) const
{
    for (const auto& entry : m_Entries) {
        if (entry.first == aAtom) {
            aValue = entry.second;
            return 1;
        }
    }
    return 0;
}

void CKwHttpHeaderArray::FlattenHeaders(CKwString& aText) const
{
    for (const auto& entry : m_Entries) {
        aText += entry.first.get();
        aText += ": ";
        aText += entry.second;
        aText += "\r\n";
    }
}

int CKwHttpHeaderArray::ParseLine(const CKwString& aLine)
{
    KW_ASSERTE_RETURN(!m_bHaveAllHeaders, 1);
    size_t nLen = aLine.size();
    if (nLen < 2 || aLine[nLen - 2] != '\r' || aLine[nLen - 1] != '\n') {
        KW_ERROR_TRACE_THIS("CKwHttpHeaderArray::ParseLine, not a line. aLine=" << aLine);
        return 0;
    }
    if (nLen > 2) {
        if (!m_bHaveFirstLine) {
            int rv = ParseFirstLine_t(aLine.substr(0, nLen - 2));
            if (rv)
                m_bHaveFirstLine = 1;
            return rv;
        }
        return ParseHeaderLine_i(aLine.data(), nLen - 2, NULL, NULL);
    }

    if (!m_bHaveFirstLine) {
        KW_ERROR_TRACE_THIS("CKwHttpHeaderArray::ParseLine, no first line!");
        return 0;
    }
    CKwString strLength;
    if (GetHeader(CKwHttpAtomList::Content_Length, strLength) && !KwIsValidLength(strLength)) {
        // A negative or oversized length would otherwise become a wait for gigabytes.
        KW_ERROR_TRACE_THIS("CKwHttpHeaderArray::ParseLine, bad Content-Length=" << strLength);
        return 0;
    }
    int nLength = GetContentLength();
    if (m_bCheckContentLength && nLength > (int)m_dwMaxContentLength) {
        KW_WARNING_TRACE_THIS(
            "CKwHttpHeaderArray::ParseLine, content too long! length=" << nLength << " max=" << m_dwMaxContentLength);
        return 0;
    }
    m_bHaveAllHeaders = 1;
    return 1;
}

int CKwHttpHeaderArray::ParseHeaderLine(const CKwString& aLine, CKwHttpAtom* aAtom, CKwString* aValue)
{
    return ParseHeaderLine_i(aLine.data(), aLine.size(), aAtom, aValue);
}

int CKwHttpHeaderArray::ParseHeaderLine_i(const char* aLine, size_t aLength, CKwHttpAtom* aAtom, CKwString* aValue)
{
    // The separator: the first ':', else the first space, then the first tab, then the first '='.
    size_t nSep = aLength;
    for (char cSep : {':', ' ', '\t', '='}) {
        const char* pSep = static_cast<const char*>(::memchr(aLine, cSep, aLength));
        if (pSep) {
            nSep = (size_t)(pSep - aLine);
            break;
        }
    }
    // No separator, or a continuation line (it begins with a blank): never joined to the header before it.
    if (nSep == aLength || nSep == 0 || aLine[0] == ' ' || aLine[0] == '\t')
        return 1;
    CKwHttpAtom atom = CKwHttpAtomList::Instance()->ResolveAtom(aLine, nSep, 1);
    if (!atom.get())
        return 1;
    int rv = SetHeader_i(atom, aLine + nSep + 1, aLength - nSep - 1);
    if (aAtom)
        *aAtom = atom;
    if (aValue)
        aValue->assign(aLine + nSep + 1, aLength - nSep - 1);
    return rv;
}

int CKwHttpHeaderArray::GetContentLength() const
{
    CKwString strValue;
    if (!GetHeader(CKwHttpAtomList::Content_Length, strValue))
        return -1;
    return ::atoi(strValue.c_str());
}

// ---- CKwHttpRequestHead

CKwHttpRequestHead::CKwHttpRequestHead() : m_nVersion(0) {}

CKwHttpRequestHead::~CKwHttpRequestHead() {}

void CKwHttpRequestHead::Clear()
{
    m_atMethod = CKwHttpAtom();
    m_nVersion = 0;
    m_strRequestURI.clear();
    CKwHttpHeaderArray::Clear();
}

int CKwHttpRequestHead::SetMethod(const CKwHttpAtom& aMethod)
{
    static const CKwHttpAtom* const s_Methods[] = {
        &CKwHttpAtomList::Options, &CKwHttpAtomList::Head,   &CKwHttpAtomList::Post,   &CKwHttpAtomList::Put,
        &CKwHttpAtomList::Get,     &CKwHttpAtomList::Index,  &CKwHttpAtomList::Delete, &CKwHttpAtomList::Trace,
        &CKwHttpAtomList::Connect, &CKwHttpAtomList::M_Post,
    };
    for (const CKwHttpAtom* pMethod : s_Methods) {
        if (*pMethod == aMethod) {
            m_atMethod = aMethod;
            return 1;
        }
    }
    return 0;
}

void CKwHttpRequestHead::Flatten(CKwString& aText) const
{
    KW_ASSERTE(m_atMethod.get());
    aText.reserve(aText.size() + 256);
    if (m_atMethod.get())
        aText += m_atMethod.get();
    aText += ' ';
    aText += m_strRequestURI;
    aText += " HTTP/";
    if (m_nVersion == 10)
        aText += "1.0";
    else if (m_nVersion == 11)
        aText += "1.1";
    aText += "\r\n";
    FlattenHeaders(aText);
}

int CKwHttpRequestHead::ParseFirstLine_t(const CKwString& aLine)
{
    CKwString::size_type nFirst = aLine.find(' ');
    if (nFirst == CKwString::npos) {
        m_atMethod = CKwHttpAtom();
        KW_ERROR_TRACE_THIS("CKwHttpRequestHead::ParseFirstLine_t, unknow method. aLine=" << aLine);
        return 0;
    }
    CKwString strMethod = aLine.substr(0, nFirst);
    m_atMethod = strMethod.find_first_not_of(' ') == CKwString::npos
                     ? CKwHttpAtom()
                     : CKwHttpAtomList::Instance()->ResolveAtom(strMethod, 1);
    if (m_atMethod == CKwHttpAtomList::Post)
        m_bCheckContentLength = 1;

    CKwString::size_type nSecond = aLine.find(' ', nFirst + 1);
    m_strRequestURI = nSecond == CKwString::npos ? CKwString() : aLine.substr(nFirst + 1, nSecond - nFirst - 1);
    if (!m_atMethod.get() || m_strRequestURI.empty()) {
        KW_ERROR_TRACE_THIS("CKwHttpRequestHead::ParseFirstLine_t, unknow method. aLine=" << aLine);
        return 0;
    }
    if (KwHttpHasControlChar(m_strRequestURI)) {
        KW_ERROR_TRACE_THIS("CKwHttpRequestHead::ParseFirstLine_t, control byte in the URI. aLine=" << aLine);
        return 0;
    }
    CKwString strVersion = aLine.substr(nSecond + 1);
    if (::strcasecmp(strVersion.c_str(), "HTTP/1.1") == 0 && strVersion.size() == 8) {
        m_nVersion = 11;
        return 1;
    }
    if (::strcasecmp(strVersion.c_str(), "HTTP/1.0") == 0 && strVersion.size() == 8) {
        m_nVersion = 10;
        return 1;
    }
    KW_ERROR_TRACE_THIS("CKwHttpRequestHead::ParseFirstLine_t, unknow HTTP version. aLine=" << aLine);
    return 0;
}

// ---- CKwHttpResponseHead

CKwHttpResponseHead::CKwHttpResponseHead() : m_nVersion(0), m_nStatusCode(-1) {}

CKwHttpResponseHead::~CKwHttpResponseHead() {}

void CKwHttpResponseHead::Clear()
{
    m_nVersion = 0;
    m_nStatusCode = -1;
    m_strReason.clear();
    CKwHttpHeaderArray::Clear();
}

void CKwHttpResponseHead::Flatten(CKwString& aText) const
{
    aText.reserve(aText.size() + 256);
    aText += "HTTP/";
    if (m_nVersion == 10)
        aText += "1.0 ";
    else if (m_nVersion == 11)
        aText += "1.1 ";
    aText += std::to_string(m_nStatusCode);
    aText += ' ';
    aText += m_strReason;
    aText += "\r\n";
    FlattenHeaders(aText);
}

int CKwHttpResponseHead::ParseFirstLine_t(const CKwString& aLine)
{
    if (aLine.size() < 4 || ::strncasecmp(aLine.c_str(), "HTTP", 4) != 0) {
        KW_ERROR_TRACE_THIS("CKwHttpResponseHead::ParseFirstLine_t, no HTTP ahead. aLine=" << aLine);
        return 0;
    }
    size_t nCode = 5;
    if (aLine.size() > 4 && aLine[4] == '/') {
        CKwString strVersion = aLine.substr(5, 3);
        if (strVersion == "1.0") {
            m_nVersion = 10;
        } else if (strVersion == "1.1") {
            m_nVersion = 11;
        } else {
            KW_ERROR_TRACE_THIS(
                "CKwHttpResponseHead::ParseFirstLine_t, unknow HTTP version. aLine=" << aLine.substr(5));
            return 0;
        }
        nCode = 9;
    } else {
        m_nVersion = 10;
    }
    CKwString strRest = nCode < aLine.size() ? aLine.substr(nCode) : CKwString();
    int nStatus = ::atoi(strRest.c_str());
    if (nStatus < 100 || nStatus > 999) {
        KW_ERROR_TRACE_THIS("CKwHttpResponseHead::ParseFirstLine_t, bad status code. aLine=" << aLine);
        return 0;
    }
    m_nStatusCode = nStatus;
    CKwString::size_type nSpace = strRest.find(' ');
    m_strReason = nSpace == CKwString::npos ? CKwString("OK") : strRest.substr(nSpace + 1);
    return 1;
}

int CKwHttpResponseHead::IsBodiless() const
{
    return m_nStatusCode == 204 || m_nStatusCode == 205 || m_nStatusCode == 304;
}

int CKwHttpResponseHead::GetContentLength() const
{
    if (IsBodiless())
        return 0;
    return CKwHttpHeaderArray::GetContentLength();
}
