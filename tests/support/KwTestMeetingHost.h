#pragma once
// A meeting of the client core for its tests, all on the test thread with the clock held: the loopback conference
// server (recording, and scripted when a test scripts it) and any number of participants, each a controller with
// its host folder, its parameter file and its main frame, in this one process. Message boxes are answered from the
// platform's script and recorded, shell calls recorded instead of run; the controller's strings come from the
// client's resource module. One host per test.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwConfServer.h"
#include "KwTestClockHeld.h"
#include "KwTestMeetingFile.h"

class CMainFrame;

class CKwTestMeetingHost
{
public:
    // What a participant's main frame was sent: every private message and every timer it fired.
    struct CFrameEvent
    {
        UINT m_nMessage;
        WPARAM m_wParam;
        LPARAM m_lParam;
        ULONGLONG m_nTick; // the held clock when it arrived
    };

    struct CParticipant
    {
        CParticipant();
        ~CParticipant();
        CParticipant(const CParticipant&) = delete;
        CParticipant& operator=(const CParticipant&) = delete;

        std::string m_Folder; // native
        std::unique_ptr<CConfManage> m_pManage;
        // The client core's main frame when the participant was opened in one, else null: a stand-in window then
        // records what the controller sends its frame (and re-creates the conference on the retry timer).
        std::unique_ptr<CMainFrame> m_pFrame;
        HWND m_hFrame = nullptr;
        std::vector<CFrameEvent> m_FrameEvents;
        // The timers the frame has fired, by id.
        size_t TimerCount(UINT_PTR aId) const;
        // The last lParam of a message to the frame, or -1.
        LPARAM LastParam(UINT aMessage) const;
    };

    CKwTestMeetingHost();
    ~CKwTestMeetingHost();
    CKwTestMeetingHost(const CKwTestMeetingHost&) = delete;
    CKwTestMeetingHost& operator=(const CKwTestMeetingHost&) = delete;

    CKwConfServer& Server() { return m_Server; }
    bool IsReady() const { return m_wPort != 0 && m_hResources != nullptr; }
    // The host's own temporary folder (native); the participants' folders lie in it.
    const std::string& Folder() const { return m_Folder; }
    std::string Controller() const { return "127.0.0.1:" + std::to_string(m_wPort); }

    // The keys of a meeting of this server for a user: meeting "M1", an attendee named "User<id>".
    CKwTestMeetingKeys MeetingKeys(DWORD aUserID) const;
    // A participant whose parameter file held aKeys, read by its controller (the main one) with its frame made.
    CParticipant& AddParticipant(const CKwTestMeetingKeys& aKeys);
    // The same in the client core's own main frame, made at aRect: the frame starts the join (as the client core's
    // start-up does) and shows itself once the meeting is entered.
    CParticipant& OpenInFrame(const CKwTestMeetingKeys& aKeys, RECT aRect = RECT{0, 0, 1024, 768});
    // The participant's frame window as the screen shows it, written as <build>/test-pictures/<aName>.png; the
    // path, or "" when no picture could be taken.
    std::string SavePicture(CParticipant& aWho, const std::string& aName);
    // CreateConference, then waits for the join's outcome; the result of CreateConference.
    int Join(CParticipant& aWho);
    // Waits until the controller reaches state 10 (or its join fails for good).
    bool WaitEnrolled(CParticipant& aWho);
    // Waits until every participant's attendee model holds them all and it knows the all-users channel, where
    // conference messages go.
    bool WaitAllInMeeting();

    // Runs the test and network threads until idle; moves the held clock through every timer due in aMs.
    static void Settle();
    static void Advance(LONGLONG aMs);
    // Waits for what the server answers (moving the clock by ticks, at most aMaxMs).
    static bool PumpUntil(const std::function<bool()>& aDone, const char* aWhat, LONGLONG aMaxMs = 60);

    std::vector<std::unique_ptr<CParticipant>>& Participants() { return m_Participants; }

private:
    // The participant's folder, parameter file and controller.
    CParticipant& NewParticipant(const CKwTestMeetingKeys& aKeys);
    static LRESULT CALLBACK FrameProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

    CKwTestClockHeld m_Held;
    std::string m_Folder;
    CKwConfServer m_Server;
    WORD m_wPort = 0;
    HMODULE m_hResources = nullptr;
    std::vector<std::unique_ptr<CParticipant>> m_Participants;
};
