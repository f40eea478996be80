#include "KwX11Window.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KwGdiObjects.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserWindows.h"
#include "KwX11Display.h"
#include "KwX11Selection.h"

namespace {

constexpr uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
                             XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                             XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
                             XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;

// X geometry is 16 bits; a window is at least one pixel.
int16_t Coord(LONG aValue)
{
    return static_cast<int16_t>(std::clamp<LONG>(aValue, -32768, 32767));
}
uint16_t Extent(LONG aValue)
{
    return static_cast<uint16_t>(std::clamp<LONG>(aValue, 1, 32767));
}

bool SameRect(const RECT& aA, const RECT& aB)
{
    return aA.left == aB.left && aA.top == aB.top && aA.right == aB.right && aA.bottom == aB.bottom;
}

std::u16string TitleOf(HWND aWindow)
{
    int n = GetWindowTextLengthW(aWindow);
    std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
    n = GetWindowTextW(aWindow, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

std::string ClassOf(HWND aWindow)
{
    char name[64] = {};
    GetClassNameA(aWindow, name, sizeof name);
    return name;
}

} // namespace

CKwX11Window::CKwX11Window(CKwX11Display& aDisplay, HWND aWindow, DWORD aThreadId)
    : m_Display(aDisplay), m_Window(aWindow), m_ThreadId(aThreadId)
{}

CKwX11Window::~CKwX11Window()
{
    Unmake();
}

bool CKwX11Window::Sync(xcb_window_t aOwner)
{
    bool shown = IsWindowVisible(m_Window) && !IsIconic(m_Window);
    if (!shown) {
        Unmake();
        return false;
    }
    RECT r{};
    GetWindowRect(m_Window, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongW(m_Window, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(m_Window, GWL_EXSTYLE));
    if (m_Id.load() == 0) {
        Make(style, exStyle, GetWindow(m_Window, GW_OWNER), aOwner, r);
        return true;
    }
    xcb_connection_t* c = m_Display.Connection();
    xcb_window_t id = m_Id.load();
    bool resized = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!SameRect(r, m_Asked)) {
            bool sized =
                r.right - r.left != m_Asked.right - m_Asked.left || r.bottom - r.top != m_Asked.bottom - m_Asked.top;
            uint32_t values[] = {static_cast<uint32_t>(Coord(r.left)), static_cast<uint32_t>(Coord(r.top)),
                                 Extent(r.right - r.left), Extent(r.bottom - r.top)};
            xcb_void_cookie_t cookie = xcb_configure_window(
                c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                values);
            m_Asked = r;
            m_AskedSequence = cookie.sequence;
            resized = sized;
            if (sized)
                m_Damage = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        }
    }
    // A sized window gets its new image on the other connection, which must find it at its new size.
    if (resized)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::u16string title = TitleOf(m_Window);
    if (title != m_Title)
        SetTitle(title);
    HICON icon = KwPlatformWindowIcon(m_Window);
    if (icon != m_Icon)
        SetIcon(icon);
    if (KwPlatformWindowAttention(m_Window) != m_Attention) {
        m_Attention = !m_Attention;
        SetHints(exStyle, true);
    }
    if (aOwner != m_Owner && !m_Override) {
        m_Owner = aOwner;
        if (aOwner != 0)
            xcb_icccm_set_wm_transient_for(c, id, aOwner);
        else
            xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    return true;
}

void CKwX11Window::Make(DWORD aStyle, DWORD aExStyle, HWND aOwnerWindow, xcb_window_t aOwner, const RECT& aRect)
{
    xcb_connection_t* c = m_Display.Connection();
    const xcb_screen_t* screen = m_Display.Screen();
    const CKwX11Atoms& atoms = m_Display.Atoms();
    std::string cls = ClassOf(m_Window);
    bool menu = cls == "#32768";
    bool tip = cls == "tooltips_class32";
    bool bare = (aStyle & WS_POPUP) && (aStyle & WS_CAPTION) != WS_CAPTION;
    m_Override = menu || tip || bare;
    xcb_window_t id = xcb_generate_id(c);
    uint32_t values[] = {XCB_NONE, m_Override ? 1u : 0u, kEvents};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, Coord(aRect.left), Coord(aRect.top),
                      Extent(aRect.right - aRect.left), Extent(aRect.bottom - aRect.top), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    std::string wmClass = cls + '\0' + "KwClient" + '\0';
    m_Display.SetProperty(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(wmClass.size()),
                          wmClass.data());
    xcb_atom_t protocols[] = {atoms.m_DeleteWindow};
    xcb_icccm_set_wm_protocols(c, id, atoms.m_Protocols, 1, protocols);
    // No decorations: the layer paints its own frame.
    uint32_t motif[5] = {2, 0, 0, 0, 0};
    m_Display.SetProperty(id, atoms.m_MotifHints, atoms.m_MotifHints, 32, 5, motif);
    xcb_atom_t type =
        menu ? atoms.m_TypeMenu
             : (tip ? atoms.m_TypeTooltip : (aOwnerWindow != nullptr ? atoms.m_TypeDialog : atoms.m_TypeNormal));
    m_Display.SetProperty(id, atoms.m_NetWmWindowType, XCB_ATOM_ATOM, 32, 1, &type);
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, Coord(aRect.left), Coord(aRect.top));
    xcb_icccm_size_hints_set_size(&hints, 1, Extent(aRect.right - aRect.left), Extent(aRect.bottom - aRect.top));
    xcb_icccm_set_wm_normal_hints(c, id, &hints);
    m_Id.store(id);
    m_Attention = KwPlatformWindowAttention(m_Window);
    SetHints(aExStyle, false);
    m_Owner = 0;
    if (aOwner != 0 && !m_Override) {
        xcb_icccm_set_wm_transient_for(c, id, aOwner);
        m_Owner = aOwner;
    }
    m_Title.clear();
    SetTitle(TitleOf(m_Window));
    SetIcon(KwPlatformWindowIcon(m_Window));
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Asked = aRect;
        m_AskedSequence = xcb_map_window(c, id).sequence;
        m_Damage = RECT{0, 0, aRect.right - aRect.left, aRect.bottom - aRect.top};
    }
    // The images go on the other connection: the window must exist for it first.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void CKwX11Window::Unmake()
{
    xcb_window_t id = m_Id.exchange(0);
    DropSegment();
    if (id != 0) {
        xcb_destroy_window(m_Display.Connection(), id);
        xcb_flush(m_Display.Connection());
    }
}

void CKwX11Window::SetHints(DWORD aExStyle, bool aMapped)
{
    xcb_connection_t* c = m_Display.Connection();
    const CKwX11Atoms& atoms = m_Display.Atoms();
    xcb_window_t id = m_Id.load();
    xcb_icccm_wm_hints_t wmHints{};
    xcb_icccm_wm_hints_set_input(&wmHints, (aExStyle & WS_EX_NOACTIVATE) ? 0 : 1);
    xcb_icccm_wm_hints_set_normal(&wmHints);
    if (m_Attention)
        xcb_icccm_wm_hints_set_urgency(&wmHints);
    xcb_icccm_set_wm_hints(c, id, &wmHints);
    std::vector<xcb_atom_t> state;
    if (aExStyle & WS_EX_TOPMOST)
        state.push_back(atoms.m_NetWmStateAbove);
    if (m_Attention)
        state.push_back(atoms.m_NetWmStateAttention);
    // Without a window manager the property is all there is; with one, it takes the request sent to the root.
    if (state.empty())
        xcb_delete_property(c, id, atoms.m_NetWmState);
    else
        m_Display.SetProperty(id, atoms.m_NetWmState, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(state.size()),
                              state.data());
    if (aMapped) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = atoms.m_NetWmState;
        message.data.data32[0] = m_Attention ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        message.data.data32[1] = atoms.m_NetWmStateAttention;
        message.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, m_Display.Screen()->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
}

void CKwX11Window::SetTitle(const std::u16string& aTitle)
{
    m_Title = aTitle;
    xcb_window_t id = m_Id.load();
    std::string utf8 = KwX11SelectionBytes(aTitle, true);
    std::string latin1 = KwX11SelectionBytes(aTitle, false);
    m_Display.SetProperty(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()),
                          latin1.data());
    m_Display.SetProperty(id, m_Display.Atoms().m_NetWmName, m_Display.Atoms().m_Utf8String, 8,
                          static_cast<uint32_t>(utf8.size()), utf8.data());
}

void CKwX11Window::SetIcon(HICON aIcon)
{
    m_Icon = aIcon;
    xcb_window_t id = m_Id.load();
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Larger than any a window manager shows: left out rather than sent as megabytes.
    constexpr int kLargest = 512;
    if (aIcon == nullptr || !KwPlatformIconPixels(aIcon, width, height, pixels) || width <= 0 || height <= 0 ||
        width > kLargest || height > kLargest) {
        if (aIcon != nullptr)
            KwX11Note("an icon of " + std::to_string(width) + "x" + std::to_string(height) + " is not shown");
        xcb_delete_property(m_Display.Connection(), id, m_Display.Atoms().m_NetWmIcon);
        return;
    }
    std::vector<uint32_t> data{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    data.insert(data.end(), pixels.begin(), pixels.end());
    m_Display.SetProperty(id, m_Display.Atoms().m_NetWmIcon, XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(data.size()),
                          data.data());
}

void CKwX11Window::Damage(const RECT& aRect)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Damage.right <= m_Damage.left || m_Damage.bottom <= m_Damage.top) {
        m_Damage = aRect;
        return;
    }
    m_Damage.left = std::min(m_Damage.left, aRect.left);
    m_Damage.top = std::min(m_Damage.top, aRect.top);
    m_Damage.right = std::max(m_Damage.right, aRect.right);
    m_Damage.bottom = std::max(m_Damage.bottom, aRect.bottom);
}

void CKwX11Window::DamageAll()
{
    Damage(RECT{0, 0, 32767, 32767});
}

bool CKwX11Window::EnsureSegment(size_t aBytes)
{
    if (m_ShmAddress != nullptr && m_ShmBytes >= aBytes)
        return true;
    DropSegment();
    void* address = nullptr;
    uint32_t segment = 0;
    if (!m_Display.AttachSegment(aBytes, address, segment))
        return false;
    m_ShmAddress = address;
    m_ShmBytes = aBytes;
    m_Segment = segment;
    return true;
}

void CKwX11Window::DropSegment()
{
    WaitSent();
    if (m_ShmAddress == nullptr)
        return;
    xcb_shm_detach(m_Display.PaintConnection(), m_Segment);
    shmdt(m_ShmAddress);
    m_ShmAddress = nullptr;
    m_ShmBytes = 0;
    m_Segment = 0;
}

void CKwX11Window::WaitRead()
{
    WaitSent();
}

void CKwX11Window::WaitSent()
{
    if (!m_Sent)
        return;
    m_Sent = false;
    std::free(xcb_get_input_focus_reply(m_Display.PaintConnection(), m_SentCookie, nullptr));
}

void CKwX11Window::PutShared(xcb_window_t aWindow, uint32_t aSegment, int aWidth, int aHeight, const RECT& aPart)
{
    xcb_connection_t* c = m_Display.PaintConnection();
    xcb_shm_put_image(c, aWindow, m_Display.Gc(), static_cast<uint16_t>(aWidth), static_cast<uint16_t>(aHeight),
                      static_cast<uint16_t>(aPart.left), static_cast<uint16_t>(aPart.top),
                      static_cast<uint16_t>(aPart.right - aPart.left), static_cast<uint16_t>(aPart.bottom - aPart.top),
                      static_cast<int16_t>(aPart.left), static_cast<int16_t>(aPart.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      0, aSegment, 0);
    // Its answer says the server has read the image.
    m_SentCookie = xcb_get_input_focus(c);
    m_Sent = true;
}

void CKwX11Window::Present()
{
    xcb_window_t id = m_Id.load();
    if (id == 0 || !m_Display.Alive())
        return;
    RECT d;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        d = m_Damage;
        m_Damage = RECT{};
    }
    if (d.right <= d.left || d.bottom <= d.top)
        return;
    HBITMAP surface = KwPlatformWindowSurface(m_Window);
    DIBSECTION ds{};
    if (surface == nullptr || GetObjectA(surface, sizeof ds, &ds) != static_cast<int>(sizeof ds) ||
        ds.dsBm.bmBits == nullptr || ds.dsBm.bmBitsPixel != 32 || ds.dsBmih.biHeight > 0)
        return;
    int w = ds.dsBm.bmWidth;
    int h = ds.dsBm.bmHeight;
    size_t stride = static_cast<size_t>(ds.dsBm.bmWidthBytes);
    d.left = std::max<LONG>(d.left, 0);
    d.top = std::max<LONG>(d.top, 0);
    d.right = std::min<LONG>(d.right, w);
    d.bottom = std::min<LONG>(d.bottom, h);
    if (d.right <= d.left || d.bottom <= d.top)
        return;
    xcb_connection_t* c = m_Display.PaintConnection();
    m_Display.DropPaintEvents();
    const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    size_t rowBytes = static_cast<size_t>(d.right - d.left) * 4;
    size_t rowStride = static_cast<size_t>(w) * 4;
    if (uint32_t shared = m_Display.SegmentAt(ds.dsBm.bmBits); shared != 0 && stride == rowStride) {
        // The surface lies in shared memory: the server reads it where it is drawn. The next drawing waits until it
        // has (WaitRead).
        WaitSent();
        PutShared(id, shared, w, h, d);
    } else if (m_Display.HasShm() && EnsureSegment(rowStride * static_cast<size_t>(h))) {
        // The server may still read the previous image out of the segment.
        WaitSent();
        auto* to = static_cast<uint8_t*>(m_ShmAddress);
        for (LONG y = d.top; y < d.bottom; ++y)
            std::memcpy(to + static_cast<size_t>(y) * rowStride + static_cast<size_t>(d.left) * 4,
                        bits + static_cast<size_t>(y) * stride + static_cast<size_t>(d.left) * 4, rowBytes);
        PutShared(id, m_Segment, w, h, d);
    } else {
        // Bands of rows that fit in one request.
        size_t room = m_Display.MaxRequestBytes() > 64 ? m_Display.MaxRequestBytes() - 64 : rowBytes;
        LONG band = static_cast<LONG>(std::max<size_t>(1, room / rowBytes));
        std::vector<uint8_t> buffer;
        for (LONG y = d.top; y < d.bottom; y += band) {
            LONG rows = std::min(band, d.bottom - y);
            buffer.resize(rowBytes * static_cast<size_t>(rows));
            for (LONG r = 0; r < rows; ++r)
                std::memcpy(buffer.data() + static_cast<size_t>(r) * rowBytes,
                            bits + static_cast<size_t>(y + r) * stride + static_cast<size_t>(d.left) * 4, rowBytes);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_Display.Gc(), static_cast<uint16_t>(d.right - d.left),
                          static_cast<uint16_t>(rows), static_cast<int16_t>(d.left), static_cast<int16_t>(y), 0, 24,
                          static_cast<uint32_t>(buffer.size()), buffer.data());
        }
    }
    xcb_flush(c);
}

void CKwX11Window::Grab(bool aOn)
{
    xcb_connection_t* c = m_Display.Connection();
    xcb_window_t id = m_Id.load();
    if (aOn && id != 0) {
        std::free(xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(
                c, 1, id, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
    } else if (!aOn) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

void CKwX11Window::SetCursor(xcb_cursor_t aCursor)
{
    xcb_window_t id = m_Id.load();
    if (id == 0)
        return;
    xcb_change_window_attributes(m_Display.Connection(), id, XCB_CW_CURSOR, &aCursor);
    xcb_flush(m_Display.Connection());
}

void CKwX11Window::Focus()
{
    xcb_window_t id = m_Id.load();
    if (id == 0)
        return;
    xcb_set_input_focus(m_Display.Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    xcb_flush(m_Display.Connection());
}

bool CKwX11Window::Configured(const xcb_configure_notify_event_t& aEvent, uint32_t aSequence, RECT& aPlace,
                              bool& aMoved, bool& aSized)
{
    xcb_connection_t* c = m_Display.Connection();
    int x = aEvent.x;
    int y = aEvent.y;
    if (!(aEvent.response_type & 0x80)) {
        // A real event is in its parent's points (a window manager's frame); a synthetic one is in the root's.
        xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, aEvent.window, m_Display.Screen()->root, 0, 0), nullptr);
        if (where != nullptr) {
            x = where->dst_x;
            y = where->dst_y;
            std::free(where);
        }
    }
    RECT place{x, y, x + aEvent.width, y + aEvent.height};
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (static_cast<int32_t>(aSequence - m_AskedSequence) < 0)
        return false; // made before our last request took effect
    RECT asked{Coord(m_Asked.left), Coord(m_Asked.top), Coord(m_Asked.left) + Extent(m_Asked.right - m_Asked.left),
               Coord(m_Asked.top) + Extent(m_Asked.bottom - m_Asked.top)};
    if (SameRect(place, asked))
        return false;
    aMoved = place.left != asked.left || place.top != asked.top;
    aSized =
        place.right - place.left != asked.right - asked.left || place.bottom - place.top != asked.bottom - asked.top;
    m_Asked = place;
    aPlace = place;
    return true;
}
