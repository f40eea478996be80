#pragma once
// Where an HTTP client channel asks for credentials it does not know: the proxy manager's credentials prompt
// when it is there. Without a source installed a channel that needs credentials gives up (10001).
//
// Thread: installed once before channels ask; called on the channel's thread. The source is not owned.
#include "KwNetworkExport.h"
#include "KwString.h"

class CKwHttpProxyInfo;
class IKwObserver;

// The answer handed to a waiting channel with the topic "AuthInfoGetter".
struct CKwHttpAuthInfoNotify
{
    int m_nResult; // 1 entered, 2 cancelled, 3 interrupted, 4 failure
    CKwString m_strUserName;
    CKwString m_strPassword;
};

class IKwHttpAuthInfoSource
{
public:
    // aChallenge: the challenge line being answered. 1: credentials stored in aProxy; 2: the user gave up;
    // 5: a prompt is open and aObserver is told later; anything else: none to be had.
    virtual int GetAuthInfoFromDialog(const CKwString& aChallenge, CKwHttpProxyInfo* aProxy,
                                      IKwObserver* aObserver) = 0;
    // Closes an open prompt for aObserver and forgets it as a waiter.
    virtual void InterruptGetAuthInfoBlocked(IKwObserver* aObserver) = 0;

protected:
    virtual ~IKwHttpAuthInfoSource() {}
};

// NULL removes the source.
KW_NETWORK_EXPORT void KwHttpSetAuthInfoSource(IKwHttpAuthInfoSource* aSource);
KW_NETWORK_EXPORT IKwHttpAuthInfoSource* KwHttpGetAuthInfoSource();
