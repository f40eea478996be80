/*
 * Turns a viewer's input records into mouse and keyboard events on this desktop, in two queues.
 * Take stores raw records and starts the timer; each tick expands one record at a time through Key
 * or Mouse and plays the resulting events until one asks for a pause. Expanding late means the
 * checks on shared windows see the desktop as earlier input left it. Modifier and button state is
 * carried from record to record, so records must be replayed in the order they came.
 */
#include "CAsInputReplay.h"

#include <cmath>
#include <cstring>

#include "KwLog.h"
#include "KwTimeValue.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"

namespace {

constexpr UINT kVkTab = 0x09;
constexpr UINT kVkControl = 0x11;
constexpr UINT kVkAlt = 0x12;
constexpr UINT kVkEscape = 0x1B;
constexpr UINT kVkDelete = 0x2E;
constexpr UINT kVkLeftWin = 0x5B;
constexpr UINT kVkRightWin = 0x5C;
constexpr UINT kVkF4 = 0x73;
constexpr UINT kVkLeftControl = 0xA2;
constexpr UINT kVkRightControl = 0xA3;
constexpr UINT kVkLeftAlt = 0xA4;
constexpr UINT kVkRightAlt = 0xA5;

// A fraction of the peer's, or false for one that is not a number.
bool Fraction(uint32_t aBits, float& aOut)
{
    // The bits are copied rather than cast through a pointer, which would break the aliasing
    // rules.
    float value = 0;
    std::memcpy(&value, &aBits, sizeof(value));
    if (!std::isfinite(value))
        return false;
    // Values outside the screen are pulled to its edge: -0.2 becomes 0 and 1.7 becomes 1. On a
    // false return aOut is left untouched.
    aOut = value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
    return true;
}

} // namespace

void CAsInputReplay::Take(const std::string& aRecords)
{
    // Integer division ignores an incomplete record at the end of the string.
    size_t count = aRecords.size() / AS_RECORD_SIZE;
    if (count > kMostRecordsPerUnit) {
        KW_WARNING_TRACE("CAsInputReplay::Take, " << static_cast<unsigned>(count) << " records, the first "
                                                  << static_cast<unsigned>(kMostRecordsPerUnit) << " kept");
        count = kMostRecordsPerUnit;
    }
    for (size_t i = 0; i < count; ++i) {
        // The limit of 1024 counts records not yet expanded. With 1000 waiting and 256 arriving,
        // 24 are queued and 232 dropped.
        if (m_Records.size() >= kMostQueued) {
            KW_WARNING_TRACE("CAsInputReplay::Take, the queue is full, records dropped");
            break;
        }
        m_Records.push_back(AsRecordAt(aRecords, i));
    }
    // A timer already running is left alone, so newly arriving units do not disturb its ticks.
    if (!m_Records.empty() && !m_Timer.IsScheduled())
        m_Timer.Schedule(this, CKwTimeValue(0, 10000), 0);
}

void CAsInputReplay::Clear()
{
    m_Timer.Cancel();
    m_Records.clear();
    m_Events.clear();
}

// Events left from an expanded record go first, and a new record is taken only when none remain,
// which keeps the order. Each pass removes a record or an event, so the loop ends at a pause or
// with both queues empty, when the timer is cancelled until the next Take.
void CAsInputReplay::OnTimer(CKwTimerWrapper*)
{
    for (;;) {
        if (m_Events.empty()) {
            if (m_Records.empty()) {
                m_Timer.Cancel();
                return;
            }
            const CAsInputRecord record = m_Records.front();
            m_Records.pop_front();
            Expand(record);
            continue;
        }
        CEvent event = m_Events.front();
        m_Events.pop_front();
        // The cursor is moved before the button event is sent, so that the click lands at its own
        // position.
        if (event.m_bPlace)
            SetCursorPos(event.m_Cursor.x, event.m_Cursor.y);
        // A plain move is a mouse event with no flags; SetCursorPos has already done its work, so
        // nothing is injected.
        if (event.m_Input.type != INPUT_MOUSE || event.m_Input.mi.dwFlags != 0)
            SendInput(1, &event.m_Input, sizeof(INPUT));
        if (event.m_bPause)
            return;
    }
}

void CAsInputReplay::Expand(const CAsInputRecord& aRecord)
{
    if (aRecord.m_Kind == AS_RECORD_KEYBOARD)
        Key(aRecord);
    else if (aRecord.m_Kind == AS_RECORD_MOUSE)
        Mouse(aRecord);
}

// Releases are never refused, so a key that went down can come up again. Presses are judged
// against the modifiers replayed so far: after Alt down, Tab down is refused, while Tab alone
// passes.
bool CAsInputReplay::Refused(UINT aKey, bool aDown) const
{
    if (!aDown)
        return false;
    if (aKey == kVkLeftWin || aKey == kVkRightWin)
        return true;
    if (m_bAlt && (aKey == kVkTab || aKey == kVkEscape || aKey == kVkF4))
        return true;
    if (m_bCtrl && aKey == kVkEscape)
        return true;
    return m_bCtrl && m_bAlt && aKey == kVkDelete;
}

void CAsInputReplay::Key(const CAsInputRecord& aRecord)
{
    const bool down = aRecord.m_Message == AS_MSG_KEYDOWN || aRecord.m_Message == AS_MSG_SYSKEYDOWN;
    const bool up = aRecord.m_Message == AS_MSG_KEYUP || aRecord.m_Message == AS_MSG_SYSKEYUP;
    if (!down && !up)
        return;
    // Windows takes the virtual key as a 16-bit WORD, so only the low half is kept for both the
    // checks and the event.
    const UINT key = aRecord.m_First & 0xFFFFu;
    IVideoEngineShare* engine = m_Engine();
    if (engine == nullptr || engine->IsWindowShared(GetForegroundWindow()) == 0) {
        KW_WARNING_TRACE("CAsMgrData::ProcKeybMouseData keyboard on invalidate app");
        return;
    }
    if (Refused(key, down)) {
        KW_WARNING_TRACE("CAsInputReplay::Key, a system shortcut refused");
        return;
    }
    // Changed only for keys that passed the checks above. The general code and both sided codes
    // count as the same modifier, whichever the viewer sent.
    if (key == kVkAlt || key == kVkLeftAlt || key == kVkRightAlt)
        m_bAlt = down;
    if (key == kVkControl || key == kVkLeftControl || key == kVkRightControl)
        m_bCtrl = down;
    CEvent event{};
    event.m_Input.type = INPUT_KEYBOARD;
    event.m_Input.ki.wVk = static_cast<WORD>(key);
    event.m_Input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // The next key is checked against the window then in front.
    event.m_bPause = true;
    m_Events.push_back(event);
}

// With no engine no point counts as shared. The engine is asked for on each call, since it may
// come and go between records.
bool CAsInputReplay::Shared(POINT aPoint)
{
    IVideoEngineShare* engine = m_Engine();
    const int32_t point[2] = {aPoint.x, aPoint.y};
    return engine != nullptr && engine->IsPointShared(point) != 0;
}

void CAsInputReplay::Button(DWORD aFlags, POINT aAt, bool aPlace, bool aPause)
{
    CEvent event{};
    event.m_Input.type = INPUT_MOUSE;
    event.m_Input.mi.dwFlags = aFlags;
    event.m_Cursor = aAt;
    event.m_bPlace = aPlace;
    event.m_bPause = aPause;
    m_Events.push_back(event);
}

// Converts one record into zero or more queued events. Only moves and left button down or up carry
// a position; the other messages act wherever the cursor is and leave it there.
void CAsInputReplay::Mouse(const CAsInputRecord& aRecord)
{
    const WORD message = aRecord.m_Message;
    POINT at{0, 0};
    if (message == AS_MSG_MOVE || message == AS_MSG_LDOWN || message == AS_MSG_LUP) {
        float x = 0;
        float y = 0;
        if (!Fraction(aRecord.m_First, x) || !Fraction(aRecord.m_Second, y)) {
            KW_WARNING_TRACE("CAsInputReplay::Mouse, a position that is not a number dropped");
            return;
        }
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        // Fractions scale to the primary screen: on a width of 1920, 0.5 gives 960, while 1.0
        // gives 1920, one past the last column, and is pulled back to 1919.
        at.x = static_cast<LONG>(x * static_cast<float>(width));
        at.y = static_cast<LONG>(y * static_cast<float>(height));
        if (width > 0 && at.x >= width)
            at.x = width - 1;
        if (height > 0 && at.y >= height)
            at.y = height - 1;
    }
    const bool shared = Shared(m_Last);
    switch (message) {
    case AS_MSG_MOVE:
        m_Last = at;
        Button(0, at, true, false);
        break;
    case AS_MSG_LDOWN:
        if (shared) {
            Button(MOUSEEVENTF_LEFTDOWN, at, true, true);
            m_bLeftDown = true;
        }
        break;
    case AS_MSG_LUP:
        // The release also goes through when the press was replayed, so a drag that ends outside
        // the shared area does not leave the button held down.
        if (shared || m_bLeftDown)
            Button(MOUSEEVENTF_LEFTUP, at, true, true);
        break;
    case AS_MSG_LDBL:
        // Played as down, up, down with a tick after each. It ends with the button pressed; the
        // release comes from a later up record.
        if (shared) {
            Button(MOUSEEVENTF_LEFTDOWN, at, false, true);
            Button(MOUSEEVENTF_LEFTUP, at, false, true);
            Button(MOUSEEVENTF_LEFTDOWN, at, false, true);
        }
        break;
    case AS_MSG_RDOWN:
    case AS_MSG_RUP:
        if (shared)
            Button(message == AS_MSG_RDOWN ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP, at, false, false);
        break;
    case AS_MSG_RDBL:
        if (shared) {
            Button(MOUSEEVENTF_RIGHTDOWN, at, false, true);
            Button(MOUSEEVENTF_RIGHTUP, at, false, true);
            Button(MOUSEEVENTF_RIGHTDOWN, at, false, true);
        }
        break;
    case AS_MSG_WHEEL:
        if (shared) {
            Button(MOUSEEVENTF_WHEEL, at, false, false);
            // Button takes no wheel amount, so it is written into the event just queued. The bits
            // pass unchanged, so 0xFFFFFF88 still means -120 to Windows.
            m_Events.back().m_Input.mi.mouseData = aRecord.m_First;
        }
        break;
    default:
        break;
    }
    // Only moves may come between a press and its release without ending the drag; other messages
    // drop the flag.
    if (message != AS_MSG_MOVE && message != AS_MSG_LDOWN)
        m_bLeftDown = false;
}
