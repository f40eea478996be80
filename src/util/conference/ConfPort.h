#pragma once
// The conference's one port onto its server: the command connection (every control unit) and, from the
// sessions that need it, the data connection (data flag 3). Encodes server units and hands them to the right
// wrapper.
//
// Thread: the conference thread; sends with data flag 3 also from the network thread (the voice session's), so
// the data wrapper's pointer is read and changed under a lock.
#include <vector>

#include "ConfSessExport.h"
#include "ConfConnection.h"
#include "KwReferenceControl.h"
#include "KwUtilClasses.h"
#include "QuenSvrPduBase.h"
#include "SessionKey.h"

class CConference;

class KW_CONFSESS_EXPORT CConfPort : public CKwReferenceControlT<CKwMutexThread>
{
public:
    explicit CConfPort(CConference* aConference);
    ~CConfPort() override;

    // aReliable non-zero: the command connection (null drops both wrappers), else the data connection (null drops
    // it); 10015 when one is held already.
    int SetConnection(IConnection* aConn, int aReliable);
    // 10008 for no unit or no connection.
    [[nodiscard]] int SendPdu(const CQuenSvrPduBase* aPdu, int aPriority, DWORD aFlag);
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag);
    void AddDataSession(const CSessionKey& aKey);
    void RemoveDataSession(const CSessionKey& aKey);
    void DestroyDataTransport();
    // Closes both wrappers.
    void Destory();
    // The command connection's option; 10015 without one.
    int GetOption(DWORD aType, void* aValue);

    CConfConnection* GetCommandConnection() const { return m_reliable_connection.Get(); }
    bool HasDataConnection();
    size_t DataSessionCount() const { return m_DataSessions.size(); }

private:
    CConference* m_pConference;
    CKwAutoPtr<CConfConnection> m_reliable_connection;
    CKwAutoPtr<CConfAssistantConnection> m_assistant_connection;
    CKwMutexThread m_dataLock;
    std::vector<CSessionKey> m_DataSessions;
};
