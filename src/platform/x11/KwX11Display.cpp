/*
 * Opens two connections to one X display and keeps what they share: m_Connection serves atoms,
 * properties, cursors and keys, while m_Paint has the GC and the shared memory attachments. Open
 * has to succeed first, since the other methods work on the connections and key map it sets up.
 * The cursor cache, the key map and the segment table may be reached by several threads, so their
 * methods take m_Mutex.
 */
#include "KwX11Display.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cursor font's glyphs (X11 cursorfont) for the system cursors.
struct CKwCursorGlyph
{
    UINT m_Id;
    uint16_t m_Glyph;
};
// The first row is also CursorFor's fallback, so the arrow has to stay first.
constexpr CKwCursorGlyph kGlyphs[] = {
    {32512, 68}, // IDC_ARROW: left_ptr
    {32513, 152}, // IDC_IBEAM: xterm
    {32514, 150}, // IDC_WAIT: watch
    {32515, 34}, // IDC_CROSS: crosshair
    {32516, 22}, // IDC_UPARROW: center_ptr
    {32642, 14}, // IDC_SIZENWSE: bottom_right_corner
    {32643, 12}, // IDC_SIZENESW: bottom_left_corner
    {32644, 108}, // IDC_SIZEWE: sb_h_double_arrow
    {32645, 116}, // IDC_SIZENS: sb_v_double_arrow
    {32646, 52}, // IDC_SIZEALL: fleur
    {32648, 88}, // IDC_NO: pirate
    {32649, 60}, // IDC_HAND: hand2
    {32650, 150}, // IDC_APPSTARTING: watch
    {32651, 92}, // IDC_HELP: question_arrow
};

} // namespace

void KwX11Note(const std::string& aText)
{
    std::string line = "x11 presenter: " + aText + "\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

xcb_connection_t* KwX11Connect(const char* aName, int* aScreen)
{
    struct sigaction now;
    std::memset(&now, 0, sizeof now);
    if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        now.sa_handler = SIG_IGN;
        sigemptyset(&now.sa_mask);
        sigaction(SIGPIPE, &now, nullptr);
    }
    return xcb_connect(aName, aScreen);
}

// The key symbols go first because freeing them may still use the connection they were made on.
// The null tests let this run after an Open that stopped halfway. The server frees the GC, font
// and cursors when their connection closes.
CKwX11Display::~CKwX11Display()
{
    if (m_Keys != nullptr)
        xcb_key_symbols_free(m_Keys);
    if (m_Paint != nullptr)
        xcb_disconnect(m_Paint);
    if (m_Connection != nullptr)
        xcb_disconnect(m_Connection);
}

void CKwX11Display::DropPaintEvents()
{
    // Only what the round trips already read: reading the socket here would cost a system call every present.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_Paint))
        std::free(event);
}

bool CKwX11Display::Open(std::string& aWhy)
{
    const char* name = std::getenv("DISPLAY");
    int screenNumber = 0;
    m_Connection = KwX11Connect(name, &screenNumber);
    if (m_Connection == nullptr || xcb_connection_has_error(m_Connection)) {
        aWhy = std::string("cannot open display ") + (name != nullptr ? name : "(unset)");
        // xcb_connect hands back an object even when it fails, and that has to be released too.
        // Clearing the pointer keeps the destructor from releasing it again.
        if (m_Connection != nullptr)
            xcb_disconnect(m_Connection);
        m_Connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_Connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    m_Screen = it.data;
    if (m_Screen == nullptr || m_Screen->root_depth != 24) {
        aWhy = "the display's screen is not 24 bits deep";
        return false;
    }
    struct CKwAtomName
    {
        xcb_atom_t* m_Atom;
        const char* m_Name;
    };
    const CKwAtomName names[] = {
        {&m_Atoms.m_Protocols, "WM_PROTOCOLS"},
        {&m_Atoms.m_DeleteWindow, "WM_DELETE_WINDOW"},
        {&m_Atoms.m_NetWmName, "_NET_WM_NAME"},
        {&m_Atoms.m_NetWmIcon, "_NET_WM_ICON"},
        {&m_Atoms.m_Utf8String, "UTF8_STRING"},
        {&m_Atoms.m_NetWmState, "_NET_WM_STATE"},
        {&m_Atoms.m_NetWmStateAbove, "_NET_WM_STATE_ABOVE"},
        {&m_Atoms.m_NetWmStateAttention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
        {&m_Atoms.m_NetWmWindowType, "_NET_WM_WINDOW_TYPE"},
        {&m_Atoms.m_TypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
        {&m_Atoms.m_TypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {&m_Atoms.m_TypeMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
        {&m_Atoms.m_TypeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
        {&m_Atoms.m_MotifHints, "_MOTIF_WM_HINTS"},
        {&m_Atoms.m_Clipboard, "CLIPBOARD"},
        {&m_Atoms.m_Targets, "TARGETS"},
        {&m_Atoms.m_Incr, "INCR"},
        {&m_Atoms.m_Text, "TEXT"},
        {&m_Atoms.m_Transfer, "KW_SELECTION"},
    };
    // All requests go out before the first reply is awaited, which costs about one round trip
    // instead of one per name. cookies[i] belongs to names[i], so both loops must keep the same
    // order.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const CKwAtomName& n : names)
        cookies.push_back(xcb_intern_atom(m_Connection, 0, static_cast<uint16_t>(std::strlen(n.m_Name)), n.m_Name));
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_Connection, cookies[i], nullptr);
        if (reply == nullptr) {
            aWhy = "the display did not answer";
            return false;
        }
        *names[i].m_Atom = reply->atom;
        std::free(reply);
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_Connection, &xcb_shm_id);
    m_Shm = shm != nullptr && shm->present;
    // Being set is enough, even to an empty value.
    if (std::getenv("KW_X11_NO_SHM") != nullptr)
        m_Shm = false;
    m_Paint = KwX11Connect(name, nullptr);
    if (m_Paint == nullptr || xcb_connection_has_error(m_Paint)) {
        aWhy = "cannot open a second connection to the display";
        return false;
    }
    if (m_Shm) {
        const xcb_query_extension_reply_t* paintShm = xcb_get_extension_data(m_Paint, &xcb_shm_id);
        m_Shm = paintShm != nullptr && paintShm->present;
    }
    // The length is in units of four bytes: 65535 units make 262140 bytes.
    m_MaxRequest = static_cast<size_t>(xcb_get_maximum_request_length(m_Paint)) * 4;
    // The id has to come from the connection that creates the GC. With exposures off, copies made
    // with this GC do not queue NoExpose events on m_Paint.
    m_Gc = xcb_generate_id(m_Paint);
    uint32_t noExposures = 0;
    xcb_create_gc(m_Paint, m_Gc, m_Screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(m_Paint);
    // This only sends the request for the map; the first lookup waits for the reply.
    m_Keys = xcb_key_symbols_alloc(m_Connection);
    xcb_flush(m_Connection);
    return true;
}

// exchange returns the old value, so of several threads that see the loss just one gets true.
bool CKwX11Display::MarkLost()
{
    return !m_Lost.exchange(true);
}

// Finds the glyph, then the cursor cached under that glyph, not under the id: 32514 and 32650 both
// lead to glyph 150 and share one cursor. The lock spans lookup and creation, so two threads
// cannot make the same cursor twice.
xcb_cursor_t CKwX11Display::CursorFor(UINT aCursorId)
{
    uint16_t glyph = kGlyphs[0].m_Glyph;
    for (const CKwCursorGlyph& g : kGlyphs) {
        if (g.m_Id == aCursorId)
            glyph = g.m_Glyph;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Cursors.find(glyph);
    if (it != m_Cursors.end())
        return it->second;
    if (m_CursorFont == 0) {
        m_CursorFont = xcb_generate_id(m_Connection);
        xcb_open_font(m_Connection, m_CursorFont, 6, "cursor");
    }
    xcb_cursor_t cursor = xcb_generate_id(m_Connection);
    // In the cursor font a shape's mask is the glyph after it, so 68 goes with 69. The colours are
    // a black foreground on a white background.
    xcb_create_glyph_cursor(m_Connection, cursor, m_CursorFont, m_CursorFont, glyph, glyph + 1, 0, 0, 0, 0xffff, 0xffff,
                            0xffff);
    m_Cursors[glyph] = cursor;
    return cursor;
}

// Column 0 is the unshifted symbol, so a held Shift changes nothing here. The lock keeps a lookup
// apart from RefreshKeyboard, which replaces the map.
uint32_t CKwX11Display::Keysym(xcb_keycode_t aKey)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Keys != nullptr ? xcb_key_symbols_get_keysym(m_Keys, aKey, 0) : 0;
}

void CKwX11Display::RefreshKeyboard(xcb_mapping_notify_event_t* aEvent)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Keys != nullptr)
        xcb_refresh_keyboard_mapping(m_Keys, aEvent);
}

xcb_atom_t CKwX11Display::Intern(const char* aName)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_Connection, xcb_intern_atom(m_Connection, 0, static_cast<uint16_t>(std::strlen(aName)), aName), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// aCount counts items of aFormat bits, not bytes: 4 items of format 32 are 16 bytes. The request
// may stay buffered until the connection is flushed.
void CKwX11Display::SetProperty(xcb_window_t aWindow, xcb_atom_t aName, xcb_atom_t aType, uint8_t aFormat,
                                uint32_t aCount, const void* aData)
{
    xcb_change_property(m_Connection, XCB_PROP_MODE_REPLACE, aWindow, aName, aType, aFormat, aCount, aData);
}

void CKwX11Display::RememberSegment(const void* aAddress, uint32_t aSegment)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Segments[aAddress] = aSegment;
}

void CKwX11Display::ForgetSegment(const void* aAddress)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Segments.erase(aAddress);
}

// Just the exact start address matches; a pointer further into a segment gives 0.
uint32_t CKwX11Display::SegmentAt(const void* aAddress)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Segments.find(aAddress);
    return it != m_Segments.end() ? it->second : 0;
}

// Creates the segment, maps it here, then has the server map it. Each failure undoes the steps
// before it, and the two outputs are written only on success.
bool CKwX11Display::AttachSegment(size_t aBytes, void*& aAddress, uint32_t& aSegment)
{
    int id = shmget(IPC_PRIVATE, aBytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    uint32_t segment = xcb_generate_id(m_Paint);
    // The checked request waits for the server's answer, so the server has attached by the time
    // the id is removed below.
    xcb_generic_error_t* error =
        xcb_request_check(m_Paint, xcb_shm_attach_checked(m_Paint, segment, static_cast<uint32_t>(id), 1));
    // Attached (or refused): the segment goes once both sides let it go.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(address);
        return false;
    }
    aAddress = address;
    aSegment = segment;
    return true;
}
