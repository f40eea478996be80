#pragma once
// The process-wide owner of every conference object: at most one per (conference identifier, user).
// Created on first use under the framework's singleton lock and deleted by the thread manager's clean-up chain.
//
// Thread: the conference thread (the client core's UI thread); PostNetEvent from any thread.
#include <list>

#include "IConference.h"
#include "KwEventQueue.h"
#include "KwTimerWrapper.h"
#include "KwUtilClasses.h"
#include "KwUtilTemplates.h"

class CKwThread;

class KW_CONFSESS_EXPORT CConfProvider
{
public:
    static CConfProvider* Instance();

    int CreateConference(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink,
                         IConference*& aConference);
    void DestoryConference(IConference* aConference);
    // The first object of (identifier, user) without an added reference; with aRemove the entry is erased and
    // null returned.
    IConference* GetConference(const CKwString& aConfID, const CCmUserID& aUser, BOOL aRemove);
    // To the network thread: posted (priority 1) with aPost, else sent and waited for.
    [[nodiscard]] int PostNetEvent(IKwEvent* aEvent, BOOL aPost);

    CKwThread* GetNetThread() const { return m_pNetID; }
    size_t GetConferenceCount() const { return m_Conferences.size(); }

    ~CConfProvider();

private:
    friend class CKwSingletonT<CConfProvider>;
    CConfProvider();

    std::list<IConference*> m_Conferences;
    CKwThread* m_pNetID;
    // Never scheduled; kept with the provider's members.
    CKwTimerWrapper m_Timer;
};
