#pragma once
// The conference's server ping: sends the conference ping request, follows redirections, re-pings when the
// controller has no server, fixes the answer's addresses and tells the conference (OnPingResult).
//
// Thread: the conference thread.
#include "ConfSessExport.h"
#include "PingBase.h"

class CConference;

class KW_CONFSESS_EXPORT CConfPing : public CPingBase
{
public:
    CConfPing(WORD aNumber, const CKwString* aControllers, BOOL aSingleServer, CConference* aConference);
    ~CConfPing() override;

protected:
    void OnReceiveData(CGcClientPduBase* aPdu) override;
    int PingRequest() override;
    void OnPingFailed() override;

private:
    CKwAutoPtr<CConference> m_conference;
    BOOL m_bSingleServer;
};
