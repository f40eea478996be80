#pragma once
// One pending retrieve of one block: the block, the handle it was asked under, the sessions waiting for it in
// arrival order, the most urgent priority asked so far and where the pull stands. Owned by its client group and
// lent to the peer users that pull it.
//
// Thread: the conference thread; the count is interlocked, as the Part asks, though every reference is taken there.
#include <list>

#include "IFileStore.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSID.h"
#include "SDExport.h"

// The pulls from the server under way for one file: u for priority 0, o for the others.
struct CliPullCounters
{
    BYTE u = 0;
    BYTE o = 0;
};

// Pulls of one file and class the server may have under way at once.
constexpr BYTE SD_MAX_SERVER_PULLS = 2;

class SD_EXPORT CliRetrieve : public CKwReferenceControlT<CKwMutexThread>
{
public:
    enum
    {
        STATUS_CANCELLED = 0,
        STATUS_WAITING = 1,
        STATUS_PULL_SERVER = 2,
        STATUS_PULL_PEER = 3,
        STATUS_COMPLETE = 5
    };

    // Holds a reference to the block; waiting, or complete when the block already is.
    CliRetrieve(IFMBlock* aBlock, DWORD aFileHandle);
    ~CliRetrieve() override;

    // The priority becomes the lower of both; a session stands once among the requesters.
    void AddRequester(const CQuenSID& aUser, int aPriority);
    // Moves to aStatus, keeping the file's counters of server pulls; the fourth and later start of a pull from
    // the server raises a priority of 1 or more to 1.
    void SetStatus(int aStatus, CliPullCounters& aCounters);
    // A pull from the server that a new authentication cut goes back to waiting; the counters are reset apart.
    void RestoreWaiting()
    {
        if (m_nStatus == STATUS_PULL_SERVER)
            m_nStatus = STATUS_WAITING;
    }

    IFMBlock* GetFMBlock() const { return m_block.Get(); }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    int GetPriority() const { return m_nPriority; }
    int GetStatus() const { return m_nStatus; }
    WORD GetServerPullCount() const { return m_wServerPulls; }
    std::list<CQuenSID>& GetRequesters() { return m_requesters; }

private:
    CliRetrieve(const CliRetrieve&) = delete;
    CliRetrieve& operator=(const CliRetrieve&) = delete;

    CKwComAutoPtr<IFMBlock> m_block;
    DWORD m_dwFileHandle;
    std::list<CQuenSID> m_requesters;
    int m_nPriority;
    int m_nStatus;
    WORD m_wServerPulls;
    bool m_bUrgentClass; // the class it counts in while pulling from the server
};
