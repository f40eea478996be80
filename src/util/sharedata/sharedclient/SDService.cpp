/*
 * Creates client groups and peer users, and drives their periodic work from one timer. CreateGroup
 * returns the group already in the table or makes a new one, and sees to it that the timer runs;
 * DestoryGroup cancels it once the table is empty. Each tick first clears out temporary users that
 * timed out, then calls the groups. The listening side and the group table come from the base,
 * which calls back into CreateUser for every accepted connection.
 */
#include "SDService.h"

#include <cstdio>
#include <cstdlib>

#include "IFileStore.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformMemory.h"
#include "KwTimeValue.h"
#include "KwUtils.h"
#include "NodeCapability.h"
#include "SDCliGroup.h"
#include "SDCliUser.h"

ISDService* ISDService::Instance()
{
    return CSDService::Instance();
}

CSDService* CSDService::Instance()
{
    // The store exists before the service, so the clean-up chain deletes it after the service.
    IFileStore::Instance();
    CSDService* service = CKwSingletonT<CSDService>::Instance();
    KW_ASSERTE(service);
    return service;
}

CSDService::CSDService() : m_maxp2p(SD_MAX_P2P_USERS), m_nStatCountdown(0)
{
    KW_INFO_TRACE_THIS("CSDService::CSDService");
    IFileStore::Instance()->Initialize("", 1, FALSE);
    // Seeds the std::rand of the whole process, so other callers of rand() see the new sequence
    // too.
    std::srand((unsigned)GetTickCountEx());
}

CSDService::~CSDService()
{
    KW_INFO_TRACE_THIS("CSDService::~CSDService");
    // Cancelled before the base destructor destroys users and groups, so no tick arrives in
    // between.
    m_timer.Cancel();
}

void CSDService::StopP2PService()
{
    for (CKwAutoPtr<CSDGroup>& group : GetGroups()) {
        CSDCliGroup* client = dynamic_cast<CSDCliGroup*>(group.Get());
        if (client)
            client->Stopp2pService();
    }
    Stopp();
}

int CSDService::CreateGroup(const CSDGroupInfo& aInfo, ISDGroupSink* aSink, ISDGroup*& aGroup)
{
    KW_INFO_TRACE_THIS("CSDService::CreateGroup, groupID=" << aInfo.m_groupID << ",type=" << aInfo.m_type
                                                           << ",p2p=" << aInfo.m_p2p);
    CSDGroup* found = NULL;
    FindGroup(aInfo, found, FALSE);
    // Takes its own reference before FindGroup's is released, so a found group stays alive to the
    // end of the call.
    CKwAutoPtr<CSDGroup> held(found);
    if (found)
        found->ReleaseReference();
    int result = KW_OK;
    CSDCliGroup* group = NULL;
    if (!held.Get()) {
        CKwAutoPtr<CSDCliGroup> clig(new (std::nothrow) CSDCliGroup(aInfo, aSink));
        if (!clig.Get()) {
            KW_ASSERTE(clig.Get());
            return KW_ERROR_OUT_OF_MEMORY;
        }
        // If SetGroupInfo has already put the group in the table, this returns KW_ERROR_FOUND and
        // changes nothing, which is why the result is not used.
        AddGroup(clig.Get());
        held = clig.Get();
        group = clig.Get();
    } else {
        group = dynamic_cast<CSDCliGroup*>(held.Get());
        if (!group) {
            KW_ASSERTE(group);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        // This code still comes with a valid group and a reference, so callers must not treat it
        // as a failure. aSink and the rest of aInfo are not applied to the existing group.
        result = KW_ERROR_FOUND;
    }
    aGroup = group;
    aGroup->AddReference();
    // 100000 microseconds are the 100 ms that OnTimer passes to the groups; the two must change
    // together.
    if (!m_timer.IsScheduled())
        m_timer.Schedule(this, CKwTimeValue(0L, 100000L), 0);
    return result;
}

void CSDService::DestoryGroup(ISDGroup* aGroup)
{
    if (!aGroup) {
        KW_ASSERTE(aGroup);
        return;
    }
    KW_INFO_TRACE_THIS("CSDService::DestoryGroup, groupID=" << aGroup->GetGroupInfo().m_groupID);
    // The cast is unchecked, so aGroup must be a CSDCliGroup. The hold keeps it alive while
    // RmvGroup drops the table's reference.
    CKwAutoPtr<CSDCliGroup> group(static_cast<CSDCliGroup*>(aGroup));
    RmvGroup(group.Get());
    if (GetGroupCount() == 0 && m_timer.IsScheduled())
        m_timer.Cancel();
}

CKwString CSDService::CreateUniqueID()
{
    FMFileID id;
    CoCreateFMFileID(id);
    return FMFileIDToString(id);
}

void CSDService::OnTimer(CKwTimerWrapper* aId)
{
    if (aId != &m_timer)
        return;
    CheckTmpUserTimeout();
    // The copy is held, so a group may leave the table during its own tick.
    for (CKwAutoPtr<CSDGroup>& group : GetGroups())
        group->OnTimer(100);
    // Starting from 0, the second tick prints first. The count then goes from 1200 down to -1,
    // which makes 1201 ticks, about two minutes, between dumps.
    if (m_nStatCountdown < 0) {
        m_nStatCountdown = 1200;
        DumpStatisticsInfo();
    }
    --m_nStatCountdown;
}

int CSDService::CreateUser(IKwTransport* aTrpt, CSDUser*& aUser)
{
    // Checked before construction, because the new user itself adds to the count. On refusal aUser
    // is left untouched.
    int ret = CheckPeerUserCap(CSDCliUser::GetAliveCount(), m_maxp2p);
    if (KW_FAILED(ret))
        return ret;
    CSDCliUser* user = new (std::nothrow) CSDCliUser(aTrpt);
    if (!user) {
        KW_ASSERTE(user);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // This reference belongs to the caller; OnConnectIndication releases it after storing the
    // user.
    user->AddReference();
    aUser = user;
    return KW_OK;
}

int CSDService::CreateGroupForPeer(const CSDGroupInfo& aInfo, CSDGroup*& aGroup)
{
    (void)aInfo;
    (void)aGroup;
    KW_ASSERTE(FALSE);
    return KW_ERROR_NOT_IMPLEMENTED;
}

CKwString CSDService::GetStatisticsTraceInfo()
{
    char buf[256] = {0};
    snprintf(buf, sizeof(buf), " share: %s [p2p=%d]", CSDServer::GetStatisticsTraceInfo().c_str(),
             (int)CSDCliUser::GetAliveCount());
    return buf;
}

DWORD CSDService::GetCapability()
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    const ULONGLONG giga = (ULONGLONG)status.dwTotalPhys / 1000000000ull;
    // Capped at 100, since the unsigned subtraction below would wrap round for a larger load.
    const DWORD load = status.dwMemoryLoad <= 100 ? status.dwMemoryLoad : 100;
    // The division drops fractions: 8500000000 bytes count as 8, and at load 50 give 100 + 50 * 8
    // = 500. Below 1000000000 bytes the part is a flat 100.
    const DWORD memory = giga >= 1 ? (DWORD)(100 + (100 - load) * giga) : 100;
    CNodeCapability* sampler = GetNodeCapability();
    const DWORD cpu = sampler ? (DWORD)((100 - sampler->m_cpuLoad) * sampler->m_processors) : 50;
    const DWORD capability = memory + cpu;
    KW_INFO_TRACE_THIS("CSDService::GetCapability, capability=" << capability);
    return capability;
}
