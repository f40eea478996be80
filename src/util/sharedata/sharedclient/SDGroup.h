#pragma once
// The serving part of a shared-data group: its description, this participant's node id in it, the peers that
// belong to it (keyed by their sender), the shared files it knows with the handle <-> id tables, and a broadcast of
// an encoded command to every member. The client group builds on it.
//
// Thread: the conference thread; the count and the tables rely on it.
#include <list>
#include <map>

#include "FMFileID.h"
#include "IFileStore.h"
#include "KwMessageBlock.h"
#include "KwReferenceControl.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDFileInfoUpdate.h"
#include "SDInterface.h"

class CSDUser;

class SD_EXPORT CSDGroup : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    CSDGroup();
    ~CSDGroup() override;

    // The first description replaces the group's and puts the group in the local server's table; any later one
    // must name the same group (only logged otherwise).
    virtual void SetGroupInfo(const CSDGroupInfo& aInfo);
    // Stores the user under its sender; a different user under that sender is replaced.
    virtual void OnUserJoin(CSDUser* aUser);
    // Learns files. aUser NULL: this node's own files, whose fileParam bit 0 is honoured at Destory; entries a
    // peer announces never make this node delete anything.
    virtual void OnUpdateFileInfo(const SDFileInfoList& aList, CSDUser* aUser);
    // Queues a copy of the encoded command on every member but aSource; aBlock's read position is kept.
    virtual void BroadCastCommand(CKwMessageBlock& aBlock, CSDUser* aSource);
    // A user that is being destroyed leaves.
    virtual void OnUserLeav(CSDUser* aUser);
    virtual void OnTimer(DWORD aElapsedMs) { (void)aElapsedMs; }
    virtual void Destory();
    // A pull of a block from aUser ended (the last piece, or a refusal); the client group acts on it.
    virtual void OnDataPullResult(IFMBlock* aBlock, int aResult, CSDUser* aUser)
    {
        (void)aBlock;
        (void)aResult;
        (void)aUser;
    }
    // "group: [id=%s p2p=%d user=%d file=%d h2f=%d f2h=%d]".
    virtual CKwString GetStatisticsTraceInfo();

    const CSDGroupInfo& GetGroupInfo() const { return m_gpInfo; }
    const CQuenSID& GetNodeID() const { return m_nodeID; }
    void SetGroupNodeID(const CQuenSID& aNodeID) { m_nodeID = aNodeID; }

    // FMFileID_None for a handle never learnt.
    const FMFileID& GetFileID(DWORD aFileHandle) const;
    // 0 for an id never learnt.
    DWORD GetFileHandle(const FMFileID& aFileID) const;
    size_t GetUserCount() const { return m_users.size(); }
    // The file information entries the group knows, in the order it learnt them.
    SDFileInfoList GetFileInfos() const;
    size_t GetFileCount() const { return m_files.size(); }

    static int s_group_createcount;
    static int s_group_destroycount;

protected:
    struct CFileEntry
    {
        tagFileInfo m_info;
        bool m_bLocal; // announced by this node itself
    };

    std::map<DWORD, FMFileID> m_h2f;
    std::map<FMFileID, DWORD> m_f2h;
    BOOL m_bInfoSet;
    CSDGroupInfo m_gpInfo;
    CQuenSID m_nodeID;
    std::map<ISDOnSend*, CKwAutoPtr<CSDUser>> m_users;
    std::list<CFileEntry> m_files;
};
