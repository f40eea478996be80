#pragma once
// The HTTP message model: the header array shared by requests and responses, and the request and response heads
// with their first lines. A head is filled either by Set calls (the side that sends it) or line by line by the
// head parser (KwHttpHeadParser.h, the side that receives it), and flattened to text for sending.
//
// Merge rules of SetHeader: the singular headers (Accept-Charset, Content-Type, Content-Length, User-Agent,
// Referer, Host, Authorization, Proxy-Authorization, If-Modified-Since, If-Unmodified-Since, From, Location,
// Max-Forwards) keep the last value; Set-Cookie, WWW-Authenticate and Proxy-Authenticate join their values with a
// line feed; every other header joins them with ", ". One entry per name, in the order the names were first set.
//
// Thread: a head belongs to one channel and is used on its thread only.
#include <utility>
#include <vector>

#include "http/KwHttpAtomList.h"
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_NETWORK_EXPORT CKwHttpHeaderArray
{
public:
    CKwHttpHeaderArray();
    virtual ~CKwHttpHeaderArray();
    // Removes every entry and forgets the first line and the end of the head; the length check stays.
    virtual void Clear();
    // The first line, without its line break: 1 accepted, 0 refused. The base has no first line.
    [[nodiscard]] virtual int ParseFirstLine_t(const CKwString& aLine);

    // Always 1. The value loses its spaces (0x20) at both ends; an empty value removes the header.
    int SetHeader(const CKwHttpAtom& aAtom, const CKwString& aValue);
    // 1 with the value when the header is there, 0 (aValue untouched) when not.
    int GetHeader(const CKwHttpAtom& aAtom, CKwString& aValue) const;
    // Appends "Name: value\r\n" for every entry (no blank line).
    void FlattenHeaders(CKwString& aText) const;
    // One line with its "\r\n": the first line, a header line, or the blank line that ends the head. 1, or 0 for
    // a malformed line (logged). At the blank line a Content-Length that is not a decimal number of at most 31
    // bits is refused, and so, when the length check is on, is one above the maximum.
    [[nodiscard]] int ParseLine(const CKwString& aLine);
    // A header line without its line break; lines that name nothing (no separator, a leading blank) are passed
    // over. Always 1; the name and value taken are copied out when asked for.
    [[nodiscard]] int ParseHeaderLine(const CKwString& aLine, CKwHttpAtom* aAtom = NULL, CKwString* aValue = NULL);
    // Content-Length as a number, -1 when absent.
    int GetContentLength() const;

    int HaveAllHeaders() const { return m_bHaveAllHeaders; }
    int HaveFirstLine() const { return m_bHaveFirstLine; }
    void SetCheckContentLength(int aCheck) { m_bCheckContentLength = aCheck; }
    DWORD GetMaxContentLength() const { return m_dwMaxContentLength; }
    void SetMaxContentLength(DWORD aMax) { m_dwMaxContentLength = aMax; }
    size_t GetHeaderCount() const { return m_Entries.size(); }

    static const DWORD s_dwDefaultMaxContentLength = 0x200000;

protected:
    int SetHeader_i(const CKwHttpAtom& aAtom, const char* aValue, size_t aLength);
    [[nodiscard]] int ParseHeaderLine_i(const char* aLine, size_t aLength, CKwHttpAtom* aAtom, CKwString* aValue);

    int m_bHaveAllHeaders;
    int m_bHaveFirstLine;
    int m_bCheckContentLength;
    DWORD m_dwMaxContentLength;
    std::vector<std::pair<CKwHttpAtom, CKwString>> m_Entries;
};

class KW_NETWORK_EXPORT CKwHttpRequestHead : public CKwHttpHeaderArray
{
public:
    CKwHttpRequestHead();
    ~CKwHttpRequestHead() override;
    void Clear() override;
    // "METHOD URI HTTP/1.x": any token is a method; the URI may not be empty or hold control bytes.
    [[nodiscard]] int ParseFirstLine_t(const CKwString& aLine) override;

    // Only the ten method atoms: 1 stored, 0 refused (nothing changes).
    int SetMethod(const CKwHttpAtom& aMethod);
    CKwHttpAtom GetMethod() const { return m_atMethod; }
    void SetVersion(int aVersion) { m_nVersion = aVersion; }
    int GetVersion() const { return m_nVersion; }
    void SetRequestURI(const CKwString& aUri) { m_strRequestURI = aUri; }
    const CKwString& GetRequestURI() const { return m_strRequestURI; }
    // The request line and the headers (no blank line); a method must be set.
    void Flatten(CKwString& aText) const;

private:
    CKwHttpAtom m_atMethod;
    int m_nVersion;
    CKwString m_strRequestURI;
};

class KW_NETWORK_EXPORT CKwHttpResponseHead : public CKwHttpHeaderArray
{
public:
    CKwHttpResponseHead();
    ~CKwHttpResponseHead() override;
    void Clear() override;
    // "HTTP/1.x code reason" or "HTTP code reason"; the code must lie in 100..999.
    [[nodiscard]] int ParseFirstLine_t(const CKwString& aLine) override;

    // The status line and the headers (no blank line).
    void Flatten(CKwString& aText) const;
    // 0 for 204, 205 and 304, which never carry a body; otherwise the header's.
    int GetContentLength() const;
    // Whether the status carries no body at all (204, 205, 304).
    int IsBodiless() const;
    CKwString GetReason() const { return m_strReason; }
    int GetStatusCode() const { return m_nStatusCode; }
    int GetVersion() const { return m_nVersion; }
    void SetStatus(int aCode, const CKwString& aReason)
    {
        m_nStatusCode = aCode;
        m_strReason = aReason;
    }
    void SetVersion(int aVersion) { m_nVersion = aVersion; }

private:
    int m_nVersion;
    int m_nStatusCode;
    CKwString m_strReason;
};
