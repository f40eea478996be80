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
    void PutBits(int aCount, uint32_t aValue);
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
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nPos = 0;
    uint32_t m_nAcc = 0;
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
extern const uint8_t kH263Zigzag[64];

void H263_WritePictureHeader(CH263BitWriter& aWriter, const H263PictureParams& aParams);
// COD (inter pictures), MCBPC and CBPY; aCbp has bit 5 for luma block 0 down to bit 0 for Cr.
void H263_WriteMacroblockHeader(CH263BitWriter& aWriter, int aPictureType, int aMode, bool aNotCoded, int aCbp);
// One MVD component: the difference in half-pel units, folded into -32..31.
void H263_WriteMvdComponent(CH263BitWriter& aWriter, int aDiff);
// One block from levels in raster order. An intra block writes aLevels[0] as INTRADC (1..254) and then positions
// 1..63; an inter block writes positions 0..63.
void H263_WriteBlock(CH263BitWriter& aWriter, const int16_t* aLevels, bool aIntra);
// The TCOEF code of (last, run, |level|): false when the event must be escaped.
bool H263_FindTcoef(int aLast, int aRun, int aLevel, uint32_t* aCode, int* aBits);
