/*
 * Keeps the members and files of one group and passes encoded commands on to the members. The
 * first SetGroupInfo files the group in the local server's table, where an authenticating peer
 * finds it by id. Users are held by reference under their sender; files sit in a list that keeps
 * the order of arrival, with two maps written in the same step. Leaving, broadcasting and
 * destroying all allow for a user calling back into the group, so entries are unlinked or copied
 * before a user is called.
 */
#include "SDGroup.h"

#include <cstdio>
#include <cstring>

#include "KwDebug.h"
#include "KwLog.h"
#include "SDServer.h"
#include "SDUser.h"

int CSDGroup::s_group_createcount = 0;
int CSDGroup::s_group_destroycount = 0;

CSDGroup::CSDGroup() : m_bInfoSet(FALSE)
{
    ++s_group_createcount;
    KW_INFO_TRACE_THIS("CSDGroup::CSDGroup, ");
}

CSDGroup::~CSDGroup()
{
    ++s_group_destroycount;
    KW_INFO_TRACE_THIS("CSDGroup::~CSDGroup, ");
}

// For a known handle the reference points into m_h2f: a later announcement of that handle changes
// the value behind it, and Destory ends its life.
const FMFileID& CSDGroup::GetFileID(DWORD aFileHandle) const
{
    auto it = m_h2f.find(aFileHandle);
    return it == m_h2f.end() ? FMFileID_None : it->second;
}

DWORD CSDGroup::GetFileHandle(const FMFileID& aFileID) const
{
    auto it = m_f2h.find(aFileID);
    return it == m_f2h.end() ? 0 : it->second;
}

SDFileInfoList CSDGroup::GetFileInfos() const
{
    SDFileInfoList list;
    for (const CFileEntry& entry : m_files)
        list.push_back(entry.m_info);
    return list;
}

void CSDGroup::SetGroupInfo(const CSDGroupInfo& aInfo)
{
    if (!m_bInfoSet) {
        m_gpInfo = aInfo;
        m_bInfoSet = TRUE;
        // AddGroup reads the id from m_gpInfo, so the description must be stored first. If another
        // group already has that id, that one keeps its place in the table.
        if (CSDServer::GetLocal())
            CSDServer::GetLocal()->AddGroup(this);
    }
    KW_ASSERTE(aInfo.m_groupID == m_gpInfo.m_groupID);
}

void CSDGroup::OnUserJoin(CSDUser* aUser)
{
    KW_ASSERTE_RETURN_VOID(aUser && aUser->GetSource());
    // A different user already stored under this sender only loses the map's reference; its
    // Destory is not called here.
    m_users[aUser->GetSource()] = aUser;
    KW_INFO_TRACE_THIS("CSDGroup::OnUserJoin, current users: " << m_users.size() << ",curr=" << aUser->GetNodeID()
                                                               << " : " << (const void*)aUser);
}

void CSDGroup::OnUserLeav(CSDUser* aUser)
{
    KW_ASSERTE_RETURN_VOID(aUser && aUser->GetSource());
    KW_INFO_TRACE_THIS("CSDGroup::OnUserLeav, current users: " << m_users.size() << ",curr=" << aUser->GetNodeID()
                                                               << " : " << (const void*)aUser);
    auto it = m_users.find(aUser->GetSource());
    if (it == m_users.end())
        return;
    // Erasing comes before Destory, so a nested OnUserLeav for the same sender finds no entry and
    // returns. The held reference keeps the user alive once the map has let go.
    CKwAutoPtr<CSDUser> held(it->second);
    m_users.erase(it);
    if (held.Get())
        held->Destory();
}

void CSDGroup::OnUpdateFileInfo(const SDFileInfoList& aList, CSDUser* aUser)
{
    for (const tagFileInfo& info : aList) {
        bool known = false;
        for (const CFileEntry& entry : m_files) {
            // Only the same pair of handle and id counts as known. If id A comes with handle 5 and
            // later with 7, there are two entries: both handles lead to A, and A leads to 7.
            if (entry.m_info.fileHandle == info.fileHandle &&
                memcmp(&entry.m_info.fileID, &info.fileID, sizeof(FMFileID)) == 0) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        m_files.push_back({info, aUser == NULL});
        m_f2h[info.fileID] = info.fileHandle;
        m_h2f[info.fileHandle] = info.fileID;
        KW_INFO_TRACE_THIS("CSDGroup::OnUpdateFileInfo, id-handle: " << FMFileIDToString(info.fileID) << "--["
                                                                     << info.fileHandle << "], all:" << m_f2h.size());
    }
}

void CSDGroup::BroadCastCommand(CKwMessageBlock& aBlock, CSDUser* aSource)
{
    KW_INFO_TRACE_THIS("CSDGroup::BroadCastCommand, current users: " << m_users.size() << ",source="
                                                                     << (aSource ? aSource->GetNodeID() : CQuenSID()));
    // A copy of the members: a send may make one of them leave.
    std::list<CKwAutoPtr<CSDUser>> members;
    for (auto& entry : m_users)
        if (entry.second.Get() != aSource)
            members.push_back(entry.second);
    for (CKwAutoPtr<CSDUser>& user : members) {
        // Sending moves the read position; saving and rewinding it around each send gives the next
        // member the whole command.
        aBlock.SaveChainedReadPtr();
        user->SendMessageBlock(aBlock);
        aBlock.RewindChained(TRUE);
    }
}

void CSDGroup::Destory()
{
    KW_INFO_TRACE_THIS("CSDGroup::Destory, groupID=" << m_gpInfo.m_groupID << ",files:" << m_f2h.size()
                                                     << ",users:" << m_users.size());
    for (const CFileEntry& entry : m_files) {
        // Only this node's own files leave the store with the group; a peer's announcement never deletes.
        if (!(entry.m_info.fileParam & 1) || !entry.m_bLocal)
            continue;
        IFMFile* file = NULL;
        IFileStore::Instance()->RemoveFile(entry.m_info.fileID, file);
        if (file)
            file->ReleaseReference();
    }
    // Cleared before the users are destroyed, so a nested or second Destory removes no file again.
    m_files.clear();
    // A user's Destory may reach OnUserLeav, which erases from m_users; walking a held copy keeps
    // the loop valid.
    std::list<CKwAutoPtr<CSDUser>> users;
    for (auto& entry : m_users)
        users.push_back(entry.second);
    for (CKwAutoPtr<CSDUser>& user : users)
        user->Destory();
    m_users.clear();
    m_h2f.clear();
    m_f2h.clear();
}

CKwString CSDGroup::GetStatisticsTraceInfo()
{
    char buf[256] = {0};
    snprintf(buf, sizeof(buf), "group: [id=%s p2p=%d user=%d file=%d h2f=%d f2h=%d]", m_gpInfo.m_groupID.c_str(),
             (int)m_gpInfo.m_p2p, (int)m_users.size(), (int)m_files.size(), (int)m_h2f.size(), (int)m_f2h.size());
    return buf;
}
