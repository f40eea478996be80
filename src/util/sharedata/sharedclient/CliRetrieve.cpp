/*
 * Keeps the state of one pending block retrieve while the group pulls it. AddRequester gathers the
 * waiting sessions and the strongest priority, and SetStatus moves the pull along and keeps the
 * file's shared counters of server pulls in step with it. A slot taken when a server pull starts
 * is given back by the SetStatus call that leaves that state.
 */
#include "CliRetrieve.h"

#include "KwLog.h"

CliRetrieve::CliRetrieve(IFMBlock* aBlock, DWORD aFileHandle)
    : m_block(aBlock), m_dwFileHandle(aFileHandle), m_nPriority(2), m_nStatus(STATUS_WAITING), m_wServerPulls(0),
      m_bUrgentClass(false)
{
    KW_INFO_TRACE_THIS("CliRetrieve::CliRetrieve, blockID=" << (aBlock ? aBlock->GetBlockID() : 0));
    if (aBlock && aBlock->IsComplete())
        m_nStatus = STATUS_COMPLETE;
}

CliRetrieve::~CliRetrieve()
{
    KW_INFO_TRACE_THIS("CliRetrieve::~CliRetrieve, blockID=" << (m_block.Get() ? m_block->GetBlockID() : 0));
    m_requesters.clear();
    m_block = NULL;
}

void CliRetrieve::AddRequester(const CQuenSID& aUser, int aPriority)
{
    // Lower is more urgent: 2 at first, so a request with 1 makes it 1 and a later 2 changes
    // nothing.
    if (aPriority < m_nPriority)
        m_nPriority = aPriority;
    for (const CQuenSID& user : m_requesters)
        if (user.GetBuffer() == aUser.GetBuffer())
            return;
    m_requesters.push_back(aUser);
}

void CliRetrieve::SetStatus(int aStatus, CliPullCounters& aCounters)
{
    if (m_nStatus == STATUS_PULL_SERVER && aStatus != STATUS_PULL_SERVER) {
        // The class noted at the start counts, not the present priority: a pull begun at priority
        // 2 and raised to 0 meanwhile still gives back its slot in o.
        BYTE& counter = m_bUrgentClass ? aCounters.u : aCounters.o;
        if (counter > 0)
            --counter;
    }
    if (m_nStatus != STATUS_PULL_SERVER && aStatus == STATUS_PULL_SERVER) {
        m_bUrgentClass = m_nPriority == 0;
        ++(m_bUrgentClass ? aCounters.u : aCounters.o);
        ++m_wServerPulls;
        if (m_wServerPulls > 3) {
            KW_INFO_TRACE_THIS("CliRetrieve::SetStatus, upgrade retrieve priority to urgent, blockID="
                               << (m_block.Get() ? m_block->GetBlockID() : 0));
            if (m_nPriority >= 1)
                m_nPriority = 1;
        }
    }
    m_nStatus = aStatus;
}
