/*
 * Serves the display's CLIPBOARD selection in both directions, through one small window created by
 * Open. Set stores the text and claims the selection; later requests reach Handle, which passes
 * them to Answer, and Answer gets the bytes from Convert. Get runs the other way: it asks the
 * current owner to write into a property of the window, then sleeps until Handle reports the
 * answer. The two sides meet in flags guarded by m_Mutex and signalled through m_Changed, so a
 * read progresses only while another thread is delivering events to Handle.
 */
#include "KwX11Clipboard.h"

#include <unistd.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KwUserClipboard.h"
#include "KwX11Display.h"
#include "KwX11Selection.h"

void CKwX11Clipboard::Open()
{
    xcb_connection_t* c = m_Display.Connection();
    m_Window = xcb_generate_id(c);
    // Property changes on our own window are what tell Handle that the next part of an incoming
    // INCR text has been written.
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_Window, m_Display.Screen()->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Who takes the clipboard (XFixes): another program's new text is told to the layer's viewer chain.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes != nullptr && fixes->present) {
        // A client has to negotiate the XFixes version before its other requests. Only the round
        // trip matters here, so the reply is freed unread.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        m_FixesEvent = fixes->first_event;
        xcb_xfixes_select_selection_input(c, m_Window, m_Display.Atoms().m_Clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    }
    xcb_flush(c);
}

void CKwX11Clipboard::Set(const std::u16string& aText)
{
    if (m_Window == 0 || !m_Display.Alive())
        return;
    {
        // Text and flag are in place before the server is asked for ownership, so a request that
        // arrives right afterwards already finds something to convert.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Text = aText;
        m_Owned = true;
    }
    xcb_connection_t* c = m_Display.Connection();
    xcb_set_selection_owner(c, m_Window, m_Display.Atoms().m_Clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// Sleeps until aFlag is set, the display dies or kKwX11ReadMs passes. aLock must hold m_Mutex,
// which guards the flag. The predicate also ends the wait for a dead display, so the flag is
// tested once more to report that case as false. The time bound applies to each call: every INCR
// step gets a fresh 2000 ms.
bool CKwX11Clipboard::WaitFor(std::unique_lock<std::mutex>& aLock, const bool& aFlag)
{
    return m_Changed.wait_for(aLock, std::chrono::milliseconds(kKwX11ReadMs), [&] {
        return aFlag || !m_Display.Alive();
    }) && aFlag;
}

bool CKwX11Clipboard::Get(std::u16string& aText)
{
    if (m_Window == 0 || !m_Display.Alive())
        return false;
    xcb_connection_t* c = m_Display.Connection();
    const CKwX11Atoms& atoms = m_Display.Atoms();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Owned)
            return false;
    }
    // Held for the whole read, because the transfer property and the answer flags serve one read
    // at a time. m_Mutex is taken only briefly inside it, leaving Handle free to set those flags.
    std::lock_guard<std::mutex> reading(m_Reading);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.m_Clipboard), nullptr);
    bool owned = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned)
        return false;
    // Loaded once, so a SetLimit during the read does not change the bound halfway.
    const size_t limit = m_Limit.load();
    // UTF-8 is asked for first; STRING is tried only when the owner refuses that form. A timeout
    // ends the read without a second attempt.
    for (xcb_atom_t target : {atoms.m_Utf8String, static_cast<xcb_atom_t>(XCB_ATOM_STRING)}) {
        xcb_atom_t property;
        {
            // The lock is kept from clearing the flags until the wait releases it. An answer that
            // comes at once makes Handle block on the mutex, so it cannot be wiped by the reset or
            // missed by the wait.
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Notified = false;
            m_NewValue = false;
            xcb_delete_property(c, m_Window, atoms.m_Transfer);
            xcb_convert_selection(c, m_Window, atoms.m_Clipboard, target, atoms.m_Transfer, XCB_CURRENT_TIME);
            xcb_flush(c);
            if (!WaitFor(lock, m_Notified)) {
                KwX11Note("the clipboard's owner did not answer in time");
                return false;
            }
            property = m_NotifiedProperty;
            // The owner's INCR start was a new value too; only the parts after it count.
            m_NewValue = false;
        }
        if (property == XCB_NONE)
            continue; // that form is not offered
        // The length counts 4-byte units, and the extra unit makes room for more than the limit.
        // With a limit of 1000, 251 units fetch up to 1004 bytes; a 5000-byte text then leaves
        // bytes_after at 3996, which marks it as cut. The delete argument of 1 removes a fully
        // read property, and for INCR that deletion is the owner's signal to send the first part.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 1, m_Window, atoms.m_Transfer, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                    static_cast<uint32_t>(limit / 4 + 1)),
                                   nullptr);
        if (reply == nullptr)
            return false;
        std::string bytes;
        uint8_t format = reply->format;
        // The owner's answer says its form, whatever was asked for.
        xcb_atom_t type = reply->type;
        bool cut = false;
        if (reply->type == atoms.m_Incr) {
            std::free(reply);
            // Step by step: each new value is the next part, an empty one the end.
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_Mutex);
                    if (!WaitFor(lock, m_NewValue)) {
                        KwX11Note("the clipboard's owner stopped in the middle of its text");
                        return false;
                    }
                    // Reset before the property is read: reading deletes it, and the next part may
                    // be announced immediately after that.
                    m_NewValue = false;
                }
                xcb_get_property_reply_t* part =
                    xcb_get_property_reply(c,
                                           xcb_get_property(c, 1, m_Window, atoms.m_Transfer, XCB_GET_PROPERTY_TYPE_ANY,
                                                            0, static_cast<uint32_t>(limit / 4 + 1)),
                                           nullptr);
                xcb_flush(c);
                if (part == nullptr)
                    return false;
                int n = xcb_get_property_value_length(part);
                // Until a part arrives the type is still INCR, which the check after the loop
                // would refuse.
                format = part->format;
                type = part->type;
                if (n <= 0) {
                    std::free(part);
                    break;
                }
                if (bytes.size() + static_cast<size_t>(n) > limit + 4) {
                    // Taken up to the bound; the rest is read and dropped so the owner ends its transfer.
                    cut = true;
                } else {
                    bytes.append(static_cast<const char*>(xcb_get_property_value(part)), static_cast<size_t>(n));
                }
                std::free(part);
            }
        } else {
            int n = xcb_get_property_value_length(reply);
            if (n > 0)
                bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<size_t>(n));
            cut = reply->bytes_after > 0;
            std::free(reply);
        }
        if (type != atoms.m_Utf8String && type != XCB_ATOM_STRING) {
            KwX11Note("the clipboard's text was refused: not well-formed 8-bit text");
            return false;
        }
        int result = KwX11SelectionText(type == atoms.m_Utf8String, format,
                                        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limit, aText);
        if (result == kKwX11TextRefused) {
            KwX11Note("the clipboard's text was refused: not well-formed 8-bit text");
            return false;
        }
        if (result == kKwX11TextCut || cut)
            KwX11Note("the clipboard's text was cut at " + std::to_string(limit) + " bytes");
        return true;
    }
    return false;
}

// Gives the owned text in the form aTarget names, or false when nothing is owned or the form is
// unknown. TEXT leaves the choice of encoding to the owner, so it is answered as UTF-8 and aType
// says so. The bytes are built under the lock, and a later Set does not alter them.
bool CKwX11Clipboard::Convert(xcb_atom_t aTarget, std::string& aBytes, xcb_atom_t& aType)
{
    const CKwX11Atoms& atoms = m_Display.Atoms();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Owned)
        return false;
    if (aTarget == atoms.m_Utf8String || aTarget == atoms.m_Text) {
        aBytes = KwX11SelectionBytes(m_Text, true);
        aType = atoms.m_Utf8String;
        return true;
    }
    if (aTarget == XCB_ATOM_STRING) {
        aBytes = KwX11SelectionBytes(m_Text, false);
        aType = XCB_ATOM_STRING;
        return true;
    }
    return false;
}

// Every path ends in a SelectionNotify to the requestor. A property of XCB_NONE in it means
// refusal, used for another selection, an unknown target or text no longer owned. The data has to
// be in the property before the notification goes out, since the requestor reads it on receipt.
void CKwX11Clipboard::Answer(const xcb_selection_request_event_t& aRequest)
{
    xcb_connection_t* c = m_Display.Connection();
    const CKwX11Atoms& atoms = m_Display.Atoms();
    // An old client names no property: the target is the property then.
    xcb_atom_t property = aRequest.property != XCB_NONE ? aRequest.property : aRequest.target;
    std::string bytes;
    xcb_atom_t type = 0;
    if (aRequest.selection != atoms.m_Clipboard) {
        property = XCB_NONE;
    } else if (aRequest.target == atoms.m_Targets) {
        xcb_atom_t targets[] = {atoms.m_Targets, atoms.m_Utf8String, atoms.m_Text, XCB_ATOM_STRING};
        m_Display.SetProperty(aRequest.requestor, property, XCB_ATOM_ATOM, 32, 4, targets);
    } else if (Convert(aRequest.target, bytes, type)) {
        // With a maximum request of 262144 bytes, for example, the chunk is 65536. A text of
        // 150000 bytes then goes out as 65536, 65536 and 18928 bytes, followed by an empty part.
        size_t chunk = m_Display.MaxRequestBytes() / 4;
        if (bytes.size() > chunk) {
            // Larger than a request: INCR, one part each time the requestor deletes the property.
            uint32_t size = static_cast<uint32_t>(bytes.size());
            uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Deletions on the requestor's window are reported to us only after this, so it
            // precedes the property whose deletion starts the transfer.
            xcb_change_window_attributes(c, aRequest.requestor, XCB_CW_EVENT_MASK, &events);
            m_Display.SetProperty(aRequest.requestor, property, atoms.m_Incr, 32, 1, &size);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Transfers[{aRequest.requestor, property}] = CKwTransfer{bytes, 0, type};
        } else {
            m_Display.SetProperty(aRequest.requestor, property, type, 8, static_cast<uint32_t>(bytes.size()),
                                  bytes.data());
        }
    } else {
        property = XCB_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = aRequest.time;
    notify.requestor = aRequest.requestor;
    notify.selection = aRequest.selection;
    notify.target = aRequest.target;
    notify.property = property;
    xcb_send_event(c, 0, aRequest.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

// Taking the mutex keeps the signal from falling between a reader's test and its sleep. The reader
// tests Alive() again on waking and gives up only if the display is already marked dead.
void CKwX11Clipboard::Wake()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Changed.notify_all();
}

bool CKwX11Clipboard::Handle(xcb_generic_event_t* aEvent)
{
    xcb_connection_t* c = m_Display.Connection();
    // The mask drops the top bit, which is set on events sent by other clients, as SelectionNotify
    // is. The test for 0 matters because X errors carry response type 0 and would otherwise match
    // when the extension is absent.
    if (m_FixesEvent != 0 && (aEvent->response_type & 0x7f) == m_FixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(aEvent);
        // Our own taking of it was told when the clipboard closed.
        if (notify->selection == m_Display.Atoms().m_Clipboard && notify->owner != m_Window &&
            notify->owner != XCB_NONE)
            KwPlatformClipboardChangedOutside();
        return true;
    }
    switch (aEvent->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        Answer(*reinterpret_cast<xcb_selection_request_event_t*>(aEvent));
        return true;
    case XCB_SELECTION_CLEAR: {
        auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(aEvent);
        if (clear->owner != m_Window)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Another client has taken the selection. From here Convert refuses, and Get goes to the
        // new owner instead of returning early.
        m_Owned = false;
        m_Text.clear();
        return true;
    }
    case XCB_SELECTION_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(aEvent);
        if (notify->requestor != m_Window)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Notified = true;
        m_NotifiedProperty = notify->property;
        m_Changed.notify_all();
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* prop = reinterpret_cast<xcb_property_notify_event_t*>(aEvent);
        if (prop->window == m_Window) {
            // Our own deletions of the transfer property are reported here too, and must not count
            // as a new part.
            if (prop->atom == m_Display.Atoms().m_Transfer && prop->state == XCB_PROPERTY_NEW_VALUE) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_NewValue = true;
                m_Changed.notify_all();
            }
            return true;
        }
        // Writing a part raises a new-value event on the requestor's window as well; only its
        // deletion asks for more.
        if (prop->state != XCB_PROPERTY_DELETE)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Transfers.find({prop->window, prop->atom});
        if (it == m_Transfers.end())
            return false;
        CKwTransfer& t = it->second;
        size_t chunk = m_Display.MaxRequestBytes() / 4;
        size_t n = std::min(chunk, t.m_Bytes.size() - t.m_Sent);
        // Written even when n is 0, because the empty property is what tells the requestor that
        // the text is complete. The entry is erased only afterwards, as t refers into the map.
        m_Display.SetProperty(prop->window, prop->atom, t.m_Type, 8, static_cast<uint32_t>(n),
                              t.m_Bytes.data() + t.m_Sent);
        t.m_Sent += n;
        if (n == 0)
            m_Transfers.erase(it); // the empty part ends it
        xcb_flush(c);
        return true;
    }
    default:
        return false;
    }
}
