#pragma once
// The presenter's replay of a controlling viewer's input records into its own desktop through the system's input
// injection. Records wait in a bounded queue and a 10 ms timer replays them, pausing one tick after each button
// event (a person's clicks need the time): the user-interface thread never sleeps. Mouse fractions that are not
// finite are dropped, the others clamped to [0, 1]; keys go only to a shared application in front, re-checked
// before every key, and the system's own shortcuts (the Windows keys, Alt+Tab, Alt+Esc, Alt+F4, Ctrl+Esc,
// Ctrl+Alt+Delete) are refused.
// Threads: the user-interface thread.
#include <deque>
#include <functional>
#include <string>

#include "AsInputRecords.h"
#include "IVideoEngine.h"
#include "KwTimerWrapper.h"
#include "KwUserInput.h"

class CAsInputReplay : public CKwTimerWrapperSink
{
public:
    // At most this many records of one unit are taken; the rest is dropped with a log line.
    static constexpr size_t kMostRecordsPerUnit = 256;
    // And at most this many wait.
    static constexpr size_t kMostQueued = 4 * kMostRecordsPerUnit;

    explicit CAsInputReplay(std::function<IVideoEngineShare*()> aEngine) : m_Engine(std::move(aEngine)) {}
    ~CAsInputReplay() override { Clear(); }

    // The records of one unit 104, queued; the timer starts when it is not running.
    void Take(const std::string& aRecords);
    // Nothing more is replayed; pressed buttons and keys that were replayed down are not released.
    void Clear();
    size_t Queued() const { return m_Records.size() + m_Events.size(); }
    // Replays until a pause or the end (the timer's work).
    void OnTimer(CKwTimerWrapper* aId) override;

private:
    struct CEvent
    {
        INPUT m_Input;
        POINT m_Cursor; // placed first when m_bPlace
        bool m_bPlace;
        bool m_bPause; // one tick after it
    };
    void Expand(const CAsInputRecord& aRecord);
    void Key(const CAsInputRecord& aRecord);
    void Mouse(const CAsInputRecord& aRecord);
    void Button(DWORD aFlags, POINT aAt, bool aPlace, bool aPause);
    bool Shared(POINT aPoint);
    bool Refused(UINT aKey, bool aDown) const;

    std::function<IVideoEngineShare*()> m_Engine;
    CKwTimerWrapper m_Timer;
    std::deque<CAsInputRecord> m_Records;
    std::deque<CEvent> m_Events;
    POINT m_Last{0, 0};
    bool m_bLeftDown = false;
    // Modifiers as the replayed keys left them.
    bool m_bAlt = false;
    bool m_bCtrl = false;
};
