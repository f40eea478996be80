#include "http/KwHttpChunkedDecoder.h"

#include "KwDebug.h"
#include "KwLog.h"

namespace {

// The most trailer bytes one body may carry.
constexpr size_t kMaxTrailerBytes = 65536;

// The size of a size line as "%x" reads it, but within 32 bits: blanks, an optional "0x", hexadecimal digits,
// anything after them ignored. A line of blanks is size 0. False when no digit can be read or the value overflows.
bool KwParseChunkSize(const CKwString& aLine, DWORD& aSize)
{
    size_t i = 0;
    while (i < aLine.size() && (aLine[i] == ' ' || aLine[i] == '\t'))
        ++i;
    aSize = 0;
    if (i == aLine.size())
        return true;
    if (i + 1 < aLine.size() && aLine[i] == '0' && (aLine[i + 1] == 'x' || aLine[i + 1] == 'X'))
        i += 2;
    unsigned long long ullValue = 0;
    size_t nDigits = 0;
    for (; i < aLine.size(); ++i, ++nDigits) {
        char c = aLine[i];
        unsigned nDigit;
        if (c >= '0' && c <= '9')
            nDigit = (unsigned)(c - '0');
        else if (c >= 'a' && c <= 'f')
            nDigit = (unsigned)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            nDigit = (unsigned)(c - 'A' + 10);
        else
            break;
        ullValue = ullValue * 16 + nDigit;
        if (ullValue > 0xFFFFFFFFull)
            return false;
    }
    if (nDigits == 0)
        return false;
    aSize = (DWORD)ullValue;
    return true;
}

} // namespace

CKwHttpChunkedDecoder::CKwHttpChunkedDecoder(DWORD aMaxBody)
    : m_nState(STATE_SIZE), m_dwChunkSize(0), m_bCrSeen(0), m_nPendingPos(0), m_dwMaxBody(aMaxBody), m_nTrailerBytes(0),
      m_nLastLineBytes(0)
{
    m_strLine.reserve(2024);
    m_strPending.reserve(16200);
}

CKwHttpChunkedDecoder::~CKwHttpChunkedDecoder() {}

bool CKwHttpChunkedDecoder::TakeLine(CKwString& aLine)
{
    CKwString::size_type nLf = m_strPending.find('\n', m_nPendingPos);
    if (nLf == CKwString::npos)
        return false;
    CKwString::size_type nEnd = nLf;
    if (nEnd > m_nPendingPos && m_strPending[nEnd - 1] == '\r')
        --nEnd;
    CKwString::size_type nBegin = m_strPending.find_first_not_of(' ', m_nPendingPos);
    if (nBegin == CKwString::npos || nBegin > nEnd)
        nBegin = nEnd;
    aLine.assign(m_strPending, nBegin, nEnd - nBegin);
    // Measured as the bytes before the line feed, as a line still waiting for it is.
    m_nLastLineBytes = nLf - m_nPendingPos;
    m_nPendingPos = nLf + 1;
    return true;
}

int CKwHttpChunkedDecoder::HandleChunkedContent(const char* aBuf, DWORD aLen, CKwString& aContent, DWORD& aConsumed)
{
    aConsumed = 0;
    KW_ASSERTE_RETURN(aBuf, 0);
    if (m_nState == STATE_DONE)
        return 1;
    m_strPending.append(aBuf, aLen);

    int rv = 1;
    bool bMore = true;
    while (bMore && rv && m_nPendingPos < m_strPending.size()) {
        switch (m_nState) {
        case STATE_SIZE:
        case STATE_TRAILER: {
            if (!TakeLine(m_strLine)) {
                if (m_strPending.size() - m_nPendingPos > s_dwMaxLine) {
                    KW_ERROR_TRACE_THIS("CKwHttpChunkedDecoder::HandleChunkedContent, line too long! len="
                                        << (unsigned long)(m_strPending.size() - m_nPendingPos));
                    rv = 0;
                }
                bMore = false;
                break;
            }
            if (m_nLastLineBytes > s_dwMaxLine) {
                KW_ERROR_TRACE_THIS("CKwHttpChunkedDecoder::HandleChunkedContent, line too long! len="
                                    << (unsigned long)m_nLastLineBytes);
                rv = 0;
                break;
            }
            if (m_nState == STATE_TRAILER) {
                if (m_strLine.empty()) {
                    m_nState = STATE_DONE;
                } else {
                    // A malformed trailer is passed over (not kept): the body before it is whole, and no
                    // reader of this client looks at trailers.
                    (void)m_Trailers.ParseHeaderLine(m_strLine);
                    m_nTrailerBytes += m_strLine.size();
                    if (m_nTrailerBytes > kMaxTrailerBytes) {
                        KW_ERROR_TRACE_THIS("CKwHttpChunkedDecoder::HandleChunkedContent, trailers too long!");
                        rv = 0;
                    }
                }
                m_strLine.clear();
                break;
            }
            CKwString::size_type nSemicolon = m_strLine.find(';');
            if (nSemicolon != CKwString::npos)
                m_strLine.erase(nSemicolon);
            DWORD dwSize = 0;
            if (!KwParseChunkSize(m_strLine, dwSize)) {
                KW_ERROR_TRACE("CKwHttpChunkedDecoder::HandleChunkedContent, sscanf() failed! str=" << m_strLine);
                rv = 0;
                break;
            }
            if ((unsigned long long)dwSize + aContent.size() > m_dwMaxBody) {
                KW_ERROR_TRACE_THIS("CKwHttpChunkedDecoder::HandleChunkedContent, body too long! size="
                                    << dwSize << " have=" << (unsigned long)aContent.size() << " max=" << m_dwMaxBody);
                rv = 0;
                break;
            }
            m_dwChunkSize = dwSize;
            m_nState = dwSize != 0 ? STATE_DATA : STATE_TRAILER;
            m_strLine.clear();
            m_bCrSeen = 0;
            break;
        }
        case STATE_DATA: {
            if (m_dwChunkSize != 0) {
                if (m_strPending.size() - m_nPendingPos < m_dwChunkSize) {
                    bMore = false;
                    break;
                }
                aContent.append(m_strPending, m_nPendingPos, m_dwChunkSize);
                m_nPendingPos += m_dwChunkSize;
                m_dwChunkSize = 0;
                break;
            }
            char c = m_strPending[m_nPendingPos];
            if (!m_bCrSeen) {
                if (c != '\r') {
                    KW_ERROR_TRACE("CKwHttpChunkedDecoder::HandleChunkedContent,*aBuf != '\r', aBuf="
                                   << m_strPending.substr(m_nPendingPos));
                    rv = 0;
                    break;
                }
                m_bCrSeen = 1;
                ++m_nPendingPos;
                break;
            }
            if (c != '\n') {
                KW_ERROR_TRACE("CKwHttpChunkedDecoder::HandleChunkedContent,*aBuf != '\n', aBuf="
                               << m_strPending.substr(m_nPendingPos));
                rv = 0;
                break;
            }
            ++m_nPendingPos;
            m_bCrSeen = 0;
            m_nState = STATE_SIZE;
            break;
        }
        default:
            bMore = false;
            break;
        }
    }
    if (!rv)
        return 0;

    if (m_nState == STATE_DONE) {
        // The bytes after the body were all in this call's input; they stay with the caller.
        size_t nLeft = m_strPending.size() - m_nPendingPos;
        aConsumed = nLeft < aLen ? (DWORD)(aLen - nLeft) : 0;
        m_strPending.clear();
        m_nPendingPos = 0;
    } else {
        aConsumed = aLen;
        m_strPending.erase(0, m_nPendingPos);
        m_nPendingPos = 0;
    }
    return 1;
}
