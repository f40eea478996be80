#pragma once
// The process's clipboard text on the display's CLIPBOARD selection. Setting text makes the presenter the
// selection's owner: it answers TARGETS, UTF8_STRING, TEXT and STRING, in INCR steps when the text is larger than
// a request. Reading another owner's text converts the selection into a property of our own window, bounded in
// time (kKwX11ReadMs of real time: the other program may never answer) and size (kKwX11MaxSelectionBytes).
//
// Threads: Set and Get from any thread (one read at a time); Handle on the presenter's event thread only.
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "KwX11Export.h"
#include "KwX11Selection.h"

class CKwX11Display;

constexpr int kKwX11ReadMs = 2000;

class KW_X11_EXPORT CKwX11Clipboard
{
public:
    explicit CKwX11Clipboard(CKwX11Display& aDisplay) : m_Display(aDisplay) {}
    CKwX11Clipboard(const CKwX11Clipboard&) = delete;
    CKwX11Clipboard& operator=(const CKwX11Clipboard&) = delete;

    // Makes the hidden window that owns and receives selections (after the display opened).
    void Open();
    xcb_window_t Window() const { return m_Window; }
    void Set(const std::u16string& aText);
    // Another owner's text: true with it (cut to the bound, with a log line); false when the process owns the
    // selection, nobody does, or the owner's answer was refused or did not come in time.
    bool Get(std::u16string& aText);
    // An event of the clipboard's (its window's, or a requestor's in an INCR transfer): true when it was one.
    bool Handle(xcb_generic_event_t* aEvent);
    // The most of another owner's text a read takes (kKwX11MaxSelectionBytes unless a test says otherwise).
    void SetLimit(size_t aBytes) { m_Limit = aBytes; }
    // The display went away: a read that waits gives up.
    void Wake();

private:
    struct CKwTransfer
    {
        std::string m_Bytes;
        size_t m_Sent = 0;
        xcb_atom_t m_Type = 0;
    };

    void Answer(const xcb_selection_request_event_t& aRequest);
    uint8_t m_FixesEvent = 0; // XFixes' first event number, 0 without the extension
    bool Convert(xcb_atom_t aTarget, std::string& aBytes, xcb_atom_t& aType);
    bool WaitFor(std::unique_lock<std::mutex>& aLock, const bool& aFlag);

    CKwX11Display& m_Display;
    std::atomic<size_t> m_Limit{kKwX11MaxSelectionBytes};
    xcb_window_t m_Window = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::u16string m_Text;
    bool m_Owned = false;
    // The read in progress: the owner's answer (SelectionNotify) and each step of an INCR transfer.
    std::mutex m_Reading;
    bool m_Notified = false;
    xcb_atom_t m_NotifiedProperty = 0;
    bool m_NewValue = false;
    // INCR transfers to requestors, by (requestor, property).
    std::map<std::pair<xcb_window_t, xcb_atom_t>, CKwTransfer> m_Transfers;
};
