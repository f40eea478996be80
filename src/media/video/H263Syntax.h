#pragma once
// The H.263 baseline bit writer and the syntax writers of the encoder: picture header, macroblock layer and block
// layer. One encoder uses one writer on one thread.
#include <cstdint>

// Appends bits most significant first into a caller's buffer. Bits that would pass the buffer's end are dropped
// and the writer reports the overflow, so a picture too large for the buffer can be refused.
class CH263BitWriter
{
public:
    // Writes from aBuffer + aStart on; the writer is at a byte boundary afterwards.
    void Reset(uint8_t* aBuffer, uint32_t aCapacity, uint32_t aStart);
    // The low aCount bits of aValue (aCount 0..32).
    void PutBits(int aCount, uint32_t aValue)
    {
        // Most codes end inside the byte being filled.
        if (aCount < m_nFree) {
            m_nAcc = (m_nAcc << aCount) | (aValue & ((1u << aCount) - 1));
            m_nFree -= aCount;
            return;
        }
        PutBitsToBytes(aCount, aValue);
    }
    // Zero bits up to the next byte boundary; returns how many were appended (0 when aligned).
    int Align();
    // Bits still free in the byte being filled (8 at a byte boundary).
    int FreeBits() const { return m_nFree; }
    // Bytes completed so far, as an offset from the buffer's start.
    uint32_t Position() const { return m_nPos; }
    // Bytes completed since the last ResetPictureBytes.
    uint32_t PictureBytes() const { return m_nPictureBytes; }
    void ResetPictureBytes() { m_nPictureBytes = 0; }
    bool Overflowed() const { return m_bOverflow; }
    uint8_t* Buffer() const { return m_pBuffer; }

private:
    void PutBitsToBytes(int aCount, uint32_t aValue);

    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nPos = 0;
    uint32_t m_nAcc = 0; // the 8 - m_nFree bits of the byte being filled
    int m_nFree = 8;
    uint32_t m_nPictureBytes = 0;
    bool m_bOverflow = false;
};

constexpr int H263_PICTURE_INTRA = 0;
constexpr int H263_PICTURE_INTER = 1;
constexpr int H263_MB_INTER = 0;
constexpr int H263_MB_INTRA = 3;

// The picture parameter record of the encoder.
struct H263PictureParams
{
    int nType = H263_PICTURE_INTRA;
    int nTemporalRef = 0;
    int nQp = 0;
    int nSourceFormat = 0;
    int nRowsPerGob = 1;
    int nSearchRange = 15;
    int nUnrestrictedMv = 0;
    int nArithmetic = 0;
    int nAdvancedPrediction = 0;
    int nPbFrames = 0;
    int nPei = 0;
};

// The standard zigzag scan: entry k is the raster position of the k-th coefficient.
inline constexpr uint8_t kH263Zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void H263_WritePictureHeader(CH263BitWriter& aWriter, const H263PictureParams& aParams);
// COD (inter pictures), MCBPC and CBPY; aCbp has bit 5 for luma block 0 down to bit 0 for Cr.
void H263_WriteMacroblockHeader(CH263BitWriter& aWriter, int aPictureType, int aMode, bool aNotCoded, int aCbp);
// One MVD component: the difference in half-pel units, folded into -32..31.
void H263_WriteMvdComponent(CH263BitWriter& aWriter, int aDiff);
// One block from levels in raster order. An intra block writes aLevels[0] as INTRADC (1..254) and then positions
// 1..63; an inter block writes positions 0..63.
void H263_WriteBlock(CH263BitWriter& aWriter, const int16_t* aLevels, bool aIntra);
// The same with the block's H263_NonZeroMask (H263Kernels.h) known.
void H263_WriteBlock(CH263BitWriter& aWriter, const int16_t* aLevels, bool aIntra, uint64_t aNonZero);
// The TCOEF code of (last, run, |level|): false when the event must be escaped.
bool H263_FindTcoef(int aLast, int aRun, int aLevel, uint32_t* aCode, int* aBits);
