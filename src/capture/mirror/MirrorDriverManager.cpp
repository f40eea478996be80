#include "MirrorDriverManager.h"

#include <cstring>
#include <string>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformCopyData.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "KwUserDisplayDevices.h"
#include "KwUserImages.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserSystem.h"
#include "MirrorCopyData.h"
#include "MirrorDriverBuffer.h"
#include "MirrorDriverImplement.h"
#include "MirrorDriverThread.h"

namespace {

constexpr UINT kWmSysColorChange = 0x0015;
constexpr UINT kWmPaletteChanged = 0x0311;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriod = 100;
constexpr const char* kSinkClass = "Vantorel Desktop Sink";
// A loop that does not end within this long is let go (it is never killed).
constexpr int kEndWaitMs = 5000;

bool EmptyRect(const RECT& aRect)
{
    return aRect.right <= aRect.left || aRect.bottom <= aRect.top;
}

// A pixel of the capture's format as a 32-bit DIB's (blue, green, red, 0) and back; palette pixels take the
// nearest entry.
DWORD PixelToRgb(const BYTE* aPixel, const MirrorScreenInfo& aInfo, const RGBQUAD* aPalette)
{
    switch (aInfo.bitsPerPixel) {
    case 32:
        return (static_cast<DWORD>(aPixel[2]) << 16) | (static_cast<DWORD>(aPixel[1]) << 8) | aPixel[0];
    case 16: {
        const DWORD v = static_cast<DWORD>(aPixel[0]) | (static_cast<DWORD>(aPixel[1]) << 8);
        auto part = [&](int aShift, int aMax) -> DWORD {
            return aMax == 0 ? 0 : (((v >> aShift) & aMax) * 255 + aMax / 2) / aMax;
        };
        return (part(aInfo.redShift, aInfo.redMax) << 16) | (part(aInfo.greenShift, aInfo.greenMax) << 8) |
               part(aInfo.blueShift, aInfo.blueMax);
    }
    default: {
        const RGBQUAD& c = aPalette[aPixel[0]];
        return (static_cast<DWORD>(c.rgbRed) << 16) | (static_cast<DWORD>(c.rgbGreen) << 8) | c.rgbBlue;
    }
    }
}

void RgbToPixel(DWORD aRgb, BYTE* aPixel, const MirrorScreenInfo& aInfo, const RGBQUAD* aPalette)
{
    const int r = (aRgb >> 16) & 255, g = (aRgb >> 8) & 255, b = aRgb & 255;
    switch (aInfo.bitsPerPixel) {
    case 32:
        aPixel[0] = static_cast<BYTE>(b);
        aPixel[1] = static_cast<BYTE>(g);
        aPixel[2] = static_cast<BYTE>(r);
        break;
    case 16: {
        auto part = [](int aValue, int aShift, int aMax) -> DWORD {
            return static_cast<DWORD>((aValue * aMax + 127) / 255) << aShift;
        };
        const DWORD v = part(r, aInfo.redShift, aInfo.redMax) | part(g, aInfo.greenShift, aInfo.greenMax) |
                        part(b, aInfo.blueShift, aInfo.blueMax);
        aPixel[0] = static_cast<BYTE>(v);
        aPixel[1] = static_cast<BYTE>(v >> 8);
        break;
    }
    default: {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            const int dr = r - aPalette[i].rgbRed, dg = g - aPalette[i].rgbGreen, db = b - aPalette[i].rgbBlue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        aPixel[0] = static_cast<BYTE>(best);
        break;
    }
    }
}

// A 32-bit top-down DIB section of aWidth x aHeight; NULL when it cannot be made.
HBITMAP NewDib32(int aWidth, int aHeight, void** aBits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = aWidth;
    info.bmiHeader.biHeight = -aHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, aBits, nullptr, 0);
}

} // namespace

UINT CMirrorDriverManager::DrawMessage()
{
    static const UINT message = RegisterWindowMessageA("Vantorel.Update.DrawRect");
    return message;
}

UINT CMirrorDriverManager::CopyMessage()
{
    static const UINT message = RegisterWindowMessageA("Vantorel.Update.CopyRect");
    return message;
}

UINT CMirrorDriverManager::MouseMessage()
{
    static const UINT message = RegisterWindowMessageA("Vantorel.Update.Mouse");
    return message;
}

CMirrorDriverManager::CMirrorDriverManager() : m_Buffer(new CMirrorDriverBuffer)
{
    DrawMessage();
    CopyMessage();
    MouseMessage();
    char path[1024] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, n);
    const size_t cut = folder.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut);
    m_Hooks = LoadLibraryA((folder + "/kwhooks.dll").c_str());
    if (m_Hooks != nullptr) {
        m_UnSetHooks = reinterpret_cast<KwUnSetHooksProc>(GetProcAddress(m_Hooks, "UnSetHooks"));
        m_SetHooks = reinterpret_cast<KwSetHooksProc>(GetProcAddress(m_Hooks, "SetHooks"));
    }
}

CMirrorDriverManager::~CMirrorDriverManager()
{
    if (m_Thread != nullptr)
        EndRecord();
    delete m_Buffer;
    ForgetDisplayCursor();
    if (m_Hooks != nullptr)
        FreeLibrary(m_Hooks);
}

void CMirrorDriverManager::SetFrequency(int aFrequency)
{
    // 0 keeps its meaning (the default period); anything else stays within 1..30 rounds a second.
    m_Frequency.store(aFrequency == 0 ? 0 : std::min(std::max(aFrequency, 1), 30));
}

BYTE* CMirrorDriverManager::GetFrameBuffer() const
{
    return m_Buffer->MainBuffer();
}

int CMirrorDriverManager::BeginRecord()
{
    KW_INFO_TRACE("CMirrorDriverManager::Enter BeginRecord.");
    if (m_RecordState.load() == 1)
        return 0;
    m_RecordState.store(0);
    if (m_Thread != nullptr) {
        m_Thread->Join(kEndWaitMs);
        m_Thread->Destory(0);
        m_Thread = nullptr;
    }
    m_Thread = new CMirrorDriverThread;
    if (m_Thread->Init(this) == 0) {
        m_Thread->Destory(0);
        m_Thread = nullptr;
        return 0;
    }
    m_Thread->WaitStarted();
    m_RecordState.store(1);
    KW_INFO_TRACE("CMirrorDriverManager::Leave BeginRecord.");
    return 1;
}

int CMirrorDriverManager::EndRecord()
{
    KW_INFO_TRACE("CMirrorDriverManager::EndRecord.");
    if (m_Thread != nullptr) {
        m_Thread->Stop();
        PostThreadMessageA(m_Thread->GetThreadId(), WM_QUIT, 0, 0);
        const bool left = m_Thread->WaitLoopLeft(kEndWaitMs);
        // A join that times out lets the thread go (detached), so Destory never deletes it under itself.
        if (m_Thread->Join(left ? kEndWaitMs : 1) != 0) {
            // Rule: no thread is killed; it is let go with what it uses (this manager stays alive for it).
            KW_ERROR_TRACE("CMirrorDriverManager::EndRecord. capture thread did not end, let go.");
            m_Thread->Destory(0);
            m_Thread = nullptr;
            m_RecordState.store(0);
            return 0;
        }
        m_Thread->Destory(0);
        m_Thread = nullptr;
    }
    m_RecordState.store(0);
    return 1;
}

int CMirrorDriverManager::StartMirror()
{
    KW_INFO_TRACE_THIS("CMirrorDriverManager::InitVideoDriver.");
    KW_INFO_TRACE("CMirrorDriverManager::StartMirror.InitVideoDriver error.");
    if (InitOtherInfo() == 0)
        return 0;
    EnsureTimer();
    m_Buffer->SetManager(this);
    m_ScreenRect = RECT{0, 0, m_ScreenInfo.width, m_ScreenInfo.height};
    // A display that shows a pointer of its own always has one: drawn from the start, and after a restart that
    // the hooks' notices of a change may have missed.
    if (m_Cursor == nullptr && m_Source->m_CursorImage != nullptr && m_Source->m_CursorImage(m_DisplayCursor))
        m_Cursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(m_DisplayCursor.m_Serial));
    return 1;
}

int CMirrorDriverManager::StopMirror()
{
    KW_INFO_TRACE("CMirrorDriverManager::StopMirror.");
    StartStophookdll(0);
    if (m_SinkWindow != nullptr) {
        if (m_TimerId != 0)
            KillTimer(m_SinkWindow, kTimerId);
        DestroyWindow(m_SinkWindow);
        UnregisterClassA(kSinkClass, nullptr);
        m_SinkWindow = nullptr;
    }
    m_TimerId = 0;
    KW_INFO_TRACE_THIS("CMirrorDriverManager::ShutdownVideoDriver.");
    return 1;
}

bool CMirrorDriverManager::EnsureTimer()
{
    if (m_SinkWindow == nullptr)
        return false;
    if (m_TimerId == 0)
        m_TimerId = SetTimer(m_SinkWindow, kTimerId, kTimerPeriod, nullptr);
    return m_TimerId != 0;
}

int CMirrorDriverManager::InitOtherInfo()
{
    if (InitBitmap() == 0) {
        KW_ERROR_TRACE("CMirrorDriverManager::InitOtherInfo.InitBitmap error.");
        return 0;
    }
    KwMirrorThunkBitmapInfo(m_BitmapInfo, m_TrueColour);
    KwMirrorSetPixFormat(m_BitmapInfo, m_TrueColour, m_ScreenRect.right, m_ScreenRect.bottom, m_ScreenInfo);
    m_BytesPerRow = m_ScreenInfo.width * m_ScreenInfo.bitsPerPixel / 8;
    if (KwMirrorSetPixShifts(m_BitmapInfo, m_TrueColour, m_ScreenInfo) == 0) {
        KW_ERROR_TRACE("CMirrorDriverManager::InitOtherInfo.SetPixShifts error.");
        return 0;
    }
    if (SetPalette() == 0) {
        KW_ERROR_TRACE("CMirrorDriverManager::InitOtherInfo.SetPalette error.");
        return 0;
    }
    if (InitWindow() == 0) {
        KW_ERROR_TRACE("CMirrorDriverManager::InitOtherInfo.InitWindow error.");
        return 0;
    }
    return 1;
}

int CMirrorDriverManager::InitBitmap()
{
    KW_INFO_TRACE("CMirrorDriverManager::InitBitmap.");
    EnumMonitors();
    m_Source = KwPlatformScreen();
    char why[256] = {};
    if (!m_Source->m_Open(why, sizeof(why))) {
        KW_ERROR_TRACE_THIS("CMirrorDriverManager::InitBitmap. screen " << m_Source->m_Name << ": " << why);
        return 0;
    }
    if (!m_Source->m_Format(m_Format) || m_Format.m_Width <= 0 || m_Format.m_Height <= 0 || m_Format.m_Width > 32767 ||
        m_Format.m_Height > 32767) {
        KW_ERROR_TRACE_THIS("CMirrorDriverManager::InitBitmap. no screen format");
        return 0;
    }
    m_ScreenOffset = m_Format.m_Origin;
    m_ScreenRect = RECT{0, 0, m_Format.m_Width, m_Format.m_Height};
    std::memset(&m_BitmapInfo, 0, sizeof(m_BitmapInfo));
    BITMAPINFOHEADER& header = m_BitmapInfo.bmiHeader;
    header.biSize = 40;
    header.biWidth = m_Format.m_Width;
    header.biHeight = -m_Format.m_Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(m_Format.m_BitsPerPixel);
    header.biCompression = BI_RGB;
    if (m_Format.m_BitsPerPixel == 16) {
        header.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {m_Format.m_RedMask, m_Format.m_GreenMask, m_Format.m_BlueMask};
        std::memcpy(m_BitmapInfo.bmiColors, masks, sizeof(masks));
    }
    m_TrueColour = m_Format.m_TrueColour;
    return 1;
}

int CMirrorDriverManager::SetPalette()
{
    if (m_TrueColour)
        return 1;
    if (m_Source == nullptr)
        return 0;
    const UINT n = m_Source->m_Palette(m_BitmapInfo.bmiColors, 256);
    // Entries the display does not fill follow the bits of their index.
    for (UINT j = n; j < 256; ++j) {
        m_BitmapInfo.bmiColors[j] = RGBQUAD{static_cast<BYTE>((j & 4) ? 255 : 0), static_cast<BYTE>((j & 2) ? 255 : 0),
                                            static_cast<BYTE>((j & 1) ? 255 : 0), 0};
    }
    return n > 0 ? 1 : 0;
}

void CMirrorDriverManager::EnumMonitors()
{
    m_MonitorCount = 0;
    for (MirrorMonitorInfo& m : m_Monitors)
        m = MirrorMonitorInfo{};
    DISPLAY_DEVICEA device{};
    device.cb = sizeof(device);
    int secondary = -1;
    for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &device, 0); ++i) {
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0 ||
            (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0)
            continue;
        ++m_MonitorCount;
        if ((device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) == 0)
            secondary = static_cast<int>(i);
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    if (m_MonitorCount >= 1 && EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        m_Monitors[0].m_Width = static_cast<int>(mode.dmPelsWidth);
        m_Monitors[0].m_Height = static_cast<int>(mode.dmPelsHeight);
        m_Monitors[0].m_BitsPerPixel = static_cast<int>(mode.dmBitsPerPel);
        m_Monitors[0].m_X = mode.dmPosition.x;
        m_Monitors[0].m_Y = mode.dmPosition.y;
    }
    if (m_MonitorCount >= 2 && secondary >= 0 &&
        EnumDisplayDevicesA(nullptr, static_cast<DWORD>(secondary), &device, 0)) {
        std::memcpy(m_Monitors[1].m_DeviceName, device.DeviceName, sizeof(m_Monitors[1].m_DeviceName));
        m_Monitors[1].m_DeviceName[31] = 0;
        if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
            m_Monitors[1].m_Width = static_cast<int>(mode.dmPelsWidth);
            m_Monitors[1].m_Height = static_cast<int>(mode.dmPelsHeight);
            m_Monitors[1].m_BitsPerPixel = static_cast<int>(mode.dmBitsPerPel);
            m_Monitors[1].m_X = mode.dmPosition.x;
            m_Monitors[1].m_Y = mode.dmPosition.y;
        }
    }
    m_Monitors[2].m_X = GetSystemMetrics(SM_XVIRTUALSCREEN);
    m_Monitors[2].m_Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    m_Monitors[2].m_Width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    m_Monitors[2].m_Height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    m_Monitors[2].m_BitsPerPixel = m_Monitors[0].m_BitsPerPixel;
}

int CMirrorDriverManager::InitWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SinkProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kSinkClass;
    if (RegisterClassA(&wc) == 0) {
        UnregisterClassA(kSinkClass, nullptr);
        if (RegisterClassA(&wc) == 0) {
            KW_ERROR_TRACE_THIS("CMirrorDriverManager::InitWindow.RegisterClassEx.FAILED code:" << GetLastError());
            return 0;
        }
    }
    m_SinkWindow = CreateWindowExA(0, kSinkClass, "VTMirrorSink", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                   400, 200, nullptr, nullptr, nullptr, nullptr);
    if (m_SinkWindow == nullptr) {
        KW_ERROR_TRACE_THIS("CMirrorDriverManager::InitWindow.CreateWindow.FAILED ");
        return 0;
    }
    SetWindowLongPtrA(m_SinkWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return 1;
}

LRESULT CALLBACK CMirrorDriverManager::SinkProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CMirrorDriverManager* manager = reinterpret_cast<CMirrorDriverManager*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
    if (manager == nullptr)
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    switch (aMessage) {
    case kWmSysColorChange:
    case kWmPaletteChanged:
        if (manager->SetPalette() == 0)
            PostQuitMessage(0);
        return 0;
    case WM_COPYDATA: {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(aLParam);
        if (data != nullptr && data->dwData == KW_MIRROR_COPYDATA_TAG)
            manager->OnCopyData(data->lpData, data->cbData);
        return 0;
    }
    case WM_DISPLAYCHANGE:
        manager->OnDisplayChange();
        return 0;
    default:
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
}

int CMirrorDriverManager::OnCopyData(const void* aData, size_t aSize)
{
    std::vector<RECT> rects;
    KwMirrorParseCopyData(aData, aSize, rects);
    int posted = 0;
    for (const RECT& r : rects) {
        // Outside text: clipped to the virtual screen before the 16-bit packing, so nothing wraps.
        const LONG vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const LONG left = std::max<LONG>(r.left, vx), top = std::max<LONG>(r.top, vy);
        const LONG right = std::min<LONG>(r.right, vx + GetSystemMetrics(SM_CXVIRTUALSCREEN));
        const LONG bottom = std::min<LONG>(r.bottom, vy + GetSystemMetrics(SM_CYVIRTUALSCREEN));
        if (right <= left || bottom <= top)
            continue;
        const WPARAM w = (static_cast<DWORD>(top) << 16) | (static_cast<DWORD>(left) & 0xFFFF);
        const LPARAM l = static_cast<LPARAM>((static_cast<DWORD>(bottom) << 16) | (static_cast<DWORD>(right) & 0xFFFF));
        if (PostMessageA(m_SinkWindow, DrawMessage(), w, l))
            ++posted;
    }
    return posted;
}

void CMirrorDriverManager::OnDisplayChange()
{
    m_DisplayChanged.store(true);
    m_DriverFlag.store(1);
}

int CMirrorDriverManager::SethookMechanism(int aHookAll, int aHookDriver)
{
    KW_INFO_TRACE_THIS("CMirrorDriverManager::SethookMechanism,hookall:" << aHookAll << " hookdriver:" << aHookDriver);
    m_SwitchPending = false;
    if (aHookAll == 0) {
        m_HooksWanted = false;
        m_DriverFlag.store(aHookDriver);
    } else if (aHookDriver == 1) {
        m_HooksWanted = false;
        m_DriverFlag.store(1);
    } else {
        m_HooksWanted = true;
        m_DriverFlag.store(0);
    }
    m_HookChanged = m_HooksWanted != m_HooksLastChosen;
    m_HooksLastChosen = m_HooksWanted;
    if (m_DriverFlag.load() == 1)
        m_SwitchPending = true;
    return 0;
}

void CMirrorDriverManager::StartStophookdll(int aEnable)
{
    KW_INFO_TRACE_THIS("CMirrorDriverManager::StartStophookdll,enable:" << aEnable
                                                                        << " threadid:" << GetCurrentThreadId());
    if (aEnable != 0) {
        if (m_SetHooks != nullptr)
            m_HooksRunning = m_SetHooks(GetCurrentThreadId(), DrawMessage(), CopyMessage(), MouseMessage()) != 0;
    } else if (m_HooksRunning) {
        if (m_UnSetHooks != nullptr)
            m_UnSetHooks(GetCurrentThreadId());
        m_HooksRunning = false;
    }
}

void CMirrorDriverManager::CopyScreenRect(const RECT& aRect, BYTE* aBits, int aStride)
{
    if (m_Source == nullptr || m_DriverFlag.load() != 0)
        return;
    m_Source->m_Copy(aRect, aBits, aStride);
}

void CMirrorDriverManager::BroadcastScreenInfo()
{
    if (m_Owner != nullptr)
        m_Owner->BroadcastScreenInfo();
}

bool CMirrorDriverManager::GetCursorPos(POINT& aPoint) const
{
    return m_Source != nullptr && m_Source->m_CursorPos(aPoint);
}

void CMirrorDriverManager::ForgetDisplayCursor()
{
    if (m_DisplayCursorIcon != nullptr)
        DestroyIcon(m_DisplayCursorIcon);
    m_DisplayCursorIcon = nullptr;
    m_DisplayCursorSerial = 0;
}

HICON CMirrorDriverManager::DisplayCursorIcon(POINT& aHotspot)
{
    if (m_Source == nullptr || m_Source->m_CursorImage == nullptr || !m_Source->m_CursorImage(m_DisplayCursor))
        return nullptr;
    const CKwScreenCursor& c = m_DisplayCursor;
    if (m_DisplayCursorIcon != nullptr && m_DisplayCursorSerial == c.m_Serial) {
        aHotspot = c.m_Hotspot;
        return m_DisplayCursorIcon;
    }
    ForgetDisplayCursor();
    // On a canvas of the system cursor size, so that drawing at that size never stretches the picture.
    const int w = GetSystemMetrics(SM_CXCURSOR), h = GetSystemMetrics(SM_CYCURSOR);
    if (w <= 0 || h <= 0)
        return nullptr;
    void* bits = nullptr;
    HBITMAP colour = NewDib32(w, h, &bits);
    if (colour == nullptr)
        return nullptr;
    // The mask: 1 (see-through) where the picture is transparent, rows padded to 16 bits.
    const int maskStride = ((w + 15) / 16) * 2;
    std::vector<BYTE> mask(static_cast<size_t>(maskStride) * h, 0xFF);
    DWORD* out = static_cast<DWORD*>(bits);
    for (int y = 0; y < h && y < c.m_Height; ++y) {
        for (int x = 0; x < w && x < c.m_Width; ++x) {
            const DWORD p = c.m_Pixels[static_cast<size_t>(y) * c.m_Width + x];
            out[static_cast<size_t>(y) * w + x] = p;
            if ((p >> 24) >= 128)
                mask[static_cast<size_t>(y) * maskStride + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        }
    }
    HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, mask.data());
    ICONINFO icon{};
    icon.fIcon = FALSE;
    icon.xHotspot = static_cast<DWORD>(std::max<LONG>(c.m_Hotspot.x, 0));
    icon.yHotspot = static_cast<DWORD>(std::max<LONG>(c.m_Hotspot.y, 0));
    icon.hbmMask = maskBitmap;
    icon.hbmColor = colour;
    m_DisplayCursorIcon = maskBitmap != nullptr ? CreateIconIndirect(&icon) : nullptr;
    if (maskBitmap != nullptr)
        DeleteObject(maskBitmap);
    DeleteObject(colour);
    if (m_DisplayCursorIcon == nullptr)
        return nullptr;
    m_DisplayCursorSerial = c.m_Serial;
    aHotspot = c.m_Hotspot;
    return m_DisplayCursorIcon;
}

void CMirrorDriverManager::DrawCursor(BYTE* aBits, int aStride)
{
    const RECT last = m_CursorRect;
    POINT at{0, 0};
    if (m_Cursor == nullptr || aBits == nullptr || !GetCursorPos(at)) {
        // Nothing to draw: the last picture gives way to the screen's pixels.
        if (!EmptyRect(last))
            CopyScreenRect(last, aBits, aStride);
        m_CursorRect = RECT{0, 0, 0, 0};
        return;
    }
    // A display that shows a pointer of its own gives the picture the person sees (its notices' handles are its
    // own, never the layer's icons); else the cursor to draw is one of the layer's icons.
    POINT hotspot{0, 0};
    HICON icon = DisplayCursorIcon(hotspot);
    ICONINFO info{};
    if (icon == nullptr && GetIconInfo(m_Cursor, &info)) {
        icon = m_Cursor;
        hotspot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
    } else if (icon == nullptr) {
        icon = m_Cursor;
    }
    at.x -= hotspot.x;
    at.y -= hotspot.y;
    at.x -= m_ScreenOffset.x;
    at.y -= m_ScreenOffset.y;
    const RECT full{at.x, at.y, at.x + GetSystemMetrics(SM_CXCURSOR), at.y + GetSystemMetrics(SM_CYCURSOR)};
    const RECT r{std::max(full.left, m_ScreenRect.left), std::max(full.top, m_ScreenRect.top),
                 std::min(full.right, m_ScreenRect.right), std::min(full.bottom, m_ScreenRect.bottom)};
    // The screen's own pixels under the last and the new picture: a cursor is never drawn over a picture of
    // itself (an inverting or shaded one would wear the pixels away).
    if (!EmptyRect(last))
        CopyScreenRect(last, aBits, aStride);
    if (EmptyRect(r)) {
        m_CursorRect = RECT{0, 0, 0, 0};
        return;
    }
    m_CursorRect = r;
    CopyScreenRect(r, aBits, aStride);
    if (icon == nullptr || m_DriverFlag.load() != 0)
        return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    void* canvasBits = nullptr;
    HBITMAP canvas = NewDib32(w, h, &canvasBits);
    HDC dc = canvas != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
    if (dc == nullptr) {
        if (canvas != nullptr)
            DeleteObject(canvas);
        return;
    }
    HGDIOBJ old = SelectObject(dc, canvas);
    const int bytes = m_ScreenInfo.bitsPerPixel / 8;
    DWORD* px = static_cast<DWORD*>(canvasBits);
    std::vector<DWORD> before(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = aBits + static_cast<size_t>(r.top + y) * aStride + static_cast<size_t>(r.left) * bytes;
        for (int x = 0; x < w; ++x)
            before[static_cast<size_t>(y) * w + x] = PixelToRgb(row + x * bytes, m_ScreenInfo, m_BitmapInfo.bmiColors);
    }
    std::memcpy(px, before.data(), before.size() * sizeof(DWORD));
    DrawIconEx(dc, full.left - r.left, full.top - r.top, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    GdiFlush();
    // Only the pixels the picture touched: the rest keep the screen's exact values.
    for (int y = 0; y < h; ++y) {
        BYTE* row = aBits + static_cast<size_t>(r.top + y) * aStride + static_cast<size_t>(r.left) * bytes;
        for (int x = 0; x < w; ++x) {
            const DWORD now = px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
            if (now != before[static_cast<size_t>(y) * w + x])
                RgbToPixel(now, row + x * bytes, m_ScreenInfo, m_BitmapInfo.bmiColors);
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
}
