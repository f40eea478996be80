/*
 * Buffers arriving pieces in one block chain and cuts length-prefixed frames off its front. Feed
 * appends a duplicate of the arrival, then loops: it peeks at the length, waits for the whole
 * frame, drops the prefix and passes the payload to the callback. The chain, the byte count needed
 * and the payload length carry a partial frame over to the next Feed. Reset raises a generation
 * counter, which tells a running Feed that its callback reset the reader.
 */
#include "unitconn/KwCnFrameReader.h"

#include "unitconn/KwCnPduReader.h"
#include "KwError.h"

CKwCnFrameReader::CKwCnFrameReader(FrameFn aOnFrame)
    : m_OnFrame(std::move(aOnFrame)), m_pChain(NULL), m_ullNeeded(4), m_dwPayloadLen(0),
      m_dwMaxPayload(KwCnMaxMessageLength()), m_dwGeneration(0)
{}

CKwCnFrameReader::~CKwCnFrameReader()
{
    Reset();
}

void CKwCnFrameReader::Reset()
{
    if (m_pChain)
        m_pChain->DestroyChained();
    m_pChain = NULL;
    m_ullNeeded = 4;
    m_dwPayloadLen = 0;
    ++m_dwGeneration;
}

CKwCnFrameReader::EResult CKwCnFrameReader::Feed(const CKwMessageBlock& aData)
{
    if (aData.GetChainedLength() > 0) {
        CKwMessageBlock* pDup = aData.DuplicateChained();
        if (!pDup)
            return READ_FAILED;
        if (m_pChain)
            m_pChain->Append(pDup);
        else
            m_pChain = pDup;
    }
    while (m_pChain) {
        DWORD dwHave = m_pChain->GetChainedLength();
        if (dwHave < m_ullNeeded)
            break;
        // Needed 4 with payload length 0 means that no length has been read yet. A length of 3
        // sets needed to 7, and the loop then waits for 7 bytes before it takes any.
        if (m_ullNeeded == 4 && m_dwPayloadLen == 0) {
            // The length is looked at, not taken, until the whole frame is there.
            BYTE abyLen[4];
            m_pChain->Peek(abyLen, 4);
            m_dwPayloadLen =
                (DWORD)abyLen[0] | ((DWORD)abyLen[1] << 8) | ((DWORD)abyLen[2] << 16) | ((DWORD)abyLen[3] << 24);
            if (m_dwPayloadLen > m_dwMaxPayload)
                return READ_TOO_LONG;
            // The sum is 64 bits wide because a length close to 2^32 plus 4 would wrap in a DWORD
            // and look like a tiny frame.
            m_ullNeeded = 4ull + m_dwPayloadLen;
            if (m_dwPayloadLen > 0)
                continue;
        }
        m_pChain->AdvanceChainedReadPtr(4);
        m_pChain = m_pChain->ReclaimGarbage();
        CKwMessageBlock* pPayload = NULL;
        if (m_dwPayloadLen > 0) {
            // With exactly the payload left, the whole chain is handed over. Otherwise Disjoint
            // cuts it: 10 bytes left and a payload of 3 give 3 to the callback and keep 7.
            if (m_pChain->GetChainedLength() == m_dwPayloadLen) {
                pPayload = m_pChain;
                m_pChain = NULL;
            } else {
                CKwMessageBlock* pTail = m_pChain->Disjoint(m_dwPayloadLen);
                if (!pTail)
                    return READ_FAILED;
                pPayload = m_pChain;
                m_pChain = pTail;
            }
        }
        // The state returns to "no length read" before the callback runs, and m_pChain holds just
        // the bytes behind this frame, so a Reset inside the callback cannot free the payload in
        // use.
        m_ullNeeded = 4;
        m_dwPayloadLen = 0;
        if (pPayload) {
            DWORD dwGeneration = m_dwGeneration;
            m_OnFrame(*pPayload);
            pPayload->DestroyChained();
            if (dwGeneration != m_dwGeneration)
                return READ_ABANDONED;
        }
        if (m_pChain)
            m_pChain = m_pChain->ReclaimGarbage();
    }
    return READ_DONE;
}
