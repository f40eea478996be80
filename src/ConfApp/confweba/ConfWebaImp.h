#pragma once
// The conference web access: invitations (POST of "inviteAttendeeByMail") and joins (GET of "JoinMeeting") on the
// service's "external/xml/XmlApiInvoker", their XML answers, and files copied from a web address.
#include <vector>

#include "IConfWeba.h"
#include "WebAccessBase.h"

constexpr int kConfWebaActionInvite = 1;
constexpr int kConfWebaActionJoin = 2;

class CConfWebaImp : public CWebAccessBase, public IConfWeba
{
public:
    CConfWebaImp();
    ~CConfWebaImp() override;

    int Initialize(IConfWebaSink* aSink) override;
    int InviteByEmails(CKwString& aSiteUrl, CKwString& aSiteName, CKwString& aUserName, CKwString& aPassword,
                       CKwString& aConfId, std::vector<CKwString>& aInviteUsers) override;
    int JoinConference(CKwString& aEmailUrl, CKwString& aConfPass, CKwString& aEmail, CKwString& aAttendeeName,
                       CKwString& aUserName, CKwString& aPassword) override;
    int GetFileFromURL(CKwString& aUrl, CKwString& aPath, CKwString& aName) override;

    int OnHttpResponse(CRequestRecord* aRecord, CKwString& aContent) override;
    CKwString GetActionFile(int aAction) override;

    // The readers of the two answers; their outputs are emptied first.
    int ParseInviteByEmails(const CKwString& aAnswer);
    int ParseJoinConference(const CKwString& aAnswer, CKwString& aLoaderUrl, CKwString& aLoaderSection,
                            CKwString& aConfSection);

    // "win32", "vista32" or "vista64"; "zh_CN", "zh_TW", "ja_JP" or "en_US".
    static CKwString GetOsName();
    static CKwString GetLanguageCode();

private:
    IConfWebaSink* m_pSink = nullptr;
};
