#pragma once
// The client core's door to the service's XML web interface: invitations by e-mail and joins from an invitation's
// link, answered through the sink on the HTTP client's thread; and a file copied from a web address.
#include <vector>

#include "ConfWebaExport.h"
#include "KwString.h"

class KW_CONFWEBA_EXPORT IConfWebaSink
{
public:
    virtual void OnInviteByEmails(int aResult) = 0;
    virtual void OnJoinConference(int aResult, CKwString& aLoaderUrl, CKwString& aLoaderSection,
                                  CKwString& aConfSection) = 0;

protected:
    virtual ~IConfWebaSink() {}
};

class KW_CONFWEBA_EXPORT IConfWeba
{
public:
    // The one object of the process, made on first use (the HTTP client first, on the caller's thread); null when
    // it cannot be made. It lives until the process shuts down.
    static IConfWeba* Instance();

    virtual int Initialize(IConfWebaSink* aSink) = 0;
    // 0 when the request went out (the outcome comes through OnInviteByEmails), else the failure.
    virtual int InviteByEmails(CKwString& aSiteUrl, CKwString& aSiteName, CKwString& aUserName, CKwString& aPassword,
                               CKwString& aConfId, std::vector<CKwString>& aInviteUsers) = 0;
    // 0 when the request went out (the outcome comes through OnJoinConference), else the failure.
    virtual int JoinConference(CKwString& aEmailUrl, CKwString& aConfPass, CKwString& aEmail, CKwString& aAttendeeName,
                               CKwString& aUserName, CKwString& aPassword) = 0;
    // Synchronous: writes the body fetched from aUrl into the folder aPath as aName (or the address's last part).
    virtual int GetFileFromURL(CKwString& aUrl, CKwString& aPath, CKwString& aName) = 0;

protected:
    ~IConfWeba() {}
};
