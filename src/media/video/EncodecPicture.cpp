// The picture and macroblock loops of the encoder core with the RFC 2190 payload cutting.
#include "Encodec.h"

#include <algorithm>
#include <cstring>

#include "DrMemory.h"

namespace {

constexpr int kModeAHeaderBytes = 4;
constexpr int kModeBHeaderBytes = 8;

uint32_t SevenBits(int aValue)
{
    return static_cast<uint32_t>(aValue < 0 ? 128 + aValue : aValue) & 0x7F;
}

} // namespace

void H263_MacroblockAddress(int aRow, int aCol, int aRowsPerGob, int aWidth, int* aGobn, int* aMba)
{
    *aGobn = aRow / aRowsPerGob;
    *aMba = aCol + (aRow % aRowsPerGob) * (aWidth / 16);
}

void Encodec::OpenFirstPayload()
{
    PayloadState& p = m_payload;
    p.count = 1;
    p.start = m_writer.Position();
    p.pointers[0] = m_pBits + p.start;
    bool inter = m_params.nType == H263_PICTURE_INTER;
    // Mode A: F, P, SBIT, EBIT, SRC, I, U, S, A, R, DBQ, TRB, TR.
    m_writer.PutBits(2, 0);
    m_writer.PutBits(3, 0);
    m_writer.PutBits(3, 0);
    m_writer.PutBits(3, static_cast<uint32_t>(m_params.nSourceFormat));
    m_writer.PutBits(1, inter ? 1 : 0);
    m_writer.PutBits(3, 0);
    m_writer.PutBits(4, 0);
    m_writer.PutBits(2, 0);
    m_writer.PutBits(3, 0);
    m_writer.PutBits(8, 0);
    p.dataStart = m_writer.Position();
    H263_WritePictureHeader(m_writer, m_params);
}

void Encodec::CutIfDue(int aRow, int aCol)
{
    PayloadState& p = m_payload;
    if (m_writer.Position() - p.start < m_nCutBytes)
        return;
    if (p.count >= H263_MAX_PAYLOADS) {
        p.full = true; // the picture will be refused
        return;
    }
    int e = m_writer.FreeBits() == 8 ? 0 : m_writer.FreeBits();
    if (e > 0) {
        m_writer.PutBits(e, 0);
        m_pBits[p.start] = static_cast<uint8_t>((m_pBits[p.start] & 0xF8) | e);
    }
    p.sizes[p.count - 1] = static_cast<int32_t>(m_writer.Position() - p.start);
    p.start = m_writer.Position();
    p.pointers[p.count] = m_pBits + p.start;
    ++p.count;

    bool inter = m_params.nType == H263_PICTURE_INTER;
    int hmv = 0, vmv = 0;
    if (inter && m_grid.At(aRow, aCol).mode != H263_MB_INTRA)
        m_grid.Predictor(aRow, aCol, &hmv, &vmv);
    int gobn, mba;
    H263_MacroblockAddress(aRow, aCol, m_params.nRowsPerGob, m_nWidth, &gobn, &mba);
    // Mode B: F, P, SBIT, EBIT, SRC, QUANT, GOBN, MBA, R, I, U, S, A, HMV1, VMV1, HMV2, VMV2.
    m_writer.PutBits(1, 1);
    m_writer.PutBits(1, 0);
    m_writer.PutBits(3, static_cast<uint32_t>((8 - e) % 8));
    m_writer.PutBits(3, 0);
    m_writer.PutBits(3, static_cast<uint32_t>(m_params.nSourceFormat));
    m_writer.PutBits(5, static_cast<uint32_t>(m_params.nQp));
    m_writer.PutBits(5, static_cast<uint32_t>(gobn));
    m_writer.PutBits(9, static_cast<uint32_t>(mba));
    m_writer.PutBits(2, 0);
    m_writer.PutBits(1, inter ? 1 : 0);
    m_writer.PutBits(3, 0);
    m_writer.PutBits(7, SevenBits(hmv));
    m_writer.PutBits(7, SevenBits(vmv));
    m_writer.PutBits(14, 0);
    p.dataStart = m_writer.Position();
    if (e > 0)
        m_writer.PutBits(8 - e, 0);
    p.e = e;
    p.pending = true;
}

void Encodec::CompleteSharedByte()
{
    PayloadState& p = m_payload;
    if (!p.pending || m_writer.Position() <= p.dataStart)
        return;
    p.pending = false;
    if (p.e == 0)
        return;
    uint8_t lowMask = static_cast<uint8_t>((1u << p.e) - 1);
    uint8_t& earlier = m_pBits[p.start - 1];
    uint8_t& later = m_pBits[p.dataStart];
    uint8_t joined = static_cast<uint8_t>((earlier & ~lowMask) | (later & lowMask));
    earlier = joined;
    later = joined;
}

void Encodec::CloseLastPayload()
{
    PayloadState& p = m_payload;
    if (p.count > 0)
        p.sizes[p.count - 1] = static_cast<int32_t>(m_writer.Position() - p.start);
}

void Encodec::WriteBlocks(int aCbp, bool aIntra)
{
    for (int b = 0; b < 6; ++b)
        if (aIntra || (aCbp & (1 << (5 - b))))
            H263_WriteBlock(m_writer, m_levels[b], aIntra, m_pKernels->nonZeroMask(m_levels[b]));
}

int Encodec::CodeIntraMacroblock(int aX, int aY)
{
    const H263Kernels& k = *m_pKernels;
    int w = m_nWidth, cw = m_nChromaWidth;
    struct Plane
    {
        const uint8_t* src;
        uint8_t* dst;
        int pitch;
    } blocks[6] = {
        {Luma(m_pCur) + aY * w + aX, Luma(m_pNewRec) + aY * w + aX, w},
        {Luma(m_pCur) + aY * w + aX + 8, Luma(m_pNewRec) + aY * w + aX + 8, w},
        {Luma(m_pCur) + (aY + 8) * w + aX, Luma(m_pNewRec) + (aY + 8) * w + aX, w},
        {Luma(m_pCur) + (aY + 8) * w + aX + 8, Luma(m_pNewRec) + (aY + 8) * w + aX + 8, w},
        {Cb(m_pCur) + aY / 2 * cw + aX / 2, Cb(m_pNewRec) + aY / 2 * cw + aX / 2, cw},
        {Cr(m_pCur) + aY / 2 * cw + aX / 2, Cr(m_pNewRec) + aY / 2 * cw + aX / 2, cw},
    };
    for (int b = 0; b < 6; ++b)
        k.fetch8x8(blocks[b].src, blocks[b].pitch, m_coef[b]);
    for (int b = 0; b < 6; b += 2)
        k.fdct2(m_coef[b], m_coef[b + 1]);
    int cbp = 0;
    for (int b = 0; b < 6; ++b) {
        if (k.quantIntra(m_coef[b], m_levels[b], m_params.nQp))
            cbp |= 1 << (5 - b);
        k.dequantise(m_levels[b], m_coef[b], m_params.nQp, 1);
    }
    for (int b = 0; b < 6; b += 2)
        k.idct2(m_coef[b], m_coef[b + 1]);
    for (int b = 0; b < 6; ++b)
        k.store8x8(m_coef[b], blocks[b].dst, blocks[b].pitch);
    return cbp;
}

int Encodec::CodeInterMacroblock(int aX, int aY, int aU, int aV)
{
    const H263Kernels& k = *m_pKernels;
    int w = m_nWidth, cw = m_nChromaWidth;
    // The prediction goes straight into the reconstruction, and the coded residual is added to it there.
    uint8_t* luma = Luma(m_pNewRec) + aY * w + aX;
    uint8_t* cb = Cb(m_pNewRec) + aY / 2 * cw + aX / 2;
    uint8_t* cr = Cr(m_pNewRec) + aY / 2 * cw + aX / 2;
    H263_PredictLuma(Luma(m_pRef), m_pInterp, w, m_nHeight, aX, aY, aU, aV, luma, m_pKernels, w);
    // Both chroma planes take the same vector, at the same place.
    int cu = H263_ChromaVector(aU), cv = H263_ChromaVector(aV);
    ptrdiff_t chromaAt = H263_ChromaBlockOffset(w, aX, aY, cu, cv);
    k.predictChroma(Cb(m_pRef) + chromaAt, cw, (cu & 1) != 0, (cv & 1) != 0, cb, cw);
    k.predictChroma(Cr(m_pRef) + chromaAt, cw, (cu & 1) != 0, (cv & 1) != 0, cr, cw);
    struct Block
    {
        const uint8_t* cur;
        uint8_t* pred;
        int pitch;
    } blocks[6] = {
        {Luma(m_pCur) + aY * w + aX, luma, w},
        {Luma(m_pCur) + aY * w + aX + 8, luma + 8, w},
        {Luma(m_pCur) + (aY + 8) * w + aX, luma + 8 * w, w},
        {Luma(m_pCur) + (aY + 8) * w + aX + 8, luma + 8 * w + 8, w},
        {Cb(m_pCur) + aY / 2 * cw + aX / 2, cb, cw},
        {Cr(m_pCur) + aY / 2 * cw + aX / 2, cr, cw},
    };
    // A residual too small to leave a level needs no transform; the others are transformed in pairs.
    int coded[6], n = 0;
    for (int b = 0; b < 6; ++b)
        if (!H263_InterBlockIsZero(
                k.residual8x8(blocks[b].cur, blocks[b].pitch, blocks[b].pred, blocks[b].pitch, m_coef[b]),
                m_params.nQp))
            coded[n++] = b;
    // A pair's transform may show that a block has no level; it is not quantised.
    bool mayHaveLevels[6] = {};
    for (int i = 0; i + 1 < n; i += 2) {
        int may = k.fdct2Inter(m_coef[coded[i]], m_coef[coded[i + 1]], m_params.nQp);
        mayHaveLevels[coded[i]] = (may & 1) != 0;
        mayHaveLevels[coded[i + 1]] = (may & 2) != 0;
    }
    if (n % 2 == 1) {
        k.fdct(m_coef[coded[n - 1]]);
        mayHaveLevels[coded[n - 1]] = true;
    }
    // The blocks left with levels are reconstructed, their inverse transforms in pairs too.
    int cbp = 0, levelled = 0;
    for (int i = 0; i < n; ++i) {
        int b = coded[i];
        if (!mayHaveLevels[b] || !k.quantInter(m_coef[b], m_levels[b], m_params.nQp))
            continue;
        cbp |= 1 << (5 - b);
        k.dequantise(m_levels[b], m_coef[b], m_params.nQp, 0);
        coded[levelled++] = b;
    }
    for (int i = 0; i + 1 < levelled; i += 2)
        k.idct2(m_coef[coded[i]], m_coef[coded[i + 1]]);
    if (levelled % 2 == 1)
        k.idct(m_coef[coded[levelled - 1]]);
    for (int i = 0; i < levelled; ++i)
        k.addClip8x8(m_coef[coded[i]], blocks[coded[i]].pred, blocks[coded[i]].pitch);
    return cbp;
}

// The frame comes into the current input picture a macroblock row at a time, just before the row is coded, so that
// the search and the transforms find its samples in the cache; by the end of the picture all of it is there.
void Encodec::TakeInputRows(int aMbRow)
{
    size_t luma = static_cast<size_t>(m_nWidth) * 16, chroma = static_cast<size_t>(m_nChromaWidth) * 8;
    size_t lumaPlane = static_cast<size_t>(m_nWidth) * m_nHeight, chromaPlane = lumaPlane / 4;
    for (size_t at : {luma * aMbRow, lumaPlane + chroma * aMbRow, lumaPlane + chromaPlane + chroma * aMbRow})
        Zr_FastMemcpy(m_pCur + at, m_pInput + at, static_cast<uint32_t>(at < lumaPlane ? luma : chroma));
}

void Encodec::CodeIntraPicture()
{
    OpenFirstPayload();
    for (int r = 0; r < m_nHeight / 16; ++r) {
        TakeInputRows(r);
        for (int c = 0; c < m_nWidth / 16; ++c) {
            CutIfDue(r, c);
            int cbp = CodeIntraMacroblock(16 * c, 16 * r);
            H263_WriteMacroblockHeader(m_writer, H263_PICTURE_INTRA, H263_MB_INTRA, false, cbp);
            WriteBlocks(cbp, true);
            CompleteSharedByte();
        }
    }
}

void Encodec::CodeInterPicture()
{
    H263SearchInput in{m_pKernels, Luma(m_pCur), Luma(m_pRef), m_pInterp, m_nWidth, m_nHeight, m_params.nSearchRange};
    int cols = m_nWidth / 16, rows = m_nHeight / 16;
    OpenFirstPayload();
    // Row by row: the reference is interpolated as far as a row's vectors can reach, the row is searched and then
    // coded, while those samples are still in the cache. A row needs its macroblocks' vectors and those of the
    // row above, so the order changes nothing in the stream.
    int interpolated = 0; // reference rows whose interpolation is final
    for (int r = 0; r < rows; ++r) {
        int reach = std::min(m_nHeight, 16 * r + 16 + m_params.nSearchRange + 2);
        if (reach > interpolated) {
            // A band that is not the picture's end takes one row more, which is done again with the next band.
            int count = reach - interpolated + (reach < m_nHeight ? 1 : 0);
            m_pKernels->interpolate(Luma(m_pRef) + interpolated * m_nWidth, m_nWidth, count,
                                    m_pInterp + interpolated * m_nWidth, m_nWidth * m_nHeight);
            interpolated = reach;
        }
        TakeInputRows(r);
        for (int c = 0; c < cols; ++c)
            H263_SearchMacroblock(in, 16 * c, 16 * r, &m_grid.At(r, c));
        for (int c = 0; c < cols; ++c) {
            CutIfDue(r, c);
            const H263MotionRecord& rec = m_grid.At(r, c);
            if (rec.mode == H263_MB_INTRA) {
                int cbp = CodeIntraMacroblock(16 * c, 16 * r);
                H263_WriteMacroblockHeader(m_writer, H263_PICTURE_INTER, H263_MB_INTRA, false, cbp);
                WriteBlocks(cbp, true);
            } else {
                int u = 2 * rec.x + rec.hx, v = 2 * rec.y + rec.hy;
                int cbp = CodeInterMacroblock(16 * c, 16 * r, u, v);
                bool notCoded = cbp == 0 && u == 0 && v == 0;
                H263_WriteMacroblockHeader(m_writer, H263_PICTURE_INTER, H263_MB_INTER, notCoded, cbp);
                if (!notCoded) {
                    int px, py;
                    m_grid.Predictor(r, c, &px, &py);
                    H263_WriteMvdComponent(m_writer, u - px);
                    H263_WriteMvdComponent(m_writer, v - py);
                    WriteBlocks(cbp, false);
                }
            }
            CompleteSharedByte();
        }
    }
}
