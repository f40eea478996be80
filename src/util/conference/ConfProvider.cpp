/*
 * Creates, finds and destroys conference objects for the IConference entry points and passes
 * events to the network thread. The list m_Conferences holds one reference to each entry, and
 * CreateConference gives the caller another. DestoryConference gives both back after taking the
 * entry out of the list. Lookup is a linear search by conference identifier and user.
 */
#include "ConfProvider.h"

#include <new>

#include "Conference.h"
#include "KwLog.h"
#include "KwThread.h"
#include "KwThreadManager.h"

int IConference::CreateInstance(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink,
                                IConference*& aConference)
{
    CConfProvider* pProvider = CConfProvider::Instance();
    KW_ASSERTE_RETURN(pProvider, KW_ERROR_OUT_OF_MEMORY);
    return pProvider->CreateConference(aConfID, aUser, aSink, aConference);
}

void IConference::DestoryInstance(IConference* aConference)
{
    CConfProvider* pProvider = CConfProvider::Instance();
    KW_ASSERTE_RETURN_VOID(pProvider);
    pProvider->DestoryConference(aConference);
}

CConfProvider* CConfProvider::Instance()
{
    CConfProvider* pProvider = CKwSingletonT<CConfProvider>::Instance();
    if (!pProvider) {
        KwAssertFailed(__FILE__, __LINE__, "s_pInstance");
    }
    return pProvider;
}

CConfProvider::CConfProvider() : m_pNetID(NULL)
{
    // The network thread is looked up once, here. If it does not exist yet, m_pNetID stays null
    // and PostNetEvent answers KW_ERROR_NOT_CONNECTED from then on.
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager) {
        m_pNetID = pManager->GetThread(CKwThreadManager::TT_NETWORK);
    }
    KW_ASSERTE(m_pNetID);
    KW_INFO_TRACE(
        "CConfProvider::CConfProvider, create provider, net threadID=" << (m_pNetID ? m_pNetID->GetThreadId() : 0));
}

CConfProvider::~CConfProvider()
{
    KW_INFO_TRACE("CConfProvider::~CConfProvider, conf num=" << static_cast<unsigned>(m_Conferences.size()));
    // The list is emptied before the releases, so code run by a conference's destruction finds no
    // half-released entries in it.
    std::list<IConference*> conferences;
    conferences.swap(m_Conferences);
    for (IConference* pConf : conferences) {
        pConf->ReleaseReference();
    }
}

int CConfProvider::CreateConference(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink,
                                    IConference*& aConference)
{
    KW_INFO_TRACE("CConfProvider::CreateConference, confID=" << aConfID << ",userID=" << aUser.m_dwUserId
                                                             << ",aSink=" << static_cast<const void*>(aSink));
    aConference = NULL;
    if (aConfID.empty() || aUser.m_dwUserId == 0 || !aSink) {
        KW_ERROR_TRACE("CConfProvider::CreateConference, invalid params!");
        return KW_ERROR_INVALID_ARG;
    }
    // An existing conference is handed out with a new reference and KW_ERROR_FOUND, so that code
    // still comes with a usable object the caller must give back. The sink passed in is not used
    // in this case.
    IConference* pFound = GetConference(aConfID, aUser, FALSE);
    if (pFound) {
        pFound->AddReference();
        aConference = pFound;
        return KW_ERROR_FOUND;
    }
    CConference* pConf = new (std::nothrow) CConference(aConfID, aUser, aSink);
    KW_ASSERTE_RETURN(pConf, KW_ERROR_OUT_OF_MEMORY);
    // This reference belongs to the list, the one below to the caller.
    pConf->AddReference();
    m_Conferences.push_back(pConf);
    pConf->AddReference();
    aConference = pConf;
    return KW_OK;
}

void CConfProvider::DestoryConference(IConference* aConference)
{
    KW_INFO_TRACE("CConfProvider::DestoryConference, conference=" << static_cast<const void*>(aConference));
    KW_ASSERTE_RETURN_VOID(aConference);
    CConference* pConf = static_cast<CConference*>(aConference);
    // Keeps the object alive across the releases and Destory. When two callers hold the same
    // conference, the first call releases the list's reference and its own; the second finds no
    // entry and releases just its own.
    CKwAutoPtr<CConference> hold(pConf);
    for (auto it = m_Conferences.begin(); it != m_Conferences.end(); ++it) {
        if (*it == aConference) {
            m_Conferences.erase(it);
            aConference->ReleaseReference();
            break;
        }
    }
    pConf->Destory(0);
    aConference->ReleaseReference();
}

IConference* CConfProvider::GetConference(const CKwString& aConfID, const CCmUserID& aUser, BOOL aRemove)
{
    for (auto it = m_Conferences.begin(); it != m_Conferences.end(); ++it) {
        CConference* pConf = static_cast<CConference*>(*it);
        if (pConf->GetConfID() == aConfID && pConf->GetUserID() == aUser) {
            // The release may delete the conference, so its pointer is not returned. Null
            // therefore means either "removed" or "not found" to a caller that passes aRemove.
            if (aRemove) {
                m_Conferences.erase(it);
                pConf->ReleaseReference();
                return NULL;
            }
            return pConf;
        }
    }
    // A miss writes the whole list to the log, to show which identifier or user differed.
    KW_INFO_TRACE("CConfProvider::GetConference, cann't find. confID=" << aConfID << ",userID=" << aUser.m_dwUserId
                                                                       << ", all="
                                                                       << static_cast<unsigned>(m_Conferences.size()));
    for (IConference* p : m_Conferences) {
        CConference* pConf = static_cast<CConference*>(p);
        KW_INFO_TRACE("CConfProvider::GetConference, confID=" << pConf->GetConfID()
                                                              << ",userID=" << pConf->GetUserID().m_dwUserId);
    }
    return NULL;
}

int CConfProvider::PostNetEvent(IKwEvent* aEvent, BOOL aPost)
{
    // A null event is answered as out of memory, so a caller can pass on the result of a failed
    // nothrow new without a test of its own.
    KW_ASSERTE_RETURN(aEvent, KW_ERROR_OUT_OF_MEMORY);
    IKwEventQueue* pQueue = m_pNetID ? m_pNetID->GetEventQueue() : NULL;
    if (!pQueue) {
        KwAssertFailed(__FILE__, __LINE__, "m_pNetID");
        return KW_ERROR_NOT_CONNECTED;
    }
    if (aPost) {
        return pQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
    }
    return pQueue->SendEvent(aEvent);
}
