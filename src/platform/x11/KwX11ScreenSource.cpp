#include "KwX11ScreenSource.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwGdiTypes.h"
#include "KwX11Display.h"
#include "KwUserSystem.h"

namespace {

struct CKwX11ScreenState
{
    std::mutex m_Mutex; // the fields below, and the copies
    bool m_Tried = false;
    bool m_Open = false;
    std::string m_Why;
    xcb_connection_t* m_Connection = nullptr;
    xcb_screen_t* m_Screen = nullptr;
    int m_Depth = 0;
    int m_PixelBits = 0; // bits per pixel of the images
    int m_ScanlinePad = 32;
    DWORD m_Masks[3] = {0, 0, 0};
    int m_Width = 0;
    int m_Height = 0;
    bool m_Shm = false;
    xcb_shm_seg_t m_Segment = 0;
    int m_ShmId = -1;
    BYTE* m_ShmData = nullptr;
    size_t m_ShmSize = 0;
    uint8_t m_DamageEvent = 0;
    uint8_t m_FixesEvent = 0;
    uint8_t m_RandrEvent = 0;
    bool m_Randr = false;
};

CKwX11ScreenState& ScreenState()
{
    static CKwX11ScreenState* screen = new CKwX11ScreenState;
    return *screen;
}

// Apart from the state's lock: a notice never waits for a copy.
CKwScreenWatchers& Watchers()
{
    static CKwScreenWatchers* watchers = new CKwScreenWatchers;
    return *watchers;
}

void TellScreenWatchers(const RECT* aRect, HCURSOR aCursor)
{
    Watchers().Tell(aRect, aCursor);
}

void ScreenEvents(xcb_connection_t* aConnection, uint8_t aDamage, uint8_t aFixes, uint8_t aRandr, bool aHasRandr)
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(aConnection)) {
        const uint8_t type = event->response_type & 0x7F;
        if (type == aDamage + XCB_DAMAGE_NOTIFY) {
            const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const RECT r{d->area.x, d->area.y, d->area.x + d->area.width, d->area.y + d->area.height};
            TellScreenWatchers(&r, nullptr);
        } else if (type == aFixes + XCB_XFIXES_CURSOR_NOTIFY) {
            const auto* c = reinterpret_cast<const xcb_xfixes_cursor_notify_event_t*>(event);
            TellScreenWatchers(nullptr, reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(c->cursor_serial)));
        } else if (aHasRandr && type == aRandr + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
            const auto* s = reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(event);
            bool changed = false;
            {
                std::lock_guard<std::mutex> lock(ScreenState().m_Mutex);
                changed = ScreenState().m_Width != s->width || ScreenState().m_Height != s->height;
                ScreenState().m_Width = s->width;
                ScreenState().m_Height = s->height;
            }
            // The layer's monitors follow, which tells every top-level window WM_DISPLAYCHANGE. The notice that
            // comes at once on selecting them, or one for an output switched off, leaves the size as it was:
            // no change for anyone to restart on.
            const RECT monitor{0, 0, s->width, s->height};
            if (changed)
                KwPlatformSetMonitors(&monitor, 1);
        }
        free(event);
    }
}

bool ScreenHasExtension(xcb_connection_t* aConnection, xcb_extension_t* aExtension, uint8_t& aFirstEvent)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(aConnection, aExtension);
    if (data == nullptr || !data->present)
        return false;
    aFirstEvent = data->first_event;
    return true;
}

void FindScreenFormat(CKwX11ScreenState& aX)
{
    aX.m_Depth = aX.m_Screen->root_depth;
    const xcb_setup_t* setup = xcb_get_setup(aX.m_Connection);
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == aX.m_Depth) {
            aX.m_PixelBits = f.data->bits_per_pixel;
            aX.m_ScanlinePad = f.data->scanline_pad;
        }
    }
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(aX.m_Screen); d.rem; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == aX.m_Screen->root_visual) {
                aX.m_Masks[0] = v.data->red_mask;
                aX.m_Masks[1] = v.data->green_mask;
                aX.m_Masks[2] = v.data->blue_mask;
            }
        }
    }
}

bool AttachScreenShm(CKwX11ScreenState& aX)
{
    aX.m_ShmSize = static_cast<size_t>(aX.m_Width) * aX.m_Height * std::max(aX.m_PixelBits, 8) / 8 + 4096;
    aX.m_ShmId = shmget(IPC_PRIVATE, aX.m_ShmSize, IPC_CREAT | 0600);
    if (aX.m_ShmId < 0)
        return false;
    void* data = shmat(aX.m_ShmId, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
        shmctl(aX.m_ShmId, IPC_RMID, nullptr);
        return false;
    }
    aX.m_ShmData = static_cast<BYTE*>(data);
    aX.m_Segment = xcb_generate_id(aX.m_Connection);
    xcb_generic_error_t* error =
        xcb_request_check(aX.m_Connection, xcb_shm_attach_checked(aX.m_Connection, aX.m_Segment, aX.m_ShmId, 0));
    // Marked for removal at once: it goes when both sides have detached, whatever ends the process.
    shmctl(aX.m_ShmId, IPC_RMID, nullptr);
    if (error != nullptr) {
        free(error);
        shmdt(aX.m_ShmData);
        aX.m_ShmData = nullptr;
        return false;
    }
    return true;
}

bool OpenScreenLocked(CKwX11ScreenState& aX)
{
    int number = 0;
    aX.m_Connection = KwX11Connect(nullptr, &number);
    if (aX.m_Connection == nullptr || xcb_connection_has_error(aX.m_Connection)) {
        aX.m_Why = "no X display";
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(aX.m_Connection));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    aX.m_Screen = it.data;
    if (aX.m_Screen == nullptr) {
        aX.m_Why = "no X screen";
        return false;
    }
    if (!ScreenHasExtension(aX.m_Connection, &xcb_damage_id, aX.m_DamageEvent)) {
        aX.m_Why = "the X display has no DAMAGE extension";
        return false;
    }
    if (!ScreenHasExtension(aX.m_Connection, &xcb_xfixes_id, aX.m_FixesEvent)) {
        aX.m_Why = "the X display has no XFIXES extension";
        return false;
    }
    aX.m_Randr = ScreenHasExtension(aX.m_Connection, &xcb_randr_id, aX.m_RandrEvent);
    free(xcb_damage_query_version_reply(aX.m_Connection, xcb_damage_query_version(aX.m_Connection, 1, 1), nullptr));
    free(xcb_xfixes_query_version_reply(aX.m_Connection, xcb_xfixes_query_version(aX.m_Connection, 4, 0), nullptr));
    aX.m_Width = aX.m_Screen->width_in_pixels;
    aX.m_Height = aX.m_Screen->height_in_pixels;
    FindScreenFormat(aX);
    if (aX.m_Depth != 16 && aX.m_Depth != 24 && aX.m_Depth != 32) {
        aX.m_Why = "the X display is " + std::to_string(aX.m_Depth) + " bits deep (16, 24 or 32 are captured)";
        return false;
    }
    uint8_t unused = 0;
    aX.m_Shm = ScreenHasExtension(aX.m_Connection, &xcb_shm_id, unused) && AttachScreenShm(aX);
    if (!aX.m_Shm)
        std::fprintf(stderr, "kwx11: no MIT-SHM on the X display: the screen is copied by plain image requests\n");
    const xcb_window_t root = aX.m_Screen->root;
    xcb_damage_create(aX.m_Connection, xcb_generate_id(aX.m_Connection), root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_xfixes_select_cursor_input(aX.m_Connection, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    if (aX.m_Randr)
        xcb_randr_select_input(aX.m_Connection, root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    xcb_flush(aX.m_Connection);
    // The event thread lives as long as the process (the connection is never closed).
    std::thread(ScreenEvents, aX.m_Connection, aX.m_DamageEvent, aX.m_FixesEvent, aX.m_RandrEvent, aX.m_Randr).detach();
    return true;
}

BOOL X11Open(char* aWhy, int aWhyLength)
{
    CKwX11ScreenState& x = ScreenState();
    std::lock_guard<std::mutex> lock(x.m_Mutex);
    if (!x.m_Tried) {
        x.m_Tried = true;
        x.m_Open = OpenScreenLocked(x);
    }
    if (aWhy != nullptr && aWhyLength > 0)
        std::snprintf(aWhy, static_cast<size_t>(aWhyLength), "%s", x.m_Open ? "" : x.m_Why.c_str());
    return x.m_Open ? TRUE : FALSE;
}

BOOL X11Format(CKwScreenFormat& aFormat)
{
    CKwX11ScreenState& x = ScreenState();
    std::lock_guard<std::mutex> lock(x.m_Mutex);
    if (!x.m_Open)
        return FALSE;
    aFormat = CKwScreenFormat{};
    aFormat.m_Width = x.m_Width;
    aFormat.m_Height = x.m_Height;
    aFormat.m_BitsPerPixel = x.m_Depth == 32 ? 32 : x.m_Depth;
    aFormat.m_TrueColour = TRUE;
    aFormat.m_RedMask = x.m_Masks[0];
    aFormat.m_GreenMask = x.m_Masks[1];
    aFormat.m_BlueMask = x.m_Masks[2];
    return TRUE;
}

BOOL X11Copy(const RECT& aRect, BYTE* aBits, int aStride)
{
    CKwX11ScreenState& x = ScreenState();
    std::lock_guard<std::mutex> lock(x.m_Mutex);
    if (!x.m_Open || aBits == nullptr || aStride <= 0)
        return FALSE;
    const LONG left = std::max<LONG>(aRect.left, 0), top = std::max<LONG>(aRect.top, 0);
    const LONG right = std::min<LONG>(aRect.right, x.m_Width), bottom = std::min<LONG>(aRect.bottom, x.m_Height);
    if (right <= left || bottom <= top)
        return TRUE;
    const int w = right - left, h = bottom - top;
    const int bytes = x.m_PixelBits / 8;
    // The image's rows as the server pads them.
    const size_t line =
        ((static_cast<size_t>(w) * x.m_PixelBits + x.m_ScanlinePad - 1) / x.m_ScanlinePad) * x.m_ScanlinePad / 8;
    const BYTE* data = nullptr;
    xcb_get_image_reply_t* plain = nullptr;
    if (x.m_Shm) {
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            x.m_Connection,
            xcb_shm_get_image(x.m_Connection, x.m_Screen->root, static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              x.m_Segment, 0),
            nullptr);
        if (reply == nullptr)
            return FALSE;
        free(reply);
        data = x.m_ShmData;
    } else {
        plain = xcb_get_image_reply(x.m_Connection,
                                    xcb_get_image(x.m_Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x.m_Screen->root,
                                                  static_cast<int16_t>(left), static_cast<int16_t>(top),
                                                  static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                                    nullptr);
        if (plain == nullptr)
            return FALSE;
        if (static_cast<size_t>(xcb_get_image_data_length(plain)) < line * h) {
            free(plain);
            return FALSE;
        }
        data = xcb_get_image_data(plain);
    }
    for (int y = 0; y < h; ++y) {
        BYTE* to = aBits + static_cast<size_t>(top + y) * aStride + static_cast<size_t>(left) * bytes;
        std::memcpy(to, data + static_cast<size_t>(y) * line, static_cast<size_t>(w) * bytes);
        if (bytes == 4) {
            // The pad byte of a 24-bit pixel is not part of the picture.
            for (int i = 0; i < w; ++i)
                to[i * 4 + 3] = 0;
        }
    }
    free(plain);
    return TRUE;
}

UINT X11Palette(RGBQUAD*, UINT)
{
    return 0;
}

BOOL X11Watch(KwPlatformScreenNotice aNotice, void* aContext)
{
    return Watchers().Watch(aNotice, aContext);
}

BOOL X11CursorPos(POINT& aPoint)
{
    CKwX11ScreenState& x = ScreenState();
    std::lock_guard<std::mutex> lock(x.m_Mutex);
    if (!x.m_Open)
        return FALSE;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(x.m_Connection, xcb_query_pointer(x.m_Connection, x.m_Screen->root), nullptr);
    if (reply == nullptr)
        return FALSE;
    aPoint = POINT{reply->root_x, reply->root_y};
    free(reply);
    return TRUE;
}

BOOL X11CursorImage(CKwScreenCursor& aCursor)
{
    CKwX11ScreenState& x = ScreenState();
    std::lock_guard<std::mutex> lock(x.m_Mutex);
    if (!x.m_Open)
        return FALSE;
    xcb_xfixes_get_cursor_image_reply_t* reply =
        xcb_xfixes_get_cursor_image_reply(x.m_Connection, xcb_xfixes_get_cursor_image(x.m_Connection), nullptr);
    if (reply == nullptr)
        return FALSE;
    const size_t count = static_cast<size_t>(reply->width) * reply->height;
    const int length = xcb_xfixes_get_cursor_image_cursor_image_length(reply);
    if (count == 0 || length < 0 || static_cast<size_t>(length) < count) {
        free(reply);
        return FALSE;
    }
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
    aCursor.m_Width = reply->width;
    aCursor.m_Height = reply->height;
    aCursor.m_Hotspot = POINT{reply->xhot, reply->yhot};
    aCursor.m_Serial = reply->cursor_serial;
    aCursor.m_Pixels.resize(count);
    // The server's pixels carry premultiplied alpha.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        if (a == 0 || a == 255) {
            aCursor.m_Pixels[i] = a == 0 ? 0 : p;
            continue;
        }
        const uint32_t r = std::min<uint32_t>(255, (((p >> 16) & 255) * 255 + a / 2) / a);
        const uint32_t g = std::min<uint32_t>(255, (((p >> 8) & 255) * 255 + a / 2) / a);
        const uint32_t b = std::min<uint32_t>(255, ((p & 255) * 255 + a / 2) / a);
        aCursor.m_Pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    free(reply);
    return TRUE;
}

const KwPlatformScreenSource kX11Screen = {"x11",      X11Open,  X11Format,    X11Copy,
                                           X11Palette, X11Watch, X11CursorPos, X11CursorImage};

__attribute__((constructor)) void InstallScreenSource()
{
    KwPlatformSetScreenSource(&kX11Screen);
}

} // namespace

const KwPlatformScreenSource* KwX11ScreenSource()
{
    return &kX11Screen;
}
