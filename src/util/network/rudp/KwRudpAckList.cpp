/*
 * Collects received packet numbers as merged ranges and writes them, lowest first, into an
 * outgoing datagram as far as a bit budget allows.
 */
#include "rudp/KwRudpAckList.h"

void CKwRudpAckList::Insert(WORD aNumber)
{
    // First range whose max is not below aNumber - 1.
    size_t i = 0;
    const size_t n = m_Ranges.size();
    size_t lo = 0, hi = n;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if ((unsigned)m_Ranges[mid].m_wMax + 1 < (unsigned)aNumber)
            lo = mid + 1;
        else
            hi = mid;
    }
    i = lo;
    if (i < n) {
        KwRudpRange& r = m_Ranges[i];
        if (aNumber >= r.m_wMin && aNumber <= r.m_wMax)
            return;
        if ((unsigned)r.m_wMax + 1 == aNumber) {
            r.m_wMax = aNumber;
            // The number may have closed the gap to the next range: with [3,5] and [7,9],
            // inserting 6 gives [3,6], which touches 7, so both become [3,9].
            if (i + 1 < n && (unsigned)r.m_wMax + 1 == m_Ranges[i + 1].m_wMin) {
                r.m_wMax = m_Ranges[i + 1].m_wMax;
                m_Ranges.erase(m_Ranges.begin() + (long)(i + 1));
            }
            return;
        }
        // No look at the range before is needed: the search has ruled out that it touches aNumber.
        if ((unsigned)aNumber + 1 == r.m_wMin) {
            r.m_wMin = aNumber;
            return;
        }
    }
    m_Ranges.insert(m_Ranges.begin() + (long)i, KwRudpRange{aNumber, aNumber});
}

int CKwRudpAckList::Write(CKwBitStream& aStream, int aBudgetBits, bool aClear)
{
    CKwBitStream scratch;
    int nBound = 50;
    size_t nWritten = 0;
    for (const KwRudpRange& r : m_Ranges) {
        // Tested before an entry is added, so the starting 50 already covers the 33 bits of a full
        // range. With a budget of 66, one single number raises the bound to 67 and the loop ends.
        if (nBound > aBudgetBits)
            break;
        const bool bSingle = r.m_wMin == r.m_wMax;
        if (bSingle)
            scratch.PutOneBit();
        else
            scratch.PutZeroBit();
        scratch.PutU16(r.m_wMin);
        nBound += 17;
        if (!bSingle) {
            scratch.PutU16(r.m_wMax);
            nBound += 16;
        }
        ++nWritten;
    }
    const int nBefore = aStream.GetBitLength();
    // The count precedes the ranges but is known only after the loop, hence the scratch stream.
    aStream.PutCompressedU16((WORD)nWritten);
    aStream.PutFromStream(scratch, scratch.GetBitLength());
    if (aClear)
        m_Ranges.erase(m_Ranges.begin(), m_Ranges.begin() + (long)nWritten);
    return aStream.GetBitLength() - nBefore;
}
