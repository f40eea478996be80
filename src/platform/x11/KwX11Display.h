#pragma once
// One connection to the X display with what every window of the presenter shares: the screen, the atoms, a GC,
// whether MIT-SHM is there, the cursor font's cursors and the keyboard map. xcb serialises the connection, so any
// thread may send requests on it; only the presenter's event thread reads events.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "KwUserTypes.h"
#include "KwX11Export.h"

// A line of the presenter's on standard error.
void KwX11Note(const std::string& aText);
// xcb_connect, with SIGPIPE ignored first (unless the program handles it): a write to a display that has just
// stopped then fails the connection instead of ending the program.
xcb_connection_t* KwX11Connect(const char* aName, int* aScreen);

struct CKwX11Atoms
{
    xcb_atom_t m_Protocols = 0;
    xcb_atom_t m_DeleteWindow = 0;
    xcb_atom_t m_NetWmName = 0;
    xcb_atom_t m_NetWmIcon = 0;
    xcb_atom_t m_Utf8String = 0;
    xcb_atom_t m_NetWmState = 0;
    xcb_atom_t m_NetWmStateAbove = 0;
    xcb_atom_t m_NetWmStateAttention = 0;
    xcb_atom_t m_NetWmWindowType = 0;
    xcb_atom_t m_TypeNormal = 0;
    xcb_atom_t m_TypeDialog = 0;
    xcb_atom_t m_TypeMenu = 0;
    xcb_atom_t m_TypeTooltip = 0;
    xcb_atom_t m_MotifHints = 0;
    xcb_atom_t m_Clipboard = 0;
    xcb_atom_t m_Targets = 0;
    xcb_atom_t m_Incr = 0;
    xcb_atom_t m_Text = 0;
    xcb_atom_t m_Transfer = 0; // the property our own reads of a selection land in
};

class KW_X11_EXPORT CKwX11Display
{
public:
    CKwX11Display() = default;
    CKwX11Display(const CKwX11Display&) = delete;
    CKwX11Display& operator=(const CKwX11Display&) = delete;
    ~CKwX11Display();

    // Connects to DISPLAY: false with a reason when there is no display or its screen is not 24-bit TrueColor.
    bool Open(std::string& aWhy);
    xcb_connection_t* Connection() const { return m_Connection; }
    // The connection images go out on: nobody waits for events there, so a round trip wakes only its caller.
    xcb_connection_t* PaintConnection() const { return m_Paint; }
    // Frees what came on it (errors of images sent to a window destroyed meanwhile).
    void DropPaintEvents();
    const xcb_screen_t* Screen() const { return m_Screen; }
    const CKwX11Atoms& Atoms() const { return m_Atoms; }
    xcb_gcontext_t Gc() const { return m_Gc; }
    bool HasShm() const { return m_Shm; }
    // The largest request in bytes.
    size_t MaxRequestBytes() const { return m_MaxRequest; }
    // False once the connection broke.
    bool Alive() const { return !m_Lost.load(); }
    // Says once (a log line) that the display went away; true the first time.
    bool MarkLost();

    // The cursor font's cursor for an IDC_ number (the arrow for an unknown one); made once.
    xcb_cursor_t CursorFor(UINT aCursorId);
    // The keysym of a key at level 0 (event thread; MappingNotify refreshes it).
    uint32_t Keysym(xcb_keycode_t aKey);
    void RefreshKeyboard(xcb_mapping_notify_event_t* aEvent);
    // A shared memory segment of aBytes attached to the display for the images' connection (read-only there): false
    // when the memory cannot be had or the server cannot attach it (a display on another machine).
    bool AttachSegment(size_t aBytes, void*& aAddress, uint32_t& aSegment);
    // The MIT-SHM segments that surfaces lie in, by their address: 0 for memory that is not one.
    void RememberSegment(const void* aAddress, uint32_t aSegment);
    void ForgetSegment(const void* aAddress);
    uint32_t SegmentAt(const void* aAddress);
    // An atom by name, 0 when the server did not answer.
    xcb_atom_t Intern(const char* aName);
    // Sets a property on a window.
    void SetProperty(xcb_window_t aWindow, xcb_atom_t aName, xcb_atom_t aType, uint8_t aFormat, uint32_t aCount,
                     const void* aData);

private:
    xcb_connection_t* m_Connection = nullptr;
    xcb_connection_t* m_Paint = nullptr;
    const xcb_screen_t* m_Screen = nullptr;
    CKwX11Atoms m_Atoms;
    xcb_gcontext_t m_Gc = 0;
    bool m_Shm = false;
    size_t m_MaxRequest = 0;
    std::atomic<bool> m_Lost{false};
    std::mutex m_Mutex; // cursors and key symbols
    xcb_font_t m_CursorFont = 0;
    std::map<UINT, xcb_cursor_t> m_Cursors;
    xcb_key_symbols_t* m_Keys = nullptr;
    std::map<const void*, uint32_t> m_Segments; // under m_Mutex
};
