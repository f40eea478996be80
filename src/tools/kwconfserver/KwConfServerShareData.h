#pragma once
// The shared-data server of the loopback conference server. Each meeting has a serving group of the shared-data
// library, and each participant that talks to it a peer handler in that group; their units travel inside
// share-data units (0xE0D3) on the participant's command connection. The server admits a participant of the
// meeting under its own node identifier, learns and relays file lists, records holders, takes pushed blocks into
// the block store (serving mode) and confirms them, and answers pulls as the serving store says: the data in
// pieces, or the addresses of holders, or later.
//
// The block store must be in serving mode: the program sets it up; a server without it ignores share data.
// Thread: the server's.
#include <map>
#include <string>

#include "KwReferenceControl.h"
#include "QuenSID.h"

class CKwConfServer;
class CKwConfServerPeer;
class CKwConfServerSDUser;
class CQuenSvrShareData;
class CSDGroup;

class CKwConfServerShareData
{
public:
    explicit CKwConfServerShareData(CKwConfServer* aServer);
    ~CKwConfServerShareData();

    // A share-data unit from an enrolled participant of aConfID.
    void OnShareData(CKwConfServerPeer* aPeer, const std::string& aConfID, const CQuenSID& aNodeID,
                     const CQuenSvrShareData& aPdu);
    // The participant's connection takes data again: what its handler queued after a refused send goes on.
    void OnPeerCanSend(CKwConfServerPeer* aPeer);
    // The participant has left: its handler goes, with what it held and asked for.
    void OnPeerLeft(CKwConfServerPeer* aPeer);
    // The meeting is over: its group, its handlers and its files in the store go.
    void OnMeetingEnded(const std::string& aConfID);
    void Clear();

    // Participants admitted into the meeting's group.
    size_t AdmittedCount(const std::string& aConfID) const;

private:
    struct CMeetingGroup
    {
        CKwAutoPtr<CSDGroup> group;
        std::map<CKwConfServerPeer*, CKwAutoPtr<CKwConfServerSDUser>> users;
    };

    CKwConfServer* m_pServer;
    std::map<std::string, CMeetingGroup> m_Groups;
};
