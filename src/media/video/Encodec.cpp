/*
 * Owns the encoder's buffers and settings and takes each picture from type and quantiser choice to
 * acceptance or refusal. Init comes first, since it makes the bit buffer and picks the kernels;
 * SetSize then makes the picture buffers, without which EncodeFrame returns at once. An accepted
 * picture swaps buffers so that its reconstruction becomes the next reference. A refused one
 * leaves the reference alone and makes the next picture intra.
 */
#include "Encodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrCpuInfo.h"
#include "DrMemory.h"
#include "ZrLog.h"
#include "ZrMempool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct SourceFormatRow
{
    int width, height, code, rowsPerGob;
};
// Columns are width, height, format code and macroblock rows per GOB. The three largest sizes all
// come to 18 GOBs: 1152 lines are 72 macroblock rows, taken 4 at a time.
constexpr SourceFormatRow kSourceFormats[] = {
    {128, 96, 1, 1}, {176, 144, 2, 1}, {352, 288, 3, 1}, {704, 576, 4, 2}, {1408, 1152, 5, 4}};

// The encoder's own processor probe; it only feeds the Init log line.
int ProbeCpu()
{
    int bits = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return 0;
    // Must be worked out before the next query, which overwrites these registers.
    bool amd = b == 0x68747541 && d == 0x69746e65 && c == 0x444d4163; // "AuthenticAMD"
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        if (d & (1u << 23))
            bits |= 1;
        // SSE brings the extended MMX instructions with it, so this one flag sets both bits.
        if (d & (1u << 25))
            bits |= 2 | 4;
        if (d & (1u << 26))
            bits |= 8;
        if (d & (1u << 4))
            bits |= 64;
    }
    if (amd && __get_cpuid(0x80000001, &a, &b, &c, &d)) {
        if (d & (1u << 22))
            bits |= 2;
        if (d & (1u << 31))
            bits |= 16;
        if (d & (1u << 30))
            bits |= 32;
    }
#endif
    return bits;
}

uint8_t* AllocPicture(size_t aBytes)
{
    return static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(aBytes)));
}

const SourceFormatRow* FindSourceFormat(int aWidth, int aHeight)
{
    for (const auto& f : kSourceFormats)
        if (f.width == aWidth && f.height == aHeight)
            return &f;
    return nullptr;
}

} // namespace

Encodec::~Encodec()
{
    FreeBuffers();
    Zr_MempoolFree(nullptr, m_pBits);
}

void Encodec::FreeBuffers()
{
    // The bit buffer is left out on purpose: its size does not depend on the picture, and SetSize
    // calls this while still needing it.
    for (uint8_t** p : {&m_pCur, &m_pPrevIn, &m_pRef, &m_pNewRec, &m_pInterp}) {
        Zr_MempoolFree(nullptr, *p);
        *p = nullptr;
    }
}

int Encodec::Init()
{
    // This also clears the source format and GOB rows stored by SetSize, so SetSize has to follow
    // every Init.
    m_params = H263PictureParams{};
    m_params.nSearchRange = 15;
    if (m_pBits == nullptr)
        m_pBits = AllocPicture(H263_BIT_BUFFER_BYTES);
    if (m_pBits == nullptr)
        return -1;
    m_writer.Reset(m_pBits, H263_BIT_BUFFER_BYTES, 4);
    m_nIntraPeriod = 40;
    m_nIntraQp = 10;
    m_bRateControl = false;

    uint32_t features = Zr_GetCpuInfo()->features;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "h263 Encodec::Init: zrbase  cpu detect, MMX:%d, MMXEXT:%d, SSE2:%d, SSE3:%d",
                   features & 2, features & 4, features & 0x80, features & 0x100);
    int probe = ProbeCpu();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "h263 Encodec::Init: original cpu id:%d, MMX:%d, MMXEXT:%d, SSE2:%d", probe,
                   probe & 1, probe & 2, probe & 8);
    SetKernelForm(H263_ChooseKernelForm(features, Zr_GetCpuVectorRecord()));
    return 0;
}

void Encodec::SetKernelForm(int aForm)
{
    const H263Kernels* k = H263_GetKernels(aForm);
    // An unavailable form falls back to the plain kernels, and KernelForm then reports the plain
    // form.
    if (k == nullptr) {
        aForm = H263_KERNELS_PLAIN;
        k = H263_GetKernels(aForm);
    }
    m_nKernelForm = aForm;
    m_pKernels = k;
}

bool Encodec::IsSourceFormat(int aWidth, int aHeight)
{
    return FindSourceFormat(aWidth, aHeight) != nullptr;
}

int Encodec::SetSize(int aWidth, int aHeight)
{
    // A refused size leaves everything as it was: the pictures of the new size are made before the old ones go.
    const SourceFormatRow* format = FindSourceFormat(aWidth, aHeight);
    if (format == nullptr)
        return -1;
    // Luma plus two quarter-size chroma planes, with 1024 bytes to spare: 352x288 needs 152064 +
    // 1024 = 153088.
    size_t picture = static_cast<size_t>(aWidth) * aHeight * 3 / 2 + 1024;
    uint8_t* made[] = {AllocPicture(picture), AllocPicture(picture), AllocPicture(picture), AllocPicture(picture),
                       AllocPicture(static_cast<size_t>(aWidth) * aHeight * 4 + 1024)};
    // The grid is resized last, only once every picture exists, so a failed allocation leaves the
    // old grid in place.
    bool ok = std::all_of(std::begin(made), std::end(made), [](uint8_t* p) { return p != nullptr; }) &&
              m_grid.Resize(aWidth / 16, aHeight / 16);
    if (!ok) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "h263 Encodec::SetSize: out of memory for %dx%d", aWidth, aHeight);
        for (uint8_t* p : made)
            Zr_MempoolFree(nullptr, p);
        return -1;
    }
    FreeBuffers();
    m_pCur = made[0];
    m_pPrevIn = made[1];
    m_pRef = made[2];
    m_pNewRec = made[3];
    m_pInterp = made[4];
    for (uint8_t* p : {m_pCur, m_pPrevIn, m_pRef, m_pNewRec})
        std::memset(p, 0, picture);

    m_nWidth = aWidth;
    m_nHeight = aHeight;
    m_params.nSourceFormat = format->code;
    m_params.nRowsPerGob = format->rowsPerGob;
    m_nChromaWidth = aWidth / 2;
    // A zero counter makes the next picture intra, which it must be because the new reference is
    // blank.
    m_nFrameCounter = 0;
    m_nTrAccumulator = 0;
    m_nPreviousType = H263_PICTURE_INTRA;
    m_writer.Reset(m_pBits, H263_BIT_BUFFER_BYTES, 4);
    return 0;
}

bool Encodec::Configure(int aQp, int aBitrate, int aFrameRate, int aIntraPeriod)
{
    // A qp of 0 selects rate control, 1..31 a fixed quantiser.
    if (aQp < 0 || aQp > 31)
        return false;
    // Rate control without a target cannot code anything: refused, nothing changes.
    if (aQp == 0 && (aBitrate <= 0 || aFrameRate <= 0)) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "h263 Encodec::Configure: rate control needs a bitrate and a frame rate (%d, %d)", aBitrate,
                       aFrameRate);
        return false;
    }
    // Zero or less turns periodic intra pictures off; only a zero frame counter then forces one.
    m_nIntraPeriod = aIntraPeriod;
    // Temporal references count ticks of 1/29.97 second: 10 frames a second advance by 3, 15 by 2.
    // At 60 the rounding gives 0, which is raised to 1 so that the reference still moves.
    if (aFrameRate > 0)
        m_nTrIncrement = std::max(1, static_cast<int>(std::lround(29.97 / aFrameRate)));
    if (aQp >= 1) {
        // Fixed quantisers below 6 are raised to 6, so a request for 3 codes with 6.
        m_nIntraQp = aQp < 6 ? 6 : aQp;
        m_bRateControl = false;
    } else {
        m_rc = H263RateControl{};
        RateControlInit(&m_rc, aBitrate, aFrameRate);
        m_bRateControl = true;
    }
    return true;
}

void Encodec::SetQP(int aQp)
{
    if (aQp >= 1 && aQp <= 31) {
        m_nIntraQp = aQp < 6 ? 6 : aQp;
        m_bRateControl = false;
    }
}

void Encodec::SetFrameRate(int aFramesPerSecond)
{
    // Only a changed rate restarts rate control; repeating the current one keeps its accumulated
    // state.
    if (aFramesPerSecond != m_rc.dFrameRate && aFramesPerSecond > 0)
        RateControlInit(&m_rc, m_rc.nBitrate, aFramesPerSecond);
}

void Encodec::SetBitrate(int aBitsPerSecond)
{
    if (aBitsPerSecond != m_rc.nBitrate && aBitsPerSecond > 0)
        RateControlInit(&m_rc, aBitsPerSecond, static_cast<int>(m_rc.dFrameRate));
}

void Encodec::RequestKeyFrame()
{
    m_nFrameCounter = 0;
    m_nTrAccumulator = 0;
}

bool Encodec::EncodeFrame(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes)
{
    // This false looks the same as the one for an inter picture, and LastRefused is not updated.
    if (m_pCur == nullptr || aFrame == nullptr || aPayloads == nullptr || aSizes == nullptr)
        return false;
    // With a period of 40 and no key frame request, pictures 0, 40 and 80 are intra.
    bool intra = m_nFrameCounter == 0 || (m_nIntraPeriod > 0 && m_nFrameCounter % m_nIntraPeriod == 0);
    m_params.nType = intra ? H263_PICTURE_INTRA : H263_PICTURE_INTER;
    if (m_nFrameCounter == 0) {
        m_params.nTemporalRef = m_nTrAccumulator;
    } else {
        m_nTrAccumulator += m_nTrIncrement;
        m_params.nTemporalRef = m_nTrAccumulator;
    }
    m_pInput = aFrame;

    // With a fixed quantiser, inter pictures reuse the last one, so a SetQP between intra pictures
    // takes effect at the next intra picture.
    int qp = intra ? m_nIntraQp : m_nLastQp;
    if (m_bRateControl)
        qp = m_rc.nQp;
    m_params.nQp = qp;

    m_writer.Reset(m_pBits, H263_BIT_BUFFER_BYTES, 4);
    m_payload = PayloadState{};
    m_payload.pointers = aPayloads;
    m_payload.sizes = aSizes;
    if (intra)
        CodeIntraPicture();
    else
        CodeInterPicture();
    m_pInput = nullptr;
    // The stream is padded to a whole byte before the last payload is finished.
    m_writer.Align();
    CompleteSharedByte();
    CloseLastPayload();

    m_bRefused = m_writer.Overflowed() || m_payload.full;
    if (m_bRefused) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "h263 Encodec::EncodeFrame: picture refused, %d payloads, %u bytes do not fit the buffers",
                       m_payload.count, m_writer.PictureBytes());
        // Payloads may already have been entered before the overflow, so the whole arrays are
        // cleared.
        for (int i = 0; i < H263_MAX_PAYLOADS; ++i) {
            aPayloads[i] = nullptr;
            aSizes[i] = 0;
        }
        RequestKeyFrame();
        return intra;
    }

    // Swapping pointers avoids copying pictures; the old reference becomes the buffer for the next
    // reconstruction.
    std::swap(m_pRef, m_pNewRec);
    std::swap(m_pCur, m_pPrevIn);
    m_nLastQp = qp;
    m_nPreviousType = m_params.nType;
    // Needs the byte count of this picture, so it has to run before the count is reset.
    if (m_bRateControl)
        RateControlUpdate(&m_rc, static_cast<int>(m_writer.PictureBytes()), intra);
    m_writer.ResetPictureBytes();
    ++m_nFrameCounter;
    return intra;
}
