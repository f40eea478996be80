/*
 * Packs path points into two byte streams and back. One stream holds pairs of run length and mark;
 * the other holds coordinates of varying size. A mark has the point type in its low four bits and
 * the coding of x and y in bits 4-5 and 6-7. The reader first gets the coordinate size from the
 * runs, then decodes, so the size rules in both functions must agree with the encoder.
 */
#include "records/QDXPathCodec.h"

namespace {
bool InByte(int aValue)
{
    return aValue >= -128 && aValue <= 127;
}

// Low byte first, as the decoder puts it together.
void PutWord(std::vector<BYTE>& aOut, int aValue)
{
    aOut.push_back(BYTE(aValue));
    aOut.push_back(BYTE(aValue >> 8));
}
} // namespace

void QDXEncodePathPoints(const QDXPoint* aPoints, const BYTE* aTypes, int aCount, QDXPathCode* aOut)
{
    aOut->m_runs.clear();
    aOut->m_coordinates.clear();
    aOut->m_coordinates.reserve(size_t(aCount) * 2);
    std::vector<BYTE> marked(size_t(aCount > 0 ? aCount : 0));
    int16_t px = 0;
    int16_t py = 0;
    for (int k = 0; k < aCount; ++k) {
        int16_t x = int16_t(aPoints[k].x);
        int16_t y = int16_t(aPoints[k].y);
        BYTE type = BYTE(aTypes[k] & 0x0F);
        // The first point has no predecessor, so it is stored as two full words and its coding
        // bits stay 0.
        if (k == 0) {
            PutWord(aOut->m_coordinates, x);
            PutWord(aOut->m_coordinates, y);
        } else {
            // The difference wraps at 16 bits: going from 32767 to -32768 gives 1, and the decoder
            // wraps the same way.
            int dx = int16_t(uint16_t(x) - uint16_t(px));
            int dy = int16_t(uint16_t(y) - uint16_t(py));
            // Steps from -8 to 7 on both axes share one byte. For dx 3 and dy -2 that is 11 * 16 +
            // 6 = 182.
            if (dx + 8 >= 0 && dx + 8 <= 15 && dy + 8 >= 0 && dy + 8 <= 15) {
                aOut->m_coordinates.push_back(BYTE((dx + 8) * 16 + (dy + 8)));
                type |= 0xF0;
            } else {
                // A small absolute value is tried before a small step, and a full word is the last
                // choice. With the previous x at 950, x = 1000 is stored as the step 50. The x
                // bits never become 3 here, which leaves that value free to mark the shared byte.
                if (InByte(x)) {
                    aOut->m_coordinates.push_back(BYTE(x));
                    type |= 0x10;
                } else if (InByte(dx)) {
                    aOut->m_coordinates.push_back(BYTE(dx));
                    type |= 0x20;
                } else {
                    PutWord(aOut->m_coordinates, x);
                }
                if (InByte(y)) {
                    aOut->m_coordinates.push_back(BYTE(y));
                    type |= 0x40;
                } else if (InByte(dy)) {
                    aOut->m_coordinates.push_back(BYTE(dy));
                    type |= 0x80;
                } else {
                    PutWord(aOut->m_coordinates, y);
                }
            }
        }
        marked[size_t(k)] = type;
        px = x;
        py = y;
    }
    for (size_t i = 0; i < marked.size();) {
        size_t run = 1;
        // The run length has to fit a byte, so 300 equal marks become runs of 255 and 45.
        while (i + run < marked.size() && marked[i + run] == marked[i] && run < 255)
            ++run;
        aOut->m_runs.push_back(BYTE(run));
        aOut->m_runs.push_back(marked[i]);
        i += run;
    }
}

bool QDXDecodePathPoints(const BYTE* aRuns, DWORD aRunLength, const BYTE* aCoordinates, DWORD aCoordinateLength,
                         int aCount, QDXPoint* aPoints, BYTE* aTypes, DWORD* aCoordinatesUsed)
{
    int n = 0;
    for (DWORD i = 0; i + 1 < aRunLength; i += 2) {
        int run = aRuns[i];
        // Tested before the types are filled, so a run can never write past aCount entries.
        if (run > aCount - n)
            return false;
        // The output array temporarily holds whole marks; the loop below uses their coding bits
        // and then strips them.
        for (int j = 0; j < run; ++j)
            aTypes[n++] = aRuns[i + 1];
    }
    if (n != aCount || (aRunLength & 1) != 0)
        return false;
    DWORD at = 0;
    int px = 0;
    int py = 0;
    for (int k = 0; k < aCount; ++k) {
        int xe = (aTypes[k] >> 4) & 3;
        int ye = (aTypes[k] >> 6) & 3;
        // Bytes this point takes: 1 for a shared byte, otherwise 2 per full word and 1 per short
        // value. A full x with a short y needs 3.
        DWORD need = xe == 3 ? 1 : ((xe == 0 ? 2 : 1) + (ye == 0 ? 2 : (ye == 3 ? 0 : 1)));
        if (aCoordinateLength - at < need || at > aCoordinateLength)
            return false;
        const BYTE* p = aCoordinates + at;
        at += need;
        int x;
        int y;
        if (xe == 3) {
            // Undoes the shared byte: 182 is 0xB6, giving 11 - 8 = 3 and 6 - 8 = -2.
            x = px + (p[0] >> 4) - 8;
            y = py + (p[0] & 0x0F) - 8;
        } else {
            int used;
            if (xe == 0) {
                x = int16_t(p[0] | (p[1] << 8));
                used = 2;
            } else {
                x = xe == 1 ? int8_t(p[0]) : px + int8_t(p[0]);
                used = 1;
            }
            const BYTE* q = p + used;
            if (ye == 0)
                y = int16_t(q[0] | (q[1] << 8));
            else if (ye == 1)
                y = int8_t(q[0]);
            else if (ye == 2)
                y = py + int8_t(q[0]);
            else
                y = 0;
        }
        // Cut to 16 bits before serving as the base for the next step, matching the encoder's
        // wrapped differences.
        px = int16_t(x);
        py = int16_t(y);
        aPoints[k].x = px;
        aPoints[k].y = py;
        aTypes[k] &= 0x0F;
    }
    if (aCoordinatesUsed != nullptr)
        *aCoordinatesUsed = at;
    return true;
}

// Adds up the coordinate bytes from the marks alone, so a caller can size its buffer before
// decoding. Runs of one point with mark 0x01 and four with 0xF1 give 4 + 4 = 8.
int64_t QDXPathCoordinateLength(const BYTE* aRuns, DWORD aRunLength, int aCount)
{
    if ((aRunLength & 1) != 0)
        return -1;
    int64_t total = 0;
    int n = 0;
    for (DWORD i = 0; i < aRunLength; i += 2) {
        int run = aRuns[i];
        if (run > aCount - n)
            return -1;
        int xe = (aRuns[i + 1] >> 4) & 3;
        int ye = (aRuns[i + 1] >> 6) & 3;
        int need = xe == 3 ? 1 : ((xe == 0 ? 2 : 1) + (ye == 0 ? 2 : (ye == 3 ? 0 : 1)));
        total += int64_t(run) * need;
        n += run;
    }
    // Too few points is an error just like too many; an empty run list with a count of 0 gives 0.
    return n == aCount ? total : -1;
}
