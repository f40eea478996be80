/*
 * Keeps a bottom-up picture of the screen, refreshed from the capture library's buffer. The
 * library reports a new screen through OnScreenInfo, which sizes the frame. The recording thread
 * then calls CopyRects for the parts to show and FillHidden for the parts to cover with a grid,
 * and GetFrame lends the result to the sink. Recording moves between stopped, recording and paused
 * through SetState, which also wakes the thread. Copies take the buffer lock before the frame
 * lock, and OnScreenInfo takes the change lock ahead of both.
 */
#include "CVidRecorderManager.h"

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KW_RECORDER_AVX2 1
#endif

#include "CVidRecorderCopyForTesting.h"
#include "CVidRecorderThread.h"
#include "KwError.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "KwTrace.h"

namespace {

// Bytes in one row, rounded up to a multiple of four. Five pixels of 24 bits take 15 bytes and
// give 16; five of 16 bits take 10 and give 12. Both the capture rows and the frame rows are
// measured with it, each with its own depth.
int FrameRowBytes(int aWidth, int aBits)
{
    return ((aWidth * aBits) / 8 + 3) & ~3;
}

// A row of 32-bit pixels. The many short rows of small changes are copied in place, where a call of memcpy would
// cost as much as the copy; long rows go to memcpy.
inline void CopyRow32(BYTE* aOut, const BYTE* aIn, size_t aBytes)
{
#if defined(__SSE2__)
    // The lower bound matters: the closing step starts 16 bytes before the row's end, which for a
    // shorter row would lie in front of it. For 40 bytes the loop copies 0-15 and 16-31, and the
    // closing step 24-39, writing 24-31 twice with the same values.
    if (aBytes >= 16 && aBytes <= 128) {
        size_t at = 0;
        for (; at + 16 <= aBytes; at += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(aIn + at)));
        // The last pixels again with the ones before them: one more full step, inside the row.
        if (at != aBytes)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + aBytes - 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(aIn + aBytes - 16)));
        return;
    }
#endif
    std::memcpy(aOut, aIn, aBytes);
}

// 5-6-5 pixels widened to 32 bits, the bits the 5-6-5 form lacks left zero: the low word of each is blue and
// green ((s << 3) & 0xF8 | (s << 5) & 0xFC00), the high word red ((s >> 8) & 0xF8).
inline void Widen565Tail(BYTE* aOut, const BYTE* aIn, int aFrom, int aCount)
{
    for (int col = aFrom; col < aCount; ++col) {
        uint16_t s;
        // Read and written through memcpy because neither pointer need be aligned for its type.
        std::memcpy(&s, aIn + col * 2, 2);
        // A white pixel, 0xFFFF, becomes 0x00F8FCF8: red and blue end in three zero bits, green in
        // two, and the top byte stays zero.
        const uint32_t v = (s & 0xF800u) << 8 | (s & 0x07E0u) << 5 | (s & 0x001Fu) << 3;
        std::memcpy(aOut + col * 4, &v, 4);
    }
}

// A rectangle of aRows rows of aCount pixels; the output rows aOutStep apart (negative: bottom-up).
void Widen565Rect(BYTE* aOut, ptrdiff_t aOutStep, const BYTE* aIn, size_t aInStep, int aCount, int aRows)
{
    for (int row = 0; row < aRows; ++row) {
        BYTE* out = aOut + row * aOutStep;
        const BYTE* in = aIn + row * aInStep;
        int col = 0;
#if defined(__SSE2__)
        const __m128i blue = _mm_set1_epi16(0x00F8);
        const __m128i green = _mm_set1_epi16(static_cast<short>(0xFC00));
        for (; col + 8 <= aCount; col += 8) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + col * 2));
            const __m128i low =
                _mm_or_si128(_mm_and_si128(_mm_slli_epi16(s, 3), blue), _mm_and_si128(_mm_slli_epi16(s, 5), green));
            // The shift leaves green's upper three bits below red's five; the mask, the same 0xF8
            // as for blue, removes them.
            const __m128i high = _mm_and_si128(_mm_srli_epi16(s, 8), blue);
            // Interleaving puts each pixel's low word before its high word, which is the
            // little-endian order of a 32-bit pixel. Eight pixels read as 16 bytes become 32
            // bytes, hence the second store at +16.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + col * 4), _mm_unpacklo_epi16(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + col * 4 + 16), _mm_unpackhi_epi16(low, high));
        }
#endif
        // Finishes the up to seven pixels that fill no whole step, so nothing is read or written
        // past the row. Without SSE2, col is still 0 and the whole row is done here.
        Widen565Tail(out, in, col, aCount);
    }
}

#if defined(KW_RECORDER_AVX2)
// The same sixteen pixels at a time.
__attribute__((target("avx2"))) void Widen565RectAvx2(BYTE* aOut, ptrdiff_t aOutStep, const BYTE* aIn, size_t aInStep,
                                                      int aCount, int aRows)
{
    const __m256i blue = _mm256_set1_epi16(0x00F8);
    const __m256i green = _mm256_set1_epi16(static_cast<short>(0xFC00));
    for (int row = 0; row < aRows; ++row) {
        BYTE* out = aOut + row * aOutStep;
        const BYTE* in = aIn + row * aInStep;
        int col = 0;
        for (; col + 16 <= aCount; col += 16) {
            // Pixels 0-3 and 8-11 in the low half, 4-7 and 12-15 in the high: the halves' own interleaving then
            // leaves pixels 0-7 in the first store and 8-15 in the second.
            const __m256i s =
                _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + col * 2)), 0xD8);
            const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(s, 3), blue),
                                                _mm256_and_si256(_mm256_slli_epi16(s, 5), green));
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(s, 8), blue);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + col * 4), _mm256_unpacklo_epi16(low, high));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + col * 4 + 32), _mm256_unpackhi_epi16(low, high));
        }
        // At most 15 pixels are left for the scalar loop: a row of 35 takes two wide steps and
        // then pixels 32-34.
        Widen565Tail(out, in, col, aCount);
    }
}
#endif

using KwWidenRectFn = void (*)(BYTE*, ptrdiff_t, const BYTE*, size_t, int, int);

// The kernel for this processor, chosen at the first call and kept. The AVX2 kernel is compiled
// whatever the build's target is, so the processor has to be asked before it is run; without the
// instructions it would fault.
KwWidenRectFn Widen565()
{
#if defined(KW_RECORDER_AVX2)
    static const KwWidenRectFn s_Widen = __builtin_cpu_supports("avx2") ? &Widen565RectAvx2 : &Widen565Rect;
    return s_Widen;
#else
    return &Widen565Rect;
#endif
}

} // namespace

// Asks the processor itself instead of going through Widen565, so that a test can run both kernels
// on one machine and compare their output.
bool KwRecorderWiden565ForTesting(bool aWide, BYTE* aOut, ptrdiff_t aOutStep, const BYTE* aIn, size_t aInStep,
                                  int aCount, int aRows)
{
    if (!aWide) {
        Widen565Rect(aOut, aOutStep, aIn, aInStep, aCount, aRows);
        return true;
    }
#if defined(KW_RECORDER_AVX2)
    if (__builtin_cpu_supports("avx2")) {
        Widen565RectAvx2(aOut, aOutStep, aIn, aInStep, aCount, aRows);
        return true;
    }
#endif
    return false;
}

// The thread is created before the capture library is bound, so the library's calls find m_Thread
// already settled. Neither failure is reported here: without a thread or a driver the object still
// exists, and Start answers KW_ERROR_FAILURE.
CVidRecorderManager::CVidRecorderManager(int aArg, int aKind) : m_Kind(aKind)
{
    m_Priority = aKind != 0 ? 50 : 100;
    m_Frequency = 10;
    m_FullFrameTime = 30;
    m_Quality = 50;

    m_Thread = new (std::nothrow) CVidRecorderThread;
    if (m_Thread != nullptr && m_Thread->Init(this) == 0) {
        delete m_Thread;
        m_Thread = nullptr;
    }
    HMODULE module = LoadLibraryA("kwMirrorDriver.dll");
    if (module != nullptr)
        BindMirrorDriver(module, aArg);
}

CVidRecorderManager::~CVidRecorderManager()
{
    // The capture library goes first, so that none of its calls meets a source half torn down.
    ReleaseMirrorDriver();
    StopThread();
    {
        CKwMutexGuard guard(m_ListLock);
        m_ShareApps.clear();
    }
    // By now the recording thread has been joined, so the frame and the pattern lines have lost
    // their writer. The capture buffer is not freed, since only its address was ever kept here.
    CKwMutexGuard guard(m_FrameLock);
    delete[] m_FrameBuffer;
    m_FrameBuffer = nullptr;
    m_FrameSize = 0;
    std::free(m_RuledLine);
    std::free(m_PlainLine);
    m_RuledLine = m_PlainLine = nullptr;
}

// Stop only clears the loop flag, and the event then ends the thread's idle wait early. Join has
// to come before Destory, because the thread uses its own object until it returns. With the
// pointer cleared, a second call does nothing.
void CVidRecorderManager::StopThread()
{
    if (m_Thread == nullptr)
        return;
    m_Thread->Stop();
    if (m_ChangeEvent != nullptr)
        SetEvent(m_ChangeEvent);
    m_Thread->Join();
    m_Thread->Destory(0);
    m_Thread = nullptr;
}

void CVidRecorderManager::SetState(int aState)
{
    // Stored before the event is set, so that the woken thread reads the new state and does not go
    // back to waiting on the old one.
    m_RecordState.store(aState);
    if (m_ChangeEvent != nullptr)
        SetEvent(m_ChangeEvent);
}

void CVidRecorderManager::OnBusyCleared()
{
    // The mutex is taken although nothing is changed under it: WaitNotBusy tests its condition
    // while holding it, so the notification cannot fall between that test and the start of the
    // sleep.
    std::lock_guard<std::mutex> lock(m_BusyMutex);
    m_BusyCleared.notify_all();
}

void CVidRecorderManager::WaitNotBusy()
{
    if (m_ChangeEvent != nullptr)
        SetEvent(m_ChangeEvent);
    std::unique_lock<std::mutex> lock(m_BusyMutex);
    // A missing or ended thread also ends the wait, since it would never clear the busy flag
    // again.
    m_BusyCleared.wait(lock, [this] { return !m_Busy.load() || m_Thread == nullptr || !m_Thread->IsRunning(); });
}

// Prepares a recording without beginning it; BeginRecord does that. The choice of applications and
// desktop is reset, so callers select what to record after this call. With a null sink the frame
// is not sized here but waits for the next OnScreenInfo.
int CVidRecorderManager::Start(IRecorderVideoSourceSink* aSink, int aBitsPerPixel)
{
    if (!HasMirrorDriver() || m_Thread == nullptr || m_Failed.load() || m_RecordState.load() == RECORD_RECORDING)
        return KW_ERROR_FAILURE;
    m_Sink = aSink;
    EmptyShareApps();
    m_Desktop.store(0);
    m_BitsPerPixel = aBitsPerPixel;
    if (aSink != nullptr) {
        VideoSourceFormat format{};
        DWORD size;
        {
            CKwMutexGuard buffer(m_BufferLock);
            CKwMutexGuard frame(m_FrameLock);
            m_CaptureRowBytes = FrameRowBytes(m_ScreenFormat.width, m_ScreenFormat.bitsPerPixel);
            ResizeFrameLocked();
            format = {sizeof(VideoSourceFormat), m_ScreenFormat.width, m_ScreenFormat.height,
                      static_cast<uint16_t>(m_BitsPerPixel), 0};
            size = m_FrameSize;
        }
        // Called once the locks are released, so the sink runs without holding up copies. The size
        // is 0 when the frame could not be allocated.
        aSink->OnScreenInfo(&format, size);
    }
    SetUnDispLineDib();
    return KW_OK;
}

// Only the byte count is compared: 1920x1080 and 1080x1920 at 32 bits both need 8294400 bytes, so
// the buffer and its contents stay in place until the next full pass overwrites them.
void CVidRecorderManager::ResizeFrameLocked()
{
    const DWORD size = static_cast<DWORD>(m_ScreenFormat.height) * FrameRowBytes(m_ScreenFormat.width, m_BitsPerPixel);
    if (size == m_FrameSize && (m_FrameBuffer != nullptr || size == 0))
        return;
    delete[] m_FrameBuffer;
    m_FrameBuffer = nullptr;
    // Cleared before the allocation, so that a failure leaves a null buffer with size 0.
    // CopyLocked and FillHidden test the pointer and then do nothing.
    m_FrameSize = 0;
    if (size == 0)
        return;
    m_FrameBuffer = new (std::nothrow) BYTE[size];
    if (m_FrameBuffer == nullptr) {
        KW_WARNING_TRACE_THIS("CVidRecorderManager::OnScreenInfo new buffer error.");
        return;
    }
    std::memset(m_FrameBuffer, 0, size);
    m_FrameSize = size;
}

BOOL CVidRecorderManager::HasFrameBuffer()
{
    CKwMutexGuard guard(m_FrameLock);
    return m_FrameBuffer != nullptr;
}

// Starts from the stopped or the paused state; returns 0 when already recording. While not
// recording, the thread keeps a full-frame request raised, so the first pass after this covers the
// whole screen.
int CVidRecorderManager::BeginRecord()
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::BeginRecord.");
    if (m_Thread == nullptr || m_Failed.load() || !m_Thread->IsRunning() || m_RecordState.load() == RECORD_RECORDING)
        return 0;
    SetState(RECORD_RECORDING);
    return 1;
}

// Pausing waits until the recording thread has seen the new state and cleared its busy flag;
// resuming returns at once. A stopped recording can be neither paused nor resumed, which also
// covers the time after OnMirrorError.
int CVidRecorderManager::PauseRecord(int aPause)
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::PauseRecord.");
    if (m_Thread == nullptr || !m_Thread->IsRunning() || m_RecordState.load() == RECORD_STOPPED)
        return 0;
    if (aPause != 0) {
        SetState(RECORD_PAUSED);
        WaitNotBusy();
    } else {
        SetState(RECORD_RECORDING);
    }
    return 1;
}

void CVidRecorderManager::EndRecord()
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::EndRecord.");
    if (m_RecordState.load() == RECORD_STOPPED)
        return;
    SetState(RECORD_STOPPED);
    // Waited for before the application list is emptied, so that a pass still under way goes on
    // judging windows by the list it started with. The wait would not end early if the caller were
    // the recording thread itself.
    WaitNotBusy();
    EmptyShareApps();
}

// The sink is called under the frame lock, so no copy, grid or resize touches the pixels while it
// reads them. The pointer holds for that call alone: a later resize frees the buffer. Outside
// recording the sink gets null instead of a stale frame.
void CVidRecorderManager::GetFrame()
{
    if (m_Sink == nullptr)
        return;
    CKwMutexGuard guard(m_FrameLock);
    if (m_RecordState.load() == RECORD_RECORDING) {
        const VideoFrameRef frame = {m_FrameBuffer, m_FrameSize};
        m_Sink->OnVideoFrame(&frame);
    } else {
        m_Sink->OnVideoFrame(nullptr);
    }
}

// Judged by the hidden area of the recording thread's last split, not by the windows as they stand
// now. With the desktop recorded, the answer is 1 even for a null point.
int CVidRecorderManager::IsPointVisible(const POINT* aPoint)
{
    if (m_Desktop.load() != 0)
        return 1;
    if (m_Thread == nullptr || aPoint == nullptr)
        return 0;
    for (const RECT& r : m_Thread->GetHiddenRects()) {
        // Right and bottom edges lie outside: a rectangle from 0 to 100 hides x = 99 but not x =
        // 100, which belongs to its neighbour.
        if (r.left <= aPoint->x && aPoint->x < r.right && r.top <= aPoint->y && aPoint->y < r.bottom)
            return 0;
    }
    return 1;
}

int CVidRecorderManager::AddRecordProgID(DWORD aProcessId)
{
    KW_INFO_TRACE("CVidRecorderManager::AddRecordProgID , PROCESSID:" << aProcessId << " this=" << (const void*)this);
    return AddShareApp(aProcessId);
}

int CVidRecorderManager::DelRecordProgID(DWORD aProcessId)
{
    KW_INFO_TRACE("CVidRecorderManager::DelRecordProgID , PROCESSID:" << aProcessId << " this=" << (const void*)this);
    return DeleteShareApp(aProcessId);
}

int CVidRecorderManager::SaveRecordFromDesktop(int aDesktop)
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::SaveRecordFromDesktop " << aDesktop);
    SetRecordDesktop(aDesktop);
    return 1;
}

void CVidRecorderManager::OnMirrorError(int aCode, const char* aText)
{
    // The capture library's thread, under its sink-list lock: the recording thread is told to end but not waited
    // for (it may be asking that lock for the highest-priority sink); the source's owner joins it.
    m_Failed.store(TRUE);
    // Stored directly and not through SetState, so that the one SetEvent below wakes the thread
    // with both the state and the loop flag already changed.
    m_RecordState.store(RECORD_STOPPED);
    if (m_Thread != nullptr)
        m_Thread->Stop();
    if (m_ChangeEvent != nullptr)
        SetEvent(m_ChangeEvent);
    {
        CKwMutexGuard guard(m_ListLock);
        m_ShareApps.clear();
    }
    if (m_Sink != nullptr)
        m_Sink->OnFailure(aCode, aText);
}

void CVidRecorderManager::OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aAlternateLayout)
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::OnScreenInfo.");
    if (aInfo == nullptr)
        return;
    // No wait for the recording thread here (the capture library holds its sink-list lock): the new buffer and
    // format are swapped in under the locks every copy takes, and the next pass is a full frame.
    VideoSourceFormat format{};
    DWORD size;
    {
        CKwMutexGuard change(m_ChangeLock);
        CKwMutexGuard buffer(m_BufferLock);
        CKwMutexGuard frame(m_FrameLock);
        // Changes still waiting are in the old screen's coordinates and would name the wrong
        // pixels in the new buffer.
        m_ChangeRegion.Clear();
        // Only the address is kept; the memory stays the caller's and must remain readable until
        // another call here replaces it.
        m_CaptureBuffer = aFrameBuffer;
        std::memcpy(&m_ScreenFormat, aInfo, sizeof(m_ScreenFormat));
        m_ScreenRect = {0, 0, m_ScreenFormat.width, m_ScreenFormat.height};
        m_CaptureRowBytes = FrameRowBytes(m_ScreenFormat.width, m_ScreenFormat.bitsPerPixel);
        ResizeFrameLocked();
        m_AlternateLayout = aAlternateLayout;
        format = {sizeof(VideoSourceFormat), m_ScreenFormat.width, m_ScreenFormat.height,
                  static_cast<uint16_t>(m_BitsPerPixel), 0};
        size = m_FrameSize;
    }
    SetUnDispLineDib();
    AddFullScreen();
    if (m_Sink != nullptr)
        m_Sink->OnScreenInfo(&format, size);
}

// A different choice of applications changes what may be shown without any pixel on the screen
// changing, so no change report would bring the frame up to date.
void CVidRecorderManager::OnAppListOrDeskFlagChanged()
{
    AddFullScreen();
}

void CVidRecorderManager::AddFullScreen()
{
    KW_INFO_TRACE_THIS("CVidRecorderManager::AddFullScreen.");
    if (m_Thread != nullptr)
        m_Thread->RequestFullFrame();
}

// Prepares the two rows from which FillHidden draws its grid: m_RuledLine is light throughout,
// m_PlainLine light at every tenth pixel only. Their length follows the screen width and the frame
// depth, so they are rebuilt when either is set. Either both exist or neither does.
void CVidRecorderManager::SetUnDispLineDib()
{
    CKwMutexGuard guard(m_FrameLock);
    std::free(m_RuledLine);
    std::free(m_PlainLine);
    m_RuledLine = m_PlainLine = nullptr;
    const int width = m_ScreenFormat.width;
    const size_t row = static_cast<size_t>(FrameRowBytes(width, m_BitsPerPixel));
    if (row == 0)
        return;
    BYTE* ruled = static_cast<BYTE*>(std::malloc(row));
    if (ruled == nullptr) {
        KW_ERROR_TRACE_THIS("CVidRecorderManager.SetUnDispLineDib.Malloc Buffer error.");
        return;
    }
    BYTE* plain = static_cast<BYTE*>(std::malloc(row));
    if (plain == nullptr) {
        KW_ERROR_TRACE_THIS("CVidRecorderManager.SetUnDispLineDib.Malloc Buffer error.");
        std::free(ruled);
        return;
    }
    // Sets the padding at the row's end too, and is the whole pattern for depths other than 24 and
    // 32, which the loop below leaves out.
    std::memset(ruled, 50, row);
    std::memset(plain, 50, row);
    if (m_BitsPerPixel == 32 || m_BitsPerPixel == 24) {
        const int bytes = m_BitsPerPixel / 8;
        static const BYTE light[4] = {150, 100, 100, 0};
        static const BYTE dark[4] = {100, 50, 50, 0};
        for (int x = 0; x < width; ++x) {
            std::memcpy(ruled + x * bytes, light, bytes);
            // In a row 25 pixels wide, x = 0, 10 and 20 are light and the others dark. At 24 bits
            // only the first three bytes of each colour are copied.
            std::memcpy(plain + x * bytes, x % 10 == 0 ? light : dark, bytes);
        }
    }
    m_RuledLine = ruled;
    m_PlainLine = plain;
}

void CVidRecorderManager::FillHidden(const RECT& aRect)
{
    CKwMutexGuard guard(m_FrameLock);
    int x = aRect.left, y = aRect.top, w = aRect.right - aRect.left, h = aRect.bottom - aRect.top;
    if (!ClipRect(&x, &y, &w, &h, m_ScreenRect.left, m_ScreenRect.top, m_ScreenRect.right - m_ScreenRect.left,
                  m_ScreenRect.bottom - m_ScreenRect.top))
        return;
    if (m_FrameBuffer == nullptr)
        return;
    const int height = m_ScreenFormat.height;
    const int rowBytes = FrameRowBytes(m_ScreenFormat.width, m_BitsPerPixel);
    // Byte offsets within a row, to being exclusive: at 32 bits, x = 10 and w = 5 give 40 and 60.
    const int from = x * m_BitsPerPixel / 8;
    const int to = (x + w) * m_BitsPerPixel / 8;
    for (int row = y; row < y + h; ++row) {
        BYTE* line = m_FrameBuffer + static_cast<size_t>(height - 1 - row) * rowBytes;
        if (m_RuledLine != nullptr && m_PlainLine != nullptr) {
            // Row and offset are counted from the screen's corner, not the rectangle's, so the
            // grid runs on unbroken across neighbouring rectangles painted in different calls.
            const BYTE* pattern = row % 10 == 0 ? m_RuledLine : m_PlainLine;
            std::memcpy(line + from, pattern + from, to - from);
        } else {
            // A flat grey stands in when the pattern rows could not be allocated, so the area is
            // covered all the same.
            std::memset(line + from, 100, to - from);
        }
    }
}

int CVidRecorderManager::GetDibFromMirrorBuffer(RECT& aRect, int aBitsPerPixel, BYTE** aOut, DWORD* aOutSize,
                                                BOOL aAllocate)
{
    (void)aBitsPerPixel;
    (void)aOut;
    (void)aOutSize;
    (void)aAllocate;
    CKwMutexGuard buffer(m_BufferLock);
    CKwMutexGuard frame(m_FrameLock);
    return CopyLocked(aRect);
}

// Holding both locks over the whole list also means that GetFrame cannot hand out a frame with
// only some of the rectangles updated.
int CVidRecorderManager::CopyRects(std::vector<RECT>& aRects)
{
    CKwMutexGuard buffer(m_BufferLock);
    CKwMutexGuard frame(m_FrameLock);
    int copied = 0;
    for (RECT& r : aRects)
        copied += CopyLocked(r);
    return copied;
}

// Takes captures of 16 or 32 bits and writes 24 or 32; other depths give 0. Plain 32-bit output
// goes by whole rows, while 24-bit output and the alternate layout go pixel by pixel.
int CVidRecorderManager::CopyLocked(RECT& aRect)
{
    const int captureBits = m_ScreenFormat.bitsPerPixel;
    if (m_BitsPerPixel < 24 || m_CaptureBuffer == nullptr || m_CaptureRowBytes <= 0 ||
        (captureBits != 32 && captureBits != 16))
        return 0;
    int x = aRect.left, y = aRect.top, w = aRect.right - aRect.left, h = aRect.bottom - aRect.top;
    if (!ClipRect(&x, &y, &w, &h, m_ScreenRect.left, m_ScreenRect.top, m_ScreenRect.right - m_ScreenRect.left,
                  m_ScreenRect.bottom - m_ScreenRect.top))
        return 0;
    // Written back before the frame is tested, so the caller gets the cut rectangle even when
    // there is no frame and the result is 0.
    aRect = {x, y, x + w, y + h};
    if (m_FrameBuffer == nullptr)
        return 0;
    const int height = m_ScreenFormat.height;
    const int outBytes = m_BitsPerPixel / 8;
    const int outRow = FrameRowBytes(m_ScreenFormat.width, m_BitsPerPixel);
    const int inBytes = captureBits / 8;
    const BYTE* const in = m_CaptureBuffer + x * inBytes;
    const size_t inRow = static_cast<size_t>(m_CaptureRowBytes);
    BYTE* const out = m_FrameBuffer + x * outBytes;
    // The frame is bottom-up: screen row r is frame row height - 1 - r.
    auto outLine = [&](int aRow) { return out + static_cast<size_t>(height - 1 - aRow) * outRow; };
    if (outBytes == 4 && m_AlternateLayout == 0) {
        if (captureBits == 32) {
            for (int row = y; row < y + h; ++row)
                CopyRow32(outLine(row), in + row * inRow, static_cast<size_t>(w) * 4);
        } else {
            // Starts at the frame row of the topmost screen row and steps backwards through
            // memory. With a height of 1080 and y = 0, the first row written is 1079, then 1078.
            Widen565()(outLine(y), -static_cast<ptrdiff_t>(outRow), in + y * inRow, inRow, w, h);
        }
        return 1;
    }
    for (int row = y; row < y + h; ++row) {
        const BYTE* src = in + row * inRow;
        BYTE* dst = outLine(row);
        for (int col = 0; col < w; ++col, dst += outBytes) {
            uint32_t v;
            if (captureBits == 32) {
                v = static_cast<uint32_t>(src[col * 4]) | static_cast<uint32_t>(src[col * 4 + 1]) << 8 |
                    static_cast<uint32_t>(src[col * 4 + 2]) << 16 | static_cast<uint32_t>(src[col * 4 + 3]) << 24;
                // The alternate layout has the two low bytes exchanged: 0x00112233 becomes
                // 0x00113322. The top byte is dropped.
                if (m_AlternateLayout != 0)
                    v = ((v & 0xFFu) << 8 | (v >> 8 & 0xFFu) | (v & 0x00FF0000u));
            } else {
                const uint32_t s = static_cast<uint32_t>(src[col * 2]) | static_cast<uint32_t>(src[col * 2 + 1]) << 8;
                if (m_AlternateLayout != 0)
                    v = (s & 0xF800u) << 8 | (s & 0x001Fu) << 5 | ((s >> 2) & 0x1F8u);
                else
                    v = (s & 0xF800u) << 8 | (s & 0x07E0u) << 5 | (s & 0x001Fu) << 3;
            }
            // Stored byte by byte, lowest first, so that a 24-bit pixel writes exactly three bytes
            // and leaves its neighbour alone.
            dst[0] = static_cast<BYTE>(v);
            dst[1] = static_cast<BYTE>(v >> 8);
            dst[2] = static_cast<BYTE>(v >> 16);
            if (outBytes == 4)
                dst[3] = static_cast<BYTE>(v >> 24);
        }
    }
    return 1;
}
