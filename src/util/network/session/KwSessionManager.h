#pragma once
// Forwarding sessions: one message to many transports. The user adds network-thread transports to a session and
// hands a chain to SendDataToAll from any thread; the bytes are sent to every added transport (but the excluded
// one) on the network thread, each transport from the first readable byte.
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"

class CKwMessageBlock;
class CKwTransportParameter;

// Reference counted with interlocked operations; the last release deletes the session at once. Every operation
// may be called from any thread (the transport list is locked).
class KW_NETWORK_EXPORT IKwSessionOneForwardMany : public IKwReferenceControl
{
public:
    // Appends aTrpt (one reference held); a transport may be added more than once. 0; 10008 for NULL.
    virtual int AddTransport(IKwTransport* aTrpt) = 0;
    // Removes the first entry of aTrpt and releases it. 0; 10008 for NULL; 10011 when it is not in the list.
    virtual int RemoveTransport(IKwTransport* aTrpt) = 0;
    virtual int RemoveAllTransports() = 0;
    // Takes all readable bytes of aData (the chain is advanced past them, aPara gets their count) and sends them
    // to every entry but aExclude, on the network thread. 0; the post's code with aData untouched when the bytes
    // cannot reach the network thread. What each transport does with its copy is its own SendData's affair.
    [[nodiscard]] virtual int SendDataToAll(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL,
                                            IKwTransport* aExclude = NULL) = 0;

protected:
    ~IKwSessionOneForwardMany() override {}
};

// The process-wide factory of sessions. Stateless; any thread.
class CKwSessionManager
{
public:
    static CKwSessionManager* Instance();
    // 0 with aSession holding one reference; 10007 with aSession NULL when none can be made.
    int CreateSessionForward(IKwSessionOneForwardMany*& aSession);

    static CKwSessionManager s_kwSessionManagerSingleton;

private:
    CKwSessionManager() {}
    ~CKwSessionManager() {}
    CKwSessionManager(const CKwSessionManager&) = delete;
    CKwSessionManager& operator=(const CKwSessionManager&) = delete;
};
