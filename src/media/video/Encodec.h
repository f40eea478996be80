#pragma once
// The H.263 baseline encoder core: turns planar 4:2:0 pictures into an H.263 bit stream (no optional annexes)
// cut into RFC 2190 payloads. Its owner serialises every call; the kernel table it selects is read-only.
//
// A picture is one block: luma (width x height), then the chroma plane coded as Cr at width x height, then the
// plane coded as Cb at width x height x 5/4.
#include <cstdint>

#include "H263Kernels.h"
#include "H263Motion.h"
#include "H263RateControl.h"
#include "H263Syntax.h"

constexpr int H263_MAX_PAYLOADS = 1000;
constexpr uint32_t H263_BIT_BUFFER_BYTES = 1024000;
constexpr uint32_t H263_PAYLOAD_CUT_BYTES = 850;

// The GOB number and the macroblock address within its GOB of macroblock (aRow, aCol), as mode B headers carry
// them.
void H263_MacroblockAddress(int aRow, int aCol, int aRowsPerGob, int aWidth, int* aGobn, int* aMba);

class Encodec
{
public:
    Encodec() = default;
    ~Encodec();
    Encodec(const Encodec&) = delete;
    Encodec& operator=(const Encodec&) = delete;

    // One-time set-up; 0, or -1 when its buffers cannot be allocated.
    int Init();
    // 0, or -1 for a size that is not one of the five source formats (or when its buffers cannot be allocated);
    // a refused size changes nothing.
    int SetSize(int aWidth, int aHeight);
    static bool IsSourceFormat(int aWidth, int aHeight);
    // False for a qp outside 0..31, and for rate control (qp 0) without a positive bitrate and frame rate.
    bool Configure(int aQp, int aBitrate, int aFrameRate, int aIntraPeriod);
    void SetQP(int aQp);
    void SetFrameRate(int aFramesPerSecond);
    void SetBitrate(int aBitsPerSecond);
    void RequestKeyFrame();
    // Codes one picture into payloads written from entry 0 of the caller's 1000-entry arrays (zeroed by the
    // caller); true for an intra picture. A picture that does not fit the arrays or the bit buffer is refused:
    // no payload, an Error line, the reference kept, and the next picture intra.
    bool EncodeFrame(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes);

    // For tests and benchmarks.
    void SetKernelForm(int aForm);
    // Payloads are cut before the macroblock that finds aBytes or more in the current one (850).
    void SetPayloadCutBytes(uint32_t aBytes) { m_nCutBytes = aBytes; }
    int KernelForm() const { return m_nKernelForm; }
    const uint8_t* Reference() const { return m_pRef; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int PictureQp() const { return m_params.nQp; }
    int TemporalRef() const { return m_params.nTemporalRef; }
    int IntraQp() const { return m_nIntraQp; }
    bool RateControlOn() const { return m_bRateControl; }
    bool LastRefused() const { return m_bRefused; }
    int RowsPerGob() const { return m_params.nRowsPerGob; }
    int SourceFormat() const { return m_params.nSourceFormat; }
    const H263RateControl& RateControl() const { return m_rc; }
    const CH263MotionGrid& Motion() const { return m_grid; }

private:
    struct PayloadState
    {
        uint8_t** pointers;
        int32_t* sizes;
        int count; // payloads opened
        uint32_t start; // offset of the current payload
        uint32_t dataStart; // offset behind its payload header
        int e; // bits of the shared byte that belong to the current payload
        bool pending;
        bool full;
    };

    void FreeBuffers();
    void CodeIntraPicture();
    void CodeInterPicture();
    void TakeInputRows(int aMbRow);
    void OpenFirstPayload();
    void CutIfDue(int aRow, int aCol);
    void CompleteSharedByte();
    void CloseLastPayload();
    int CodeIntraMacroblock(int aX, int aY);
    int CodeInterMacroblock(int aX, int aY, int aU, int aV);
    void WriteBlocks(int aCbp, bool aIntra);

    uint8_t* Luma(uint8_t* aPicture) const { return aPicture; }
    uint8_t* Cr(uint8_t* aPicture) const { return aPicture + m_nWidth * m_nHeight; }
    uint8_t* Cb(uint8_t* aPicture) const { return aPicture + m_nWidth * m_nHeight * 5 / 4; }

    int m_nWidth = 0, m_nHeight = 0, m_nChromaWidth = 0;
    H263PictureParams m_params;
    int m_nFrameCounter = 0;
    int m_nTrAccumulator = 0;
    int m_nTrIncrement = 1;
    int m_nPreviousType = H263_PICTURE_INTRA;
    int m_nLastQp = 10;
    int m_nIntraPeriod = 40;
    int m_nIntraQp = 10;
    bool m_bRateControl = false;
    bool m_bRefused = false;
    uint32_t m_nCutBytes = H263_PAYLOAD_CUT_BYTES;
    H263RateControl m_rc;

    uint8_t* m_pBits = nullptr;
    CH263BitWriter m_writer;
    uint8_t* m_pCur = nullptr;
    const uint8_t* m_pInput = nullptr; // the frame being coded, copied into m_pCur a macroblock row at a time
    uint8_t* m_pPrevIn = nullptr;
    uint8_t* m_pRef = nullptr;
    uint8_t* m_pNewRec = nullptr;
    uint8_t* m_pInterp = nullptr;
    CH263MotionGrid m_grid;
    PayloadState m_payload{};

    int m_nKernelForm = H263_KERNELS_PLAIN;
    const H263Kernels* m_pKernels = nullptr;

    alignas(16) int16_t m_coef[6][64];
    alignas(16) int16_t m_levels[6][64];
};
