/*
 * Plays either a pushed network stream through a DirectShow graph or a local Flash movie through a
 * hosted control. Put calls queue coded frames with their time stamps; the source filter's pins
 * pull them back through the Request methods, which decode into the pin's buffer. Open builds the
 * graph, pins, queues, window and decoders in that order, and any failure goes to Release, which
 * copes with a half-built state. The queues link the control thread with the pin workers, so Stop
 * and SeekTo abort them before touching the graph. A non-null m_flashWindow switches the control
 * methods to Flash.
 */
#include "CRenderImp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "CDMOAudioDecoder.h"
#include "CFrameFifo.h"
#include "CStreamRenderSource.h"
#include "CVideoCodec.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformAxHost.h"
#include "KwShockwaveFlash.h"
#include "KwPlatformErrors.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MediaPlayerPath.h"

namespace {

constexpr LONG kVideoWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kStopWaitMs = 100;

// Takes the pointer by reference and nulls it, so Release can run after a partly failed Open, or
// twice, without giving up a reference again.
template <typename Interface>
void ReleaseInterface(Interface*& aInterface)
{
    if (aInterface != nullptr)
        aInterface->Release();
    aInterface = nullptr;
}

// The default video renderer's window drawn through the window layer.
BOOL PlaceVideo(HWND aWindow, int aX, int aY, int aWidth, int aHeight)
{
    // Only place and size change; the window keeps its z-order and does not take the activation.
    return SetWindowPos(aWindow, nullptr, aX, aY, aWidth, aHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws one picture stretched over the whole client area, or black when there is no picture yet.
// aPaint tells a WM_PAINT call from a draw at any other time.
void DrawVideo(HWND aWindow, bool aPaint, const BITMAPINFOHEADER* aHeader, const BYTE* aBits)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region, without which WM_PAINT would keep coming. Each
    // way of getting the DC has its own release at the end, and the two must not be mixed.
    HDC dc = aPaint ? BeginPaint(aWindow, &paint) : GetDC(aWindow);
    if (dc == nullptr)
        return;
    RECT client = {};
    GetClientRect(aWindow, &client);
    if (aHeader != nullptr && aBits != nullptr) {
        BITMAPINFO info = {};
        info.bmiHeader = *aHeader;
        SetStretchBltMode(dc, COLORONCOLOR);
        // A bottom-up bitmap has a positive biHeight and a top-down one a negative, so the source
        // height is the absolute value; the header in info keeps the sign and so the row order.
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, aHeader->biWidth, std::abs(aHeader->biHeight), aBits,
                      &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (aPaint)
        EndPaint(aWindow, &paint);
    else
        ReleaseDC(aWindow, dc);
}

const KwDshowVideoPainter kVideoPainter = {&PlaceVideo, &DrawVideo};

// The constructor of this static object registers the painter during static initialisation, before
// any render can be created.
struct CVideoPainterRegistration
{
    CVideoPainterRegistration() { KwDshowSetVideoPainter(&kVideoPainter); }
} g_videoPainter;

} // namespace

// Steps from quiet to loud; the first matching line wins, so the order of the tests matters. For
// example -10000 gives -5000, -9000 gives -3000, -8000 gives -2000, -6000 gives -1000, -4000 gives
// -400 and 0 stays 0. The result jumps at the borders (-9001 gives -4500) but never falls as the
// input rises. Division truncates toward zero.
LONG RenderVolume(LONG aVolume)
{
    if (aVolume < -9000)
        return aVolume / 2;
    if (aVolume <= -8001)
        return aVolume / 3;
    if (aVolume <= -6001)
        return aVolume / 4;
    if (aVolume <= -4001)
        return aVolume / 6;
    return aVolume / 10;
}

IRender* CreateRender()
{
    // Null when memory is short; the caller must check.
    return new (std::nothrow) CRenderImp;
}

CRenderImp::CRenderImp() = default;

CRenderImp::~CRenderImp()
{
    Close();
}

// Builds everything for one stream and leaves it stopped; Run starts it. The pins must be rendered
// before the video window is attached, because rendering the video pin is what brings the renderer
// and its window into the graph. Nothing pulls samples yet, so queues and decoders can follow the
// pins.
bool CRenderImp::Open(HWND aDisplay, bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aFormatTag,
                      WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec, WORD aBlockAlign,
                      DWORD aAvgBytesPerSec, const BYTE* aCodecData, DWORD aCodecDataLength)
{
    if (!CreateGraph()) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create Graph Builder Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    if (!CreateSource(aHasVideo, aWidth, aHeight, aHasAudio, aChannels, aBitsPerSample, aSamplesPerSec)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create Source Filter Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    if (!RenderPins()) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Connect Pin Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    if (!CreateQueues(aHasVideo, aHasAudio)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create FIFO Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    m_hasVideo = aHasVideo;
    if (aHasVideo && !AttachVideoWindow(aDisplay)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Set Display Window Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    if (!CreateDecoders(aHasVideo, aWidth, aHeight, aHasAudio, aFormatTag, aChannels, aBitsPerSample, aSamplesPerSec,
                        aBlockAlign, aAvgBytesPerSec, aCodecData, aCodecDataLength)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create Decoder Error. LastError = " << GetLastError());
        Release();
        return false;
    }
    // The queues are made ready to take frames, so PutVideoFrame and PutAudioFrame can fill them
    // before Run.
    if (m_videoQueue != nullptr)
        m_videoQueue->Reset();
    if (m_audioQueue != nullptr)
        m_audioQueue->Reset();
    // Set last; this is the window RequestAudioSample notifies when the sound queue runs empty.
    m_display = aDisplay;
    return true;
}

// Makes the filter graph and fetches its four control interfaces. What was fetched before a
// failure stays in the members, and Open's call to Release gives it back.
bool CRenderImp::CreateGraph()
{
    if (m_graph != nullptr) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Graph Builder Already Exist.");
        return false;
    }
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&m_graph)) != S_OK) {
        m_graph = nullptr;
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create Graph Builder Failed.");
        return false;
    }
    // One row an interface: its id, the member that receives it and the line logged on failure. A
    // new interface needs a row here and a line in Release.
    struct Wanted
    {
        const IID* m_iid;
        void** m_into;
        const char* m_failure;
    };
    const Wanted wanted[] = {
        {&IID_IMediaControl, reinterpret_cast<void**>(&m_control),
         "MediaPlayer::CRenderImp::Get IID_IMediaControl Failed."},
        {&IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking),
         "MediaPlayer::CRenderImp::Get IID_IMediaSeeking Failed."},
        {&IID_IVideoWindow, reinterpret_cast<void**>(&m_videoWindow),
         "MediaPlayer::CRenderImp::Get IID_IVideoWindow Failed."},
        {&IID_IBasicAudio, reinterpret_cast<void**>(&m_audio), "MediaPlayer::CRenderImp::Get IID_IBasicAudio Failed."},
    };
    for (const Wanted& one : wanted) {
        if (m_graph->QueryInterface(*one.m_iid, one.m_into) != S_OK) {
            *one.m_into = nullptr;
            KW_INFO_TRACE(one.m_failure);
            return false;
        }
    }
    return true;
}

bool CRenderImp::CreateSource(bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aChannels, WORD aBits,
                              DWORD aRate)
{
    // The filter gets this object as its sample provider; that is how the pins' workers reach
    // RequestVideoSample, RequestAudioSample and ClearQueues. This object must therefore outlive
    // the pins' work.
    m_source = new (std::nothrow) CStreamRenderSource(this);
    if (m_source == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::new Source Filter Error.");
        return false;
    }
    if (m_graph->AddFilter(m_source, nullptr) != S_OK)
        return false;
    // A pin is made only for a stream that exists. The pin's format comes from these values, so
    // they must match what the decoders will put out.
    if ((aHasVideo && !m_source->CreateVideoPin(aWidth, aHeight)) ||
        (aHasAudio && !m_source->CreateAudioPin(aChannels, aBits, aRate))) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Open Video Pin Error.");
        return false;
    }
    return true;
}

// Lets the graph find and connect a renderer for each pin the source has. One pin that cannot be
// rendered fails the whole Open.
bool CRenderImp::RenderPins()
{
    for (int i = 0; i < m_source->GetPinCount(); ++i) {
        if (m_graph->Render(m_source->GetPin(i)) != S_OK) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::Render Pin Failed. LastError = " << GetLastError());
            return false;
        }
    }
    return true;
}

// A queue pointer left null means the stream is absent; the Put, Get and Request methods test for
// that instead of keeping flags.
bool CRenderImp::CreateQueues(bool aHasVideo, bool aHasAudio)
{
    if (aHasVideo) {
        m_videoQueue = new (std::nothrow) CFrameFifo;
        if (m_videoQueue == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Video FIFO Error.");
            return false;
        }
    }
    if (aHasAudio) {
        m_audioQueue = new (std::nothrow) CFrameFifo;
        if (m_audioQueue == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Audio FIFO Error.");
            return false;
        }
    }
    return true;
}

// Makes the renderer's window a child filling aWindow. Used by Open and again by SetDisplayWindow
// to move the picture to another window, so it must work on a running graph too.
bool CRenderImp::AttachVideoWindow(HWND aWindow)
{
    if (m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(aWindow)) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::put Display Window Owner Failed.");
        return false;
    }
    if (m_videoWindow->put_WindowStyle(kVideoWindowStyle) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::put Display Window Style Failed.");
        return false;
    }
    // GetWindowRect gives screen coordinates, of which only the size is of use: a rect from (300,
    // 200) to (940, 680) becomes 640 by 480 at the parent's origin.
    RECT rect = {};
    GetWindowRect(aWindow, &rect);
    if (m_videoWindow->SetWindowPosition(0, 0, rect.right - rect.left, rect.bottom - rect.top) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Set Display Window Pos Failed.");
        return false;
    }
    // The one step that may fail without failing the attach; it concerns activation, not the
    // picture.
    if (m_videoWindow->SetWindowForeground(0) != S_OK)
        KW_INFO_TRACE("MediaPlayer::CRenderImp::SetWindowForeground Failed.");
    // Mouse and keyboard messages of the video window go on to aWindow, which would otherwise not
    // see input over the picture.
    if (m_videoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(aWindow)) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Set MessageDrain Failed.");
        return false;
    }
    return true;
}

// Makes the decoders and the buffers that coded frames are popped into. What was made before a
// failure is freed by Release.
bool CRenderImp::CreateDecoders(bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aFormatTag,
                                WORD aChannels, WORD aBits, DWORD aRate, WORD aBlockAlign, DWORD aAvgBytes,
                                const BYTE* aCodecData, DWORD aCodecDataLength)
{
    if (aHasVideo) {
        // The size of one uncompressed 24-bit picture, used as the limit for a coded frame: 640 by
        // 480 gives 921600 bytes. A top-down picture has a negative height, which must not make
        // the size negative.
        m_videoFrameSize = (aHeight < 0 ? -aHeight : aHeight) * aWidth * 3;
        m_videoFrame = new (std::nothrow) BYTE[static_cast<size_t>(m_videoFrameSize)];
        if (m_videoFrame == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Video Decode Buffer Error.");
            return false;
        }
        m_videoDecoder = new (std::nothrow) CVideoCodec(false);
        if (m_videoDecoder == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Video Decoder Error.");
            return false;
        }
        if (!m_videoDecoder->Open(aWidth, aHeight, aWidth, aHeight, 0, 0)) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::Open Video Decoder Error.");
            return false;
        }
    }
    if (aHasAudio) {
        // One second of PCM sound as the limit for a coded frame: 2 channels of 16 bits at 44100
        // Hz give 2 * 16 / 8 * 44100 = 176400 bytes.
        m_audioFrameSize = aChannels * aBits / 8 * static_cast<int>(aRate);
        m_audioFrame = new (std::nothrow) BYTE[static_cast<size_t>(m_audioFrameSize)];
        if (m_audioFrame == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Audio Buffer Decode Error.");
            return false;
        }
        m_audioDecoder = new (std::nothrow) CDMOAudioDecoder;
        if (m_audioDecoder == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::new Audio Decoder Error.");
            return false;
        }
        // Open takes every value by address. They are this call's own copies, so whatever it
        // writes into them does not reach the caller; the cast only satisfies the parameter type.
        BYTE* codecData = const_cast<BYTE*>(aCodecData);
        if (!m_audioDecoder->Open(&aFormatTag, &aChannels, &aBits, &aRate, &aBlockAlign, &aAvgBytes, &codecData,
                                  &aCodecDataLength)) {
            KW_INFO_TRACE("MediaPlayer::CRenderImp::Open Audio Decoder Error.");
            return false;
        }
    }
    return true;
}

// The time stamp travels beside the frame as eight raw bytes, and RequestVideoSample pops it
// straight back into a LONGLONG. Both sides must keep the same type. False when the stream has no
// video.
bool CRenderImp::PutVideoFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength)
{
    if (m_videoQueue == nullptr)
        return false;
    return m_videoQueue->Push(aData, aLength, reinterpret_cast<const BYTE*>(&aTimeStamp), sizeof(aTimeStamp));
}

int CRenderImp::GetVideoFrameCount()
{
    return m_videoQueue != nullptr ? m_videoQueue->GetCount() : 0;
}

bool CRenderImp::PutAudioFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength)
{
    if (m_audioQueue == nullptr)
        return false;
    return m_audioQueue->Push(aData, aLength, reinterpret_cast<const BYTE*>(&aTimeStamp), sizeof(aTimeStamp));
}

int CRenderImp::GetAudioFrameCount()
{
    return m_audioQueue != nullptr ? m_audioQueue->GetCount() : 0;
}

// Runs on the video pin's worker and may wait in Pop until a frame comes or the queue is aborted.
// *aLength is the room in the buffer on entry and the bytes written on return. False means no
// sample could be given; true with length 0 means the frame is to be skipped.
bool CRenderImp::RequestVideoSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength)
{
    int length = 0;
    int stampLength = 0;
    if (m_videoQueue == nullptr ||
        !m_videoQueue->Pop(m_videoFrame, m_videoFrameSize, &length, reinterpret_cast<BYTE*>(aTimeStamp),
                           sizeof(*aTimeStamp), &stampLength)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::RequestVideoSample False.");
        return false;
    }
    BYTE* picture = nullptr;
    int pictureLength = 0;
    int width = 0;
    int height = 0;
    // A frame that cannot be decoded must not end the stream, so it counts as an empty sample.
    if (!m_videoDecoder->Decode(m_videoFrame, length, &picture, &pictureLength, &width, &height)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::RequestVideoSample, Decode Error.");
        *aLength = 0;
        return true;
    }
    // The picture is never cut to fit; one larger than the pin's buffer is refused whole.
    if (pictureLength > *aLength)
        return false;
    if (pictureLength > 0)
        std::memcpy(*aBuffer, picture, static_cast<size_t>(pictureLength));
    *aLength = pictureLength;
    return true;
}

// The sound twin of RequestVideoSample, with the same meaning of result and length. After a
// decoded take that leaves the queue empty it also tells the display window. The message is
// posted, not sent, so the pin's worker does not wait for the window's thread, which may itself be
// waiting for the worker in Stop.
bool CRenderImp::RequestAudioSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength)
{
    int length = 0;
    int stampLength = 0;
    if (m_audioQueue == nullptr ||
        !m_audioQueue->Pop(m_audioFrame, m_audioFrameSize, &length, reinterpret_cast<BYTE*>(aTimeStamp),
                           sizeof(*aTimeStamp), &stampLength)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::RequestAudioSample False.");
        return false;
    }
    BYTE* sound = nullptr;
    DWORD soundLength = 0;
    if (!m_audioDecoder->Decode(m_audioFrame, static_cast<DWORD>(length), &sound, &soundLength)) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::RequestAudioSample, Decode Error.");
        *aLength = 0;
        return true;
    }
    if (static_cast<int>(soundLength) > *aLength)
        return false;
    if (soundLength > 0)
        std::memcpy(*aBuffer, sound, soundLength);
    *aLength = static_cast<int>(soundLength);
    // The component pauses until more sound has come.
    if (m_audioQueue->GetCount() == 0 && m_display != nullptr)
        PostMessageW(m_display, kRenderAudioQueueEmpty, 0, 0);
    return true;
}

void CRenderImp::ClearQueues()
{
    // The pins are stopped and start again right after: their queues must take frames by then, or a pin's first
    // Pop would still see the seek's abort and end its stream.
    if (m_videoQueue != nullptr) {
        // Frames from before the seek are dropped here, so that none is played after it.
        m_videoQueue->Clear();
        m_videoQueue->Reset();
    }
    if (m_audioQueue != nullptr) {
        m_audioQueue->Clear();
        m_audioQueue->Reset();
    }
}

// Only the size of aRect counts; the picture or movie window is a child and stays at its parent's
// origin.
bool CRenderImp::UpdateRect(const RECT* aRect)
{
    if (aRect == nullptr)
        return false;
    const int width = aRect->right - aRect->left;
    const int height = aRect->bottom - aRect->top;
    if (m_flashWindow != nullptr)
        return MoveWindow(m_flashWindow, 0, 0, width, height, TRUE) != FALSE;
    // The interface exists even for a sound-only stream, so m_hasVideo decides whether there is a
    // window to move.
    if (m_videoWindow == nullptr || !m_hasVideo)
        return false;
    if (m_videoWindow->SetWindowPosition(0, 0, width, height) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::UpdateRect Set Display Window Pos Failed.");
        return false;
    }
    return true;
}

bool CRenderImp::Run()
{
    if (m_flashWindow != nullptr)
        return m_flash != nullptr && m_flash->Play() == S_OK;
    if (m_control == nullptr)
        return false;
    // Tested with FAILED because Run may return S_FALSE while the graph is still changing state,
    // which is no error. Pause and Stop do the same.
    if (FAILED(m_control->Run())) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Meida Control Run Failed.");
        return false;
    }
    return true;
}

bool CRenderImp::Pause()
{
    if (m_flashWindow != nullptr)
        return m_flash != nullptr && m_flash->Back() == S_OK;
    if (m_control == nullptr)
        return false;
    if (FAILED(m_control->Pause())) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Meida Control Pause Failed.");
        return false;
    }
    return true;
}

// A Flash movie accepts the call but does not move. For a stream the order is abort, seek, reset:
// a worker waiting in Pop could not otherwise stop for the seek, and a queue left aborted would
// give it no more frames.
bool CRenderImp::SeekTo(int aMilliseconds)
{
    if (m_flashWindow != nullptr)
        return true;
    if (m_control == nullptr)
        return false;
    // Pins blocked in a queue's Pop are let go first.
    if (m_videoQueue != nullptr)
        m_videoQueue->Abort();
    if (m_audioQueue != nullptr)
        m_audioQueue->Abort();
    // m_source needs no test of its own: after Open, m_control and m_source are either both set or
    // both released.
    m_source->Seek(aMilliseconds);
    if (m_videoQueue != nullptr)
        m_videoQueue->Reset();
    if (m_audioQueue != nullptr)
        m_audioQueue->Reset();
    return true;
}

// With a wait of 0 this only asks, never blocks. A graph still between two states refuses the
// seek. Flash has no m_control and so gets false.
bool CRenderImp::CanSeek()
{
    if (m_control == nullptr)
        return false;
    OAFilterState state = State_Stopped;
    if (m_control->GetState(0, &state) == VFW_S_STATE_INTERMEDIATE) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::CanSeek() Middle State, Can not Seek.");
        return false;
    }
    KW_INFO_TRACE("MediaPlayer::CRenderImp::CanSeek() state = " << state);
    return true;
}

// Aborts the queues first, since stopping the graph waits for workers that may be blocked in Pop.
// The queues stay aborted afterwards; SeekTo or ClearQueues makes them take frames again.
bool CRenderImp::Stop()
{
    KW_INFO_TRACE("MediaPlayer::CRenderImp::Stop() In");
    if (m_flashWindow != nullptr) {
        if (m_flash != nullptr)
            m_flash->Stop();
        return true;
    }
    if (m_control == nullptr)
        return false;
    if (m_videoQueue != nullptr)
        m_videoQueue->Abort();
    if (m_audioQueue != nullptr)
        m_audioQueue->Abort();
    if (FAILED(m_control->Stop())) {
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Meida Control Stop Failed.");
        return false;
    }
    OAFilterState state = State_Stopped;
    // Waits at most kStopWaitMs for the stop to finish. The outcome is only logged, and the result
    // is true either way.
    if (m_control->GetState(kStopWaitMs, &state) == VFW_S_STATE_INTERMEDIATE)
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Stop() Middle State.");
    else
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Stop() state = " << state);
    KW_INFO_TRACE("MediaPlayer::CRenderImp::Stop() Out");
    return true;
}

// Stops before freeing, because the workers use the queues, buffers and decoders that Release
// deletes. Can be called when nothing is open; Stop then returns false, which is ignored.
bool CRenderImp::Close()
{
    Stop();
    if (m_flashWindow == nullptr) {
        Release();
        return true;
    }
    // The control's reference is given up before its host window is destroyed.
    if (m_flash != nullptr)
        m_flash->Release();
    m_flash = nullptr;
    DestroyWindow(m_flashWindow);
    m_flashWindow = nullptr;
    return true;
}

// Moves the picture to another window, for going to full screen and back. m_display does not
// change, so the empty-queue message still goes to the window given to Open.
bool CRenderImp::SetDisplayWindow(bool aFullScreen, HWND aWindow)
{
    if (m_videoWindow == nullptr || !m_hasVideo)
        return false;
    if (!AttachVideoWindow(aWindow))
        return false;
    m_videoWindow->HideCursor(aFullScreen ? -1 : 0);
    return true;
}

bool CRenderImp::IsFullScreen()
{
    LONG mode = 0;
    return m_videoWindow != nullptr && m_videoWindow->get_FullScreenMode(&mode) == S_OK && mode != 0;
}

// Flash takes the call without effect. A stream's volume goes through RenderVolume first, so -6000
// reaches the renderer as -1000.
bool CRenderImp::SetVolume(LONG aVolume)
{
    if (m_flashWindow != nullptr)
        return true;
    if (m_audio == nullptr)
        return false;
    return m_audio->put_Volume(RenderVolume(aVolume)) == S_OK;
}

// Hosts the Flash control in a child window filling aWindow and loads the movie, without starting
// it by a Play call. The members are set only at the end, so a failure leaves the render as it
// was.
bool CRenderImp::OpenLocalFile(HWND aWindow, LPCWSTR aPath)
{
    KW_INFO_TRACE("MediaPlayer::CRenderImp::OpenLocalFile. File = " << MediaPlayerAnsiPath(aPath).c_str());
    // Registers the AtlAxWin class, which must exist before the window is made. That class reads
    // the window's title as the program id of the control to create.
    AtlAxWinInit();
    RECT client = {};
    GetClientRect(aWindow, &client);
    HWND host =
        CreateWindowExA(0, "AtlAxWin", "ShockwaveFlash.ShockwaveFlash", WS_CHILD | WS_VISIBLE, client.left, client.top,
                        client.right - client.left, client.bottom - client.top, aWindow, nullptr, nullptr, nullptr);
    IUnknown* control = nullptr;
    IShockwaveFlash* flash = nullptr;
    if (host == nullptr || AtlAxGetControl(host, &control) != S_OK ||
        control->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&flash)) != S_OK) {
        // Read before the cleanup calls, which could overwrite it.
        const DWORD error = GetLastError();
        if (control != nullptr)
            control->Release();
        if (host != nullptr)
            DestroyWindow(host);
        KW_INFO_TRACE("MediaPlayer::CRenderImp::Create Flash Ocx Error. ID = " << error);
        return false;
    }
    // The reference from AtlAxGetControl is no longer needed; flash holds its own from
    // QueryInterface until Close.
    control->Release();
    BSTR mode = SysAllocString(u" ");
    flash->put_WMode(mode);
    SysFreeString(mode);
    // The caller keeps ownership of a BSTR passed in, so it is freed right after the call.
    BSTR movie = SysAllocString(aPath);
    flash->put_Movie(movie);
    SysFreeString(movie);
    m_flashWindow = host;
    m_flash = flash;
    return true;
}

// 0 means no movie is open, -1 that the control could not answer. GetFlashCurrentFrame uses the
// same two values.
int CRenderImp::GetFlashTotalFrames()
{
    if (m_flashWindow == nullptr)
        return 0;
    LONG frames = -1;
    return m_flash != nullptr && m_flash->get_TotalFrames(&frames) == S_OK ? frames : -1;
}

int CRenderImp::GetFlashCurrentFrame()
{
    if (m_flashWindow == nullptr)
        return 0;
    LONG frame = -1;
    return m_flash != nullptr && m_flash->CurrentFrame(&frame) == S_OK ? frame : -1;
}

// Frees the stream side and nulls each pointer, so it fits any stage of a failed Open. The source
// and graph go first, as their pins call back for queues and decoders. The Flash members are left
// to Close.
void CRenderImp::Release()
{
    KW_INFO_TRACE("MediaPlayer::CRenderImp::Release() In");
    if (m_source != nullptr) {
        // The graph holds its own reference to the filter; removing it there comes before giving
        // up ours.
        if (m_graph != nullptr)
            m_graph->RemoveFilter(m_source);
        m_source->Release();
        m_source = nullptr;
    }
    ReleaseInterface(m_control);
    ReleaseInterface(m_seeking);
    ReleaseInterface(m_videoWindow);
    ReleaseInterface(m_audio);
    ReleaseInterface(m_graph);
    delete m_videoQueue;
    m_videoQueue = nullptr;
    delete m_audioQueue;
    m_audioQueue = nullptr;
    delete[] m_videoFrame;
    m_videoFrame = nullptr;
    delete[] m_audioFrame;
    m_audioFrame = nullptr;
    if (m_videoDecoder != nullptr)
        m_videoDecoder->Close();
    delete m_videoDecoder;
    m_videoDecoder = nullptr;
    if (m_audioDecoder != nullptr)
        m_audioDecoder->Close();
    delete m_audioDecoder;
    m_audioDecoder = nullptr;
    m_hasVideo = false;
    KW_INFO_TRACE("MediaPlayer::CRenderImp::Release() Out");
}
