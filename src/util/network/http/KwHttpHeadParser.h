#pragma once
// The head parser: turns received chains into a head (line by line, split at any byte) and a body
// (length-delimited or chunked). Compiled for the response head (client channel) and the request head (server
// channel); the two differ only in how a message without Content-Length ends:
//   - a response takes the bytes that arrived with the end of its head as its body and waits for nothing more;
//   - a request has no body.
// Responses to HEAD, 2xx responses to CONNECT and 204/205/304 responses have no body whatever their head says,
// so bytes behind them (a tunnel's first bytes) stay in the chain for the caller.
//
// Bounds: a head line above s_dwMaxHeadLine bytes or a head above s_dwMaxHeadBytes, and a body above the maximum
// given at construction, fail with 10001 (logged). Bytes behind a complete message stay in the chain.
//
// Thread: the channel's.
#include <strings.h>

#include <cstring>
#include <new>
#include <type_traits>

#include "KwError.h"
#include "http/KwHttpChunkedDecoder.h"
#include "http/KwHttpHead.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwUtilTemplates.h"

// Told when a message has been received whole.
class IKwHttpParserOwner
{
public:
    virtual void OnParseComplete() = 0;

protected:
    virtual ~IKwHttpParserOwner() {}
};

template <class HeadType>
class CKwHttpParserT
{
public:
    // What the request of a response was, where that decides about the body.
    enum
    {
        REQUEST_OTHER = 0,
        REQUEST_HEAD = 1,
        REQUEST_CONNECT = 2
    };

    static const DWORD s_dwMaxHeadLine = 16384;
    static const DWORD s_dwMaxHeadBytes = 65536;

    CKwHttpParserT(HeadType* aHead, IKwHttpParserOwner* aOwner, DWORD aMaxBody)
        : m_pHead(aHead), m_bBodyStarted(0), m_bFinished(0), m_dwContentLength(0), m_dwContentRead(0), m_bNoBody(0),
          m_bPassPartialContent(0), m_pOwner(aOwner), m_dwMaxBody(aMaxBody), m_dwHeadBytes(0), m_bTakeUndeclared(0),
          m_nRequestKind(REQUEST_OTHER)
    {}

    // Consumes head lines from aData until the head is complete; bytes after it stay in aData. 0, or 10001 for a
    // malformed or oversized line.
    [[nodiscard]] int ParseHead(CKwMessageBlock& aData)
    {
        for (CKwMessageBlock* pMb = &aData; pMb && !m_pHead->HaveAllHeaders(); pMb = pMb->GetNext()) {
            while (pMb->GetTopLevelLength() > 0 && !m_pHead->HaveAllHeaders()) {
                const char* pBytes = pMb->GetTopLevelReadPtr();
                DWORD dwLen = pMb->GetTopLevelLength();
                const char* pLf = static_cast<const char*>(::memchr(pBytes, '\n', dwLen));
                DWORD dwTake = pLf ? (DWORD)(pLf - pBytes + 1) : dwLen;
                m_dwHeadBytes += dwTake;
                if (m_strLine.size() + dwTake > s_dwMaxHeadLine || m_dwHeadBytes > s_dwMaxHeadBytes) {
                    KW_ERROR_TRACE_THIS("CKwHttpParserT::ParseHead, head too long! line="
                                        << (unsigned long)(m_strLine.size() + dwTake) << " head=" << m_dwHeadBytes);
                    return KW_ERROR_FAILURE;
                }
                m_strLine.append(pBytes, dwTake);
                pMb->AdvanceTopLevelReadPtr(dwTake);
                if (!pLf)
                    break;
                // The carriage return may have come at the end of the previous data: the held line has it.
                size_t nSize = m_strLine.size();
                if (nSize < 2 || m_strLine[nSize - 2] != '\r') {
                    KW_ERROR_TRACE_THIS("CKwHttpParserT::ParseHead, not \"\\r\\n\"!");
                    return KW_ERROR_FAILURE;
                }
                if (!m_pHead->ParseLine(m_strLine))
                    return KW_ERROR_FAILURE;
                m_strLine.clear();
            }
        }
        return KW_OK;
    }

    // Takes the body from aData once the head is complete. 0 complete (the owner was told), 10013 more data
    // needed, 10001 bad chunked data or an oversized body, 10007 no memory.
    int HandleContent(CKwMessageBlock& aData)
    {
        if (!m_bBodyStarted) {
            int rv = StartBody();
            if (KW_FAILED(rv))
                return rv;
        }
        for (CKwMessageBlock* pMb = &aData; pMb; pMb = pMb->GetNext()) {
            DWORD dwLen = pMb->GetTopLevelLength();
            if (dwLen == 0)
                continue;
            const char* pBytes = pMb->GetTopLevelReadPtr();
            if (m_pDecoder) {
                DWORD dwUsed = 0;
                if (!m_pDecoder->HandleChunkedContent(pBytes, dwLen, m_strContent, dwUsed))
                    return KW_ERROR_FAILURE;
                pMb->AdvanceTopLevelReadPtr(dwUsed);
                if (m_pDecoder->GetState() == CKwHttpChunkedDecoder::STATE_DONE)
                    break;
                continue;
            }
            unsigned long long ullSum = (unsigned long long)m_dwContentRead + dwLen;
            if (ullSum <= m_dwContentLength) {
                m_strContent.append(pBytes, dwLen);
                pMb->AdvanceTopLevelReadPtr(dwLen);
                m_dwContentRead = (DWORD)ullSum;
                continue;
            }
            if (m_dwContentLength == 0 && m_bTakeUndeclared && dwLen > m_dwMaxBody) {
                KW_ERROR_TRACE_THIS("CKwHttpParserT::HandleContent, body too long! length=" << dwLen
                                                                                            << " max=" << m_dwMaxBody);
                return KW_ERROR_FAILURE;
            }
            if (m_dwContentLength != 0 || m_bTakeUndeclared) {
                KW_WARNING_TRACE_THIS("CKwHttpParserT::HandleContent, m_dwContentRead="
                                      << ullSum << " > m_dwContentLength=" << m_dwContentLength);
                DWORD dwTake = m_dwContentLength != 0 ? m_dwContentLength - m_dwContentRead : dwLen;
                if (m_dwContentLength == 0)
                    m_dwContentLength = dwLen;
                m_strContent.append(pBytes, dwTake);
                pMb->AdvanceTopLevelReadPtr(dwTake);
                m_dwContentRead = m_dwContentLength;
            }
            break;
        }
        BOOL bDone = m_pDecoder ? m_pDecoder->GetState() == CKwHttpChunkedDecoder::STATE_DONE
                                : m_dwContentRead == m_dwContentLength;
        if (!bDone)
            return m_bPassPartialContent ? KW_OK : KW_ERROR_PARTIAL_DATA;
        m_bFinished = 1;
        if (m_pOwner)
            m_pOwner->OnParseComplete();
        return KW_OK;
    }

    // Ready for the next message (the head itself is cleared by the channel).
    void Reset()
    {
        m_strLine.clear();
        m_strContent.clear();
        m_dwContentLength = 0;
        m_dwContentRead = 0;
        m_bBodyStarted = 0;
        m_bFinished = 0;
        m_dwHeadBytes = 0;
        m_bTakeUndeclared = 0;
        m_pDecoder = NULL;
    }

    int IsFinished() const { return m_bFinished; }
    CKwString& GetContent() { return m_strContent; }
    void SetNoBody(int aNoBody) { m_bNoBody = aNoBody; }
    int GetNoBody() const { return m_bNoBody; }
    void SetPassPartialContent(int aPass) { m_bPassPartialContent = aPass; }
    int GetPassPartialContent() const { return m_bPassPartialContent; }
    // Kept until set again: the channel sets it with every request it sends.
    void SetRequestKind(int aKind) { m_nRequestKind = aKind; }
    DWORD GetContentLength() const { return m_dwContentLength; }
    const CKwHttpChunkedDecoder* GetDecoder() const { return m_pDecoder.Get(); }

private:
    int StartBody()
    {
        m_bBodyStarted = 1;
        m_dwContentLength = 0;
        m_bTakeUndeclared = 0;
        if (m_bNoBody || HasNoBody())
            return KW_OK;
        CKwString strEncoding;
        if (m_pHead->GetHeader(CKwHttpAtomList::Transfer_Encoding, strEncoding) &&
            ::strcasecmp(strEncoding.c_str(), "chunked") == 0) {
            CKwHttpChunkedDecoder* pDecoder = new (std::nothrow) CKwHttpChunkedDecoder(m_dwMaxBody);
            if (!pDecoder)
                return KW_ERROR_OUT_OF_MEMORY;
            m_pDecoder = pDecoder;
            m_dwContentLength = 0xFFFFFFFFu;
            return KW_OK;
        }
        int nLength = m_pHead->GetContentLength();
        if (nLength < 0) {
            m_bTakeUndeclared = std::is_base_of<CKwHttpResponseHead, HeadType>::value ? 1 : 0;
            return KW_OK;
        }
        if ((DWORD)nLength > m_dwMaxBody) {
            KW_ERROR_TRACE_THIS("CKwHttpParserT::HandleContent, body too long! length=" << nLength
                                                                                        << " max=" << m_dwMaxBody);
            return KW_ERROR_FAILURE;
        }
        m_dwContentLength = (DWORD)nLength;
        return KW_OK;
    }

    int HasNoBody() const
    {
        if constexpr (std::is_base_of<CKwHttpResponseHead, HeadType>::value) {
            int nStatus = m_pHead->GetStatusCode();
            if (m_pHead->IsBodiless() || m_nRequestKind == REQUEST_HEAD)
                return 1;
            if (m_nRequestKind == REQUEST_CONNECT && nStatus >= 200 && nStatus < 300)
                return 1;
        }
        return 0;
    }

    HeadType* m_pHead;
    CKwString m_strLine;
    CKwAutoPtr<CKwHttpChunkedDecoder> m_pDecoder;
    int m_bBodyStarted;
    int m_bFinished;
    CKwString m_strContent;
    DWORD m_dwContentLength;
    DWORD m_dwContentRead;
    int m_bNoBody;
    int m_bPassPartialContent;
    IKwHttpParserOwner* m_pOwner;
    DWORD m_dwMaxBody;
    DWORD m_dwHeadBytes;
    int m_bTakeUndeclared;
    int m_nRequestKind;
};
