/*
 * Plays the video of an SWF movie in a host window by putting its own procedure in front of the
 * window's. Calls such as put_Movie, Play and Stop change the state under m_lock and post
 * kLookAgain. The host window's thread receives that message, timer ticks and paints through
 * FlashHostProc and draws in Show. While the movie plays, the current frame is worked out from the
 * clock, so late ticks skip frames and do not slow it down. The decoder and the record of what was
 * drawn last are used only in Show, outside the lock.
 */
#include "KwShockwaveFlash.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformErrors.h"
#include "KwPlatformGuid.h"
#include "KwPlatformMsgQueue.h"
#include "KwSwfVideo.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

const CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Enough of a file for any header: the frame rectangle is at most 17 bytes, compressed or not.
constexpr size_t kHeaderBytes = 4096;
// Posted to the host window: the movie or its state changed, the picture is to be drawn again.
constexpr UINT kLookAgain = WM_APP + 0x3A7;
constexpr UINT_PTR kFrameTimer = 0x5F;

class CKwShockwaveFlash;
// Guards Hosts(). It is never held together with a control's m_lock, so the two cannot block each
// other.
std::mutex g_hostsLock;
// Finds the control of a window. The pointers carry no reference, so SetHostWindow has to take an
// entry out before its control is deleted.
std::map<HWND, CKwShockwaveFlash*>& Hosts()
{
    static std::map<HWND, CKwShockwaveFlash*> hosts;
    return hosts;
}
// The host class's own procedure, which every host window is subclassed from.
std::atomic<WNDPROC> g_hostProc{nullptr};
LRESULT CALLBACK FlashHostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

class CKwShockwaveFlash : public IShockwaveFlash, public IKwHostedControl
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        // Both bases derive from IUnknown, so the casts pick one. IUnknown is always answered with
        // the IShockwaveFlash side, which keeps the object's identity the same for every caller.
        if (aIid == IID_IUnknown || aIid == IID_IShockwaveFlash)
            *aObject = static_cast<IShockwaveFlash*>(this);
        else if (aIid == IID_IKwHostedControl)
            *aObject = static_cast<IKwHostedControl*>(this);
        else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // On the host window's thread: the control draws there, answering its paints, its timer and kLookAgain.
    HRESULT SetHostWindow(HWND aHost) override
    {
        HWND old = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            old = m_host;
            m_host = aHost;
        }
        if (old != nullptr) {
            KillTimer(old, kFrameTimer);
            std::lock_guard<std::mutex> lock(g_hostsLock);
            // The old window keeps FlashHostProc as its procedure; without an entry its messages
            // go on to g_hostProc.
            Hosts().erase(old);
        }
        if (aHost != nullptr) {
            {
                std::lock_guard<std::mutex> lock(g_hostsLock);
                // Entered before the procedure is replaced, so the first message that arrives
                // through FlashHostProc already finds the control.
                Hosts()[aHost] = this;
            }
            const auto hostProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(aHost, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FlashHostProc)));
            // A window used as host before returns FlashHostProc itself. Storing that would make
            // the procedure call itself without end.
            if (hostProc != &FlashHostProc)
                g_hostProc = hostProc;
            LookAgain();
        }
        return S_OK;
    }

    // The host window's messages, on its thread.
    LRESULT OnHostMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        // The timer id is compared so that other timers of the host window still reach its own
        // procedure.
        if (aMessage == kLookAgain || (aMessage == WM_TIMER && aWParam == kFrameTimer)) {
            Show(aWindow, false);
            return 0;
        }
        if (aMessage == WM_PAINT) {
            Show(aWindow, true);
            return 0;
        }
        return CallWindowProcA(g_hostProc, aWindow, aMessage, aWParam, aLParam);
    }

    // Reads just the header here, before taking the lock, so that the file access does not hold up
    // drawing. A null path counts as an empty one. When the header cannot be read, the result is
    // E_FAIL with no frames and nothing playing, but the path is still taken as the new movie, so
    // the earlier one is not shown on.
    HRESULT put_Movie(BSTR aPath) override
    {
        std::u16string path = aPath != nullptr ? std::u16string(aPath) : std::u16string();
        std::string bytes;
        {
            std::ifstream file(KwUtf16ToUtf8(path.data(), path.size()), std::ios::binary);
            std::vector<char> head(kHeaderBytes);
            file.read(head.data(), static_cast<std::streamsize>(head.size()));
            // A file shorter than kHeaderBytes gives what it has, and one that did not open gives
            // nothing.
            bytes.assign(head.data(), static_cast<size_t>(file.gcount()));
        }
        KwSwfHeader header{};
        const bool read =
            KwReadSwfHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &header) == kKwSwfOk;
        std::lock_guard<std::mutex> lock(m_lock);
        m_path = path;
        m_frames = read ? std::max(header.m_frameCount, 0) : 0;
        m_rate = read ? header.m_frameRate : 0;
        m_shown = 0;
        m_since = GetTickCount64();
        m_playing = m_frames > 0;
        // A count and not a comparison of paths: giving the same path again also starts the movie
        // afresh.
        ++m_movie;
        // The variant without a lock, since m_lock is already held and cannot be taken twice.
        LookAgainLocked();
        return read ? S_OK : E_FAIL;
    }
    HRESULT get_Movie(BSTR* aPath) override
    {
        if (aPath == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aPath = SysAllocString(m_path.c_str());
        return S_OK;
    }
    HRESULT get_TotalFrames(LONG* aFrames) override
    {
        if (aFrames == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aFrames = m_frames;
        return S_OK;
    }
    HRESULT CurrentFrame(LONG* aFrame) override
    {
        if (aFrame == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aFrame = ShownLocked();
        return S_OK;
    }
    HRESULT get_Playing(VARIANT_BOOL* aPlaying) override
    {
        if (aPlaying == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aPlaying = m_playing ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_WMode(BSTR aMode) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The mode is kept for get_WMode and has no effect on the drawing.
        m_mode = aMode != nullptr ? std::u16string(aMode) : std::u16string();
        return S_OK;
    }
    HRESULT get_WMode(BSTR* aMode) override
    {
        if (aMode == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aMode = SysAllocString(m_mode.c_str());
        return S_OK;
    }
    HRESULT Play() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Restarts the clock at the current frame. After a stop this keeps the time spent stopped
        // from counting as played.
        Halt();
        m_playing = m_frames > 0;
        LookAgainLocked();
        return S_OK;
    }
    HRESULT Back() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Has to come before m_playing is cleared: once it is false, ShownLocked returns the old
        // m_shown and the frames played since would be lost.
        Halt();
        m_playing = false;
        // Frame 0 stays where it is and does not wrap to the last one.
        if (m_shown > 0)
            --m_shown;
        LookAgainLocked();
        return S_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Halt();
        m_playing = false;
        LookAgainLocked();
        return S_OK;
    }

private:
    // Private, so that the control can end only through Release.
    ~CKwShockwaveFlash() = default;

    // Under m_lock: the frame the clock has reached.
    LONG ShownLocked() const
    {
        if (!m_playing || m_frames <= 0 || m_rate <= 0)
            return m_shown;
        // With 12 frames a second, 2.5 s gives 30 frames passed. From m_shown 5 in a movie of 20
        // frames that is 35 % 20 = 15: the movie starts over at its end.
        const double passed = static_cast<double>(GetTickCount64() - m_since) * m_rate / 1000.0;
        return static_cast<LONG>((m_shown + static_cast<uint64_t>(std::floor(passed))) %
                                 static_cast<uint64_t>(m_frames));
    }
    // Under m_lock: the frame reached becomes the one to go on from.
    void Halt()
    {
        // The frame is taken first because it is counted from the old m_since. A part of a frame
        // already passed is dropped.
        m_shown = ShownLocked();
        m_since = GetTickCount64();
    }
    void LookAgain()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LookAgainLocked();
    }
    void LookAgainLocked()
    {
        // Posted and not sent: Show takes m_lock, which the caller holds here, so a message
        // handled at once would wait for it forever.
        if (m_host != nullptr)
            PostMessageA(m_host, kLookAgain, 0, 0);
    }

    // On the host's thread: a new movie is read from its start, and the picture of the frame reached is drawn
    // when it is not the one drawn last (always when answering a paint).
    void Show(HWND aWindow, bool aPaint)
    {
        LONG frame = 0;
        bool newMovie = false;
        std::string path;
        double rate = 0;
        {
            // What Show needs is copied under the lock; reading the movie and drawing then run
            // without it, and other threads are not kept waiting.
            std::lock_guard<std::mutex> lock(m_lock);
            frame = ShownLocked();
            if (m_movie != m_movieRead) {
                m_movieRead = m_movie;
                newMovie = true;
                path = KwUtf16ToUtf8(m_path.data(), m_path.size());
                rate = m_frames > 0 ? m_rate : 0;
            }
        }
        if (newMovie) {
            m_video.SetMovie(path);
            // No frame has this number, so the first picture of the new movie is always drawn.
            m_drawn = -1;
            m_drewPicture = false;
            // 12 frames a second give 1000 / 12 = 83 ms, and rates above 1000 are held at 1 ms.
            // Setting the same timer id again replaces the earlier interval. A movie without
            // frames or rate needs no ticks.
            if (rate > 0)
                SetTimer(aWindow, kFrameTimer, static_cast<UINT>(std::max(1.0, std::floor(1000.0 / rate))), nullptr);
            else
                KillTimer(aWindow, kFrameTimer);
        }
        // Ticks that come before the next frame is due end here, as do those of a stopped movie.
        if (!aPaint && frame == m_drawn && m_drewPicture)
            return;
        const KwSwfPicture* picture = m_video.PictureAt(frame);
        m_drawn = frame;
        m_drewPicture = true;
        PAINTSTRUCT paint;
        // A paint has to go through BeginPaint, which marks the area as drawn; otherwise Windows
        // would keep sending WM_PAINT.
        HDC dc = aPaint ? BeginPaint(aWindow, &paint) : GetDC(aWindow);
        if (dc == nullptr)
            return;
        Draw(aWindow, dc, picture);
        if (aPaint)
            EndPaint(aWindow, &paint);
        else
            ReleaseDC(aWindow, dc);
    }

    // The picture fills the client area with its shape kept, centred; black around it, or all black without one.
    static void Draw(HWND aWindow, HDC aDc, const KwSwfPicture* aPicture)
    {
        RECT client = {};
        GetClientRect(aWindow, &client);
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // A client rectangle starts at 0, 0, so right and bottom are its width and height.
        const LONG width = client.right, height = client.bottom;
        // These checks also keep the divisions below from dividing by zero.
        if (aPicture == nullptr || aPicture->m_width <= 0 || aPicture->m_height <= 0 || width <= 0 || height <= 0) {
            FillRect(aDc, &client, black);
            return;
        }
        RECT place = client;
        // Width over height, compared without division.
        const int64_t wide = static_cast<int64_t>(width) * aPicture->m_height;
        const int64_t tall = static_cast<int64_t>(height) * aPicture->m_width;
        // A client of 800 x 400 with a picture of 320 x 240 gives wide 192000 and tall 128000. The
        // height decides: 128000 / 240 = 533 wide, from 133 to 666. When both are equal, the
        // picture fills the whole client area.
        if (wide > tall) {
            const LONG shown = static_cast<LONG>(tall / aPicture->m_height);
            place.left = (width - shown) / 2;
            place.right = place.left + shown;
        } else if (tall > wide) {
            // The other way round, a client of 400 x 600 gives 96000 / 320 = 300 high, from 150 to
            // 450.
            const LONG shown = static_cast<LONG>(wide / aPicture->m_width);
            place.top = (height - shown) / 2;
            place.bottom = place.top + shown;
        }
        // Only the strips around the picture are filled. Blacking the whole area before each frame
        // would make it flicker. Strips without width or height are skipped.
        const RECT bands[] = {{0, 0, width, place.top},
                              {0, place.bottom, width, height},
                              {0, place.top, place.left, place.bottom},
                              {place.right, place.top, width, place.bottom}};
        for (const RECT& band : bands)
            if (band.right > band.left && band.bottom > band.top)
                FillRect(aDc, &band, black);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = aPicture->m_width;
        // A negative height tells GDI that the first row in memory is the top one.
        info.bmiHeader.biHeight = -aPicture->m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        SetStretchBltMode(aDc, COLORONCOLOR);
        StretchDIBits(aDc, place.left, place.top, place.right - place.left, place.bottom - place.top, 0, 0,
                      aPicture->m_width, aPicture->m_height, aPicture->m_bgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

    // Starts at 1 for the reference that MakeShockwaveFlash hands to its caller.
    std::atomic<ULONG> m_references{1};
    // Guards the fields from m_host to m_movie, which callers and the host's thread share.
    std::mutex m_lock;
    HWND m_host = nullptr;
    std::u16string m_path;
    std::u16string m_mode;
    LONG m_frames = 0;
    double m_rate = 0;
    // The frame at the time m_since; while playing, the current one comes from ShownLocked.
    LONG m_shown = 0;
    ULONGLONG m_since = 0;
    bool m_playing = false;
    unsigned m_movie = 0; // counts the movies given
    // Of the host window's thread.
    unsigned m_movieRead = 0;
    CKwSwfVideo m_video;
    LONG m_drawn = -1;
    bool m_drewPicture = false;
};

LRESULT CALLBACK FlashHostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwShockwaveFlash* control = nullptr;
    {
        // Held for the lookup alone. Handling a message can bring another one through this
        // procedure on the same thread, which would then lock it a second time.
        std::lock_guard<std::mutex> lock(g_hostsLock);
        const auto found = Hosts().find(aWindow);
        if (found != Hosts().end())
            control = found->second;
    }
    // The host holds the control until its window goes.
    if (control != nullptr)
        return control->OnHostMessage(aWindow, aMessage, aWParam, aLParam);
    const WNDPROC hostProc = g_hostProc;
    return hostProc != nullptr ? CallWindowProcA(hostProc, aWindow, aMessage, aWParam, aLParam)
                               : DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HRESULT MakeShockwaveFlash(IUnknown** aObject)
{
    // A failed allocation gives null, and so a null object together with E_OUTOFMEMORY, in place
    // of an exception passing through the COM call.
    auto* control = new (std::nothrow) CKwShockwaveFlash;
    *aObject = static_cast<IShockwaveFlash*>(control);
    return control != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The constructor of the global object registers the class and its name when the library is
// loaded, so that no other code has to call anything first.
struct CKwFlashRegistration
{
    CKwFlashRegistration()
    {
        KwPlatformRegisterClass(CLSID_ShockwaveFlash, &MakeShockwaveFlash);
        KwPlatformRegisterProgId("ShockwaveFlash.ShockwaveFlash", CLSID_ShockwaveFlash);
    }
} g_registration;

} // namespace
