/*
 * Turns the units passed to InputData into a picture of the shared screen and tells a sink when
 * there is something to fetch. InputData sends each unit by its type to TakeScreen, which sizes
 * the picture, or to TakePicture, which joins a frame's parts and decodes them into it. Both set
 * pending flags and call Notify, which posts a message to a hidden window; its procedure calls
 * Deliver, and that calls the sink. Screen information has to come before picture data, and Begin
 * before any notice. The viewer's state is guarded by m_Lock, while the single instance has a lock
 * of its own.
 */
#include "KwScreenViewer.h"

#include <cstring>

#include "KwLog.h"
#include "KwPlatformMsgQueue.h"

namespace {

constexpr UINT kNoticeMessage = WM_APP + 113;
const char kNoticeClass[] = "KwScreenViewerNotice";

// Guards the pointer only; the viewer it points to has its own m_Lock.
std::mutex g_BrowseLock;
CKwVideoEngineBrowse* g_Browse = nullptr;

LRESULT CALLBACK KwNoticeProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kNoticeMessage) {
        // The user data is zero while the window is being created and again after Stop, so a
        // message handled then reaches no viewer.
        if (auto* viewer = reinterpret_cast<CKwVideoEngineBrowse*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA)))
            viewer->Deliver();
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Style 0 lacks WS_VISIBLE, so the window never shows. It belongs to the calling thread, which
// must pump messages for notices to arrive. The result of RegisterClassA is not looked at: without
// the class, CreateWindowExA returns null and Begin reports that.
HWND KwMakeNoticeWindow()
{
    WNDCLASSA windowClass{};
    if (!GetClassInfoA(nullptr, kNoticeClass, &windowClass)) {
        windowClass.lpfnWndProc = &KwNoticeProc;
        windowClass.lpszClassName = kNoticeClass;
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, kNoticeClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

IVideoEngineBrowse* IVideoEngineBrowse::Instance()
{
    std::lock_guard<std::mutex> guard(g_BrowseLock);
    if (g_Browse == nullptr)
        g_Browse = new CKwVideoEngineBrowse();
    return g_Browse;
}

void IVideoEngineBrowse::Release()
{
    // The pointer is taken out under the lock but deleted after it, so the destructor's Stop runs
    // without g_BrowseLock held. With no instance the delete does nothing. A later Instance call
    // makes a new viewer, and pointers from earlier calls are no longer valid.
    CKwVideoEngineBrowse* browse;
    {
        std::lock_guard<std::mutex> guard(g_BrowseLock);
        browse = g_Browse;
        g_Browse = nullptr;
    }
    delete browse;
}

CKwVideoEngineBrowse::CKwVideoEngineBrowse() = default;

CKwVideoEngineBrowse::~CKwVideoEngineBrowse()
{
    Stop();
}

int CKwVideoEngineBrowse::Begin(HWND aViewWindow, IVideoEngineBrowseSink* aSink)
{
    KW_INFO_TRACE("CKwVideoEngineBrowse::Begin, view=" << aViewWindow);
    // Beginning again drops the earlier sink, window and picture first. If the new window cannot
    // be made, the viewer therefore stays stopped.
    Stop();
    HWND notice = KwMakeNoticeWindow();
    if (notice == nullptr) {
        KW_ERROR_TRACE("CKwVideoEngineBrowse::Begin, no notice window");
        return 1;
    }
    // Set before m_Notice is stored, so the first message Notify can post already finds its
    // viewer.
    SetWindowLongPtrA(notice, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    std::lock_guard<std::mutex> guard(m_Lock);
    m_View = aViewWindow;
    m_Sink = aSink;
    m_Notice = notice;
    return 0;
}

void CKwVideoEngineBrowse::Stop()
{
    // The handle is taken out under the lock and destroyed after it, because DestroyWindow calls
    // the window procedure before it returns. A second Stop finds a null handle and only resets
    // the fields again.
    HWND notice;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        notice = m_Notice;
        m_Notice = nullptr;
        m_View = nullptr;
        m_Sink = nullptr;
        m_Paused = m_Posted = m_RectsPending = m_RepaintPending = false;
        m_HasScreen = m_HasPicture = false;
        m_Picture.clear();
        m_Picture.shrink_to_fit();
        m_Assembling = false;
        m_Frame.clear();
        m_Frames = 0;
    }
    // Its queued notice goes with it. From another thread the window cannot be destroyed at once: it forgets the
    // viewer first and goes on its own thread.
    if (notice != nullptr) {
        SetWindowLongPtrA(notice, GWLP_USERDATA, 0);
        // WM_CLOSE passes through KwNoticeProc to DefWindowProcA, which destroys the window on the
        // thread that owns it.
        if (!DestroyWindow(notice))
            PostMessageA(notice, WM_CLOSE, 0, 0);
    }
}

void CKwVideoEngineBrowse::Pause()
{
    // Only notices are held back: InputData goes on decoding, so the picture is current when
    // Resume is called.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Paused = true;
}

void CKwVideoEngineBrowse::Resume()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Paused = false;
    // A picture that exists is announced even if nothing changed during the pause. m_Paused has to
    // be cleared before Notify, which otherwise posts nothing.
    m_RepaintPending = m_RepaintPending || m_HasPicture;
    Notify();
}

BOOL CKwVideoEngineBrowse::GetPictureSize(int32_t* aWidth, int32_t* aHeight, int32_t* aBitsPerPixel)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // The size is known from the screen information on, before there is a picture to copy. On
    // FALSE the outputs are left untouched.
    if (!m_HasScreen)
        return FALSE;
    if (aWidth != nullptr)
        *aWidth = static_cast<int32_t>(m_Screen.width);
    if (aHeight != nullptr)
        *aHeight = static_cast<int32_t>(m_Screen.height);
    if (aBitsPerPixel != nullptr)
        *aBitsPerPixel = static_cast<int32_t>(m_Screen.bitsPerPixel);
    return TRUE;
}

int CKwVideoEngineBrowse::InputData(const char* aData, DWORD aLength, DWORD aId)
{
    (void)aId;
    const auto* data = reinterpret_cast<const uint8_t*>(aData);
    if (data == nullptr || aLength < 4) {
        KW_ERROR_TRACE("CKwVideoEngineBrowse::InputData, a unit of " << aLength << " bytes refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    uint32_t type;
    // Copied rather than read through a cast pointer, since the caller's bytes need not be
    // aligned.
    std::memcpy(&type, data, 4);
    std::lock_guard<std::mutex> guard(m_Lock);
    switch (type) {
    case KW_SCREEN_UNIT_SCREEN:
        return TakeScreen(data, aLength);
    case KW_SCREEN_UNIT_PICTURE:
        return TakePicture(data, aLength);
    default:
        KW_ERROR_TRACE("CKwVideoEngineBrowse::InputData, a unit of type " << type << " refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
}

int CKwVideoEngineBrowse::TakeScreen(const uint8_t* aData, size_t aLength)
{
    KwScreenInfoUnit screen;
    if (KwScreenReadInfo(aData, aLength, screen) != KW_SCREEN_OK)
        return KW_SCREEN_ERR_BAD_UNIT;
    KW_INFO_TRACE("CKwVideoEngineBrowse::InputData, screen " << screen.width << "x" << screen.height);
    // The same size again (a restarted capture) keeps the picture until the key frame that follows.
    if (!m_HasScreen || screen.width != m_Screen.width || screen.height != m_Screen.height) {
        // Four bytes a pixel: 1920x1080 takes 8,294,400 bytes. The decoder is given this buffer
        // with m_Screen's size, so the two must change together.
        m_Picture.assign(static_cast<size_t>(screen.width) * screen.height * 4, 0);
        m_HasPicture = false;
    }
    m_Screen = screen;
    m_HasScreen = true;
    // A half-joined frame belongs to the earlier screen; its remaining parts are now refused until
    // a part 0 arrives.
    m_Assembling = false;
    m_RectsPending = true;
    Notify();
    return KW_SCREEN_OK;
}

int CKwVideoEngineBrowse::TakePicture(const uint8_t* aData, size_t aLength)
{
    KwScreenPictureHeader header;
    const uint8_t* part = nullptr;
    size_t partLength = 0;
    if (KwScreenReadPicture(aData, aLength, header, part, partLength) != KW_SCREEN_OK)
        return KW_SCREEN_ERR_BAD_UNIT;
    if (!m_HasScreen) {
        KW_WARNING_TRACE("CKwVideoEngineBrowse::InputData, picture data before the screen information dropped");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    // Part 0 starts a new frame whatever was under way. Later parts must follow without a gap: if
    // part 2 is expected and part 3 comes, the frame is given up and its other parts are refused
    // too.
    if (header.part == 0) {
        if (m_Assembling)
            KW_WARNING_TRACE("CKwVideoEngineBrowse::InputData, frame " << m_Part.frame << " lost (part " << m_Part.part
                                                                       << " of " << m_Part.parts << " missing)");
        m_Assembling = true;
        m_Part = header;
        m_Frame.clear();
    } else if (!m_Assembling || header.frame != m_Part.frame || header.part != m_Part.part ||
               header.parts != m_Part.parts || header.length != m_Part.length) {
        KW_WARNING_TRACE("CKwVideoEngineBrowse::InputData, part " << header.part << " of frame " << header.frame
                                                                  << " out of order, dropped");
        m_Assembling = false;
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    // m_Frame never grows past the announced length, so the subtraction cannot wrap. With 10 bytes
    // announced and 8 held, a part of 3 is refused.
    if (partLength > m_Part.length - m_Frame.size()) {
        KW_ERROR_TRACE("CKwVideoEngineBrowse::InputData, frame " << header.frame << " longer than announced");
        m_Assembling = false;
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    m_Frame.insert(m_Frame.end(), part, part + partLength);
    ++m_Part.part;
    // An unfinished frame is a success: of three parts, the first two return here and the third
    // goes on to decoding.
    if (m_Part.part < m_Part.parts)
        return KW_SCREEN_OK;
    m_Assembling = false;
    if (m_Frame.size() != m_Part.length) {
        KW_ERROR_TRACE("CKwVideoEngineBrowse::InputData, frame " << header.frame << " shorter than announced");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    bool key = false;
    if (m_Decoder.Decode(m_Frame.data(), m_Frame.size(), m_Picture.data(), static_cast<int>(m_Screen.width),
                         static_cast<int>(m_Screen.height), key) != KW_SCREEN_OK)
        return KW_SCREEN_ERR_BAD_UNIT;
    // Counts every decoded frame, including those before the first key frame.
    ++m_Frames;
    // Before the first key frame the picture is partial: it is not shown.
    m_HasPicture = m_HasPicture || key;
    if (m_HasPicture) {
        m_RepaintPending = true;
        Notify();
    }
    return KW_SCREEN_OK;
}

void CKwVideoEngineBrowse::Notify()
{
    // One message at a time is enough: ten frames decoded before it is handled give one OnRepaint.
    // If posting fails, m_Posted stays false and the flags stay set, so the next call tries again.
    if (m_Paused || m_Posted || m_Notice == nullptr || (!m_RectsPending && !m_RepaintPending))
        return;
    m_Posted = PostMessageA(m_Notice, kNoticeMessage, 0, 0) != FALSE;
}

void CKwVideoEngineBrowse::Deliver()
{
    IVideoEngineBrowseSink* sink;
    bool rects, repaint;
    KwScreenInfoUnit screen;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Cleared before the pause check. The pending flags survive a pause, and Resume can then
        // post a new message for them.
        m_Posted = false;
        if (m_Paused)
            return;
        sink = m_Sink;
        rects = m_RectsPending;
        repaint = m_RepaintPending;
        screen = m_Screen;
        m_RectsPending = m_RepaintPending = false;
    }
    if (sink == nullptr)
        return;
    // Outside the lock: the sink copies the picture.
    if (rects) {
        const RECT& i = screen.image;
        const RECT& r = screen.remote;
        sink->OnImageRect(i.left, i.top, i.right, i.bottom, static_cast<int32_t>(screen.bitsPerPixel), 1);
        sink->OnImageRect(r.left, r.top, r.right, r.bottom, static_cast<int32_t>(screen.bitsPerPixel), 0);
    }
    if (repaint)
        sink->OnRepaint(0);
}

DWORD CKwVideoEngineBrowse::GetFrameCount()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Frames;
}

int CKwVideoEngineBrowse::CopyPicture(BYTE* aBuffer, DWORD aCapacity, DWORD* aDelivered)
{
    if (aDelivered != nullptr)
        *aDelivered = 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    // All or nothing: the capacity is in bytes and must hold the whole picture, 1,228,800 for
    // 640x480. A refused call leaves the buffer untouched and reports 0 bytes if it can.
    if (!m_HasPicture || aBuffer == nullptr || aDelivered == nullptr || aCapacity < m_Picture.size()) {
        KW_WARNING_TRACE("CKwVideoEngineBrowse::CopyPicture, nothing delivered: capacity=" << aCapacity << " picture="
                                                                                           << m_Picture.size());
        return 1;
    }
    std::memcpy(aBuffer, m_Picture.data(), m_Picture.size());
    *aDelivered = static_cast<DWORD>(m_Picture.size());
    return 0;
}

int CKwVideoEngineBrowse::HasPicture()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Stays 1 when the same screen size is announced again, but falls to 0 on a new size until the
    // next key frame.
    return m_HasPicture ? 1 : 0;
}
