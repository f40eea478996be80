#pragma once
// One client connection of the loopback conference server (a controller ping or a conference's command
// connection). Thread: the server's.
#include <deque>
#include <string>

#include "IConnProvider.h"
#include "KwReferenceControl.h"
#include "QuenRosterInfo.h"

class CKwConfServer;

class CKwConfServerPeer : public IConnectionSink
{
public:
    CKwConfServerPeer(CKwConfServer* aServer, IConnection* aConn, int aId);
    ~CKwConfServerPeer() override;

    void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override;
    void OnDisconnect(int aReason, IConnection* aConn) override;
    // The connection takes data again after refusing some.
    void OnSend(IConnection* aConn) override;

    // Sends, or keeps a copy behind what the connection refused, in order, until it can send again. A peer that
    // then owes more than the server's backlog limit is handed to the server to be dropped; 10015 from then on.
    int Send(CKwMessageBlock& aData);
    // Bytes kept for the connection, not sent yet.
    size_t Backlog() const { return m_nBacklog; }
    // The connection's option; 10015 once it is gone.
    int GetOption(DWORD aType, void* aValue);
    // Ends the connection with a disconnect the client does not resume; nothing more is reported.
    void Close();
    bool IsOpen() const { return m_pConn != nullptr; }

    int m_nId;
    std::string m_ConfID;
    CQuenRosterInfo m_Roster;
    bool m_bJoined = false;
    bool m_bEnrolled = false;
    // A data connection names the participant it was bound for; a participant its bound data connection.
    CKwConfServerPeer* m_pCommand = nullptr;
    CKwConfServerPeer* m_pData = nullptr;
    // How many of its meeting's roster changes of the open window the member has been told of.
    size_t m_nAnnounced = 0;

private:
    bool Flush();
    void DropWaiting();

    CKwConfServer* m_pServer;
    IConnection* m_pConn;
    std::deque<CKwMessageBlock*> m_Waiting;
    size_t m_nBacklog = 0;
};
