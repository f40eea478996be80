#pragma once
// The controller's settings record: the meeting's parameters as the meeting parameter file gives them, the local
// user's roster record and the session requests. Fields in the order the controller keeps them; texts are byte
// strings (the meeting name holds UTF-16LE, two bytes a character). Lives on the host's user-interface thread.
#include <vector>

#include "ConfServerAddr.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenRosterInfo.h"

// One session request: the session type (0: none), then three words the controller keeps while it creates the
// sessions.
struct CConfSessionRequest
{
    DWORD m_dwSessionType = 0;
    DWORD m_dwWords[3] = {0, 0, 0};
};

// The two-word record the reset makes; nothing reads it yet.
struct CConfPairRecord
{
    WORD m_wFirst = 4;
    WORD m_wSecond = 0;
};

constexpr int KW_SESSION_REQUEST_COUNT = 10;
constexpr DWORD KW_DEFAULT_SESSION_LOAD = 0xFFF00000u;

class KW_MEETCORE_EXPORT CConfCreateInfo
{
public:
    CConfCreateInfo();
    ~CConfCreateInfo();
    CConfCreateInfo(const CConfCreateInfo&) = default;
    CConfCreateInfo& operator=(const CConfCreateInfo&) = default;

    // The reset values of every field (owned parts are not freed first: Release does that).
    void Reset();
    // Frees the owned parts: the server list.
    void Release();
    // Each request's session type from the session load word (and the channel counts for video and voice).
    void FillSessionRequests();

    CKwString m_strClusterID;
    CKwString m_strConfID; // UTF-8
    CKwString m_strCourseNum; // UTF-8
    CKwString m_strConfName; // UTF-16LE bytes
    CKwString m_strConfPassword;
    CKwString m_strCreatorID;
    DWORD m_dwReserved7;
    DWORD m_dwMeetingType;
    DWORD m_dwConfStatus;
    DWORD m_dwJoinBefore;
    CConfPairRecord m_Pair;
    DWORD m_dwReserved12;
    DWORD m_dwReserved14;
    CConfServerAddr m_SrcServer;
    CConfServerAddr m_TopServer;
    CQuenRosterInfo m_UserInfo;
    CConfSessionRequest m_SessionRequests[KW_SESSION_REQUEST_COUNT];
    DWORD m_dwConfState;
    DWORD m_dwUserListFlag;
    DWORD m_dwVideoFullScreenFlag;
    DWORD m_dwMaxAttendee;
    DWORD m_dwMeetingDuration; // seconds
    DWORD m_dwStartTime; // the given wall-clock time counted as UTC, seconds since 1970
    CKwString m_strStartTime;
    std::vector<CKwString> m_ServerList;
    DWORD m_dwServerCount;
    DWORD m_dwReserved30;
    DWORD m_dwReconnectLimit; // milliseconds
    DWORD m_dwVideoChannels;
    DWORD m_dwAudioChannels;
    DWORD m_dwVideoChannelsForHost;
    DWORD m_dwJoinBeforeWaitTime;
    DWORD m_dwSecurityFlag;
    CKwString m_strHostKey;
    CKwString m_strKeyWord;
    DWORD m_dwVideoQuality;
    DWORD m_dwDefaultRights;
    DWORD m_dwSessionLoad;
    DWORD m_dwConfRights;
    DWORD m_dwReserved43;
    DWORD m_dwServiceType;
    DWORD m_dwTotalPersons;
    DWORD m_dwVideoFileMaxSize;
    DWORD m_dwUploadFileMaxSize;
    DWORD m_dwFeedbackWindow;
    CKwString m_strWebServiceIP;
    CKwString m_strSurveyUrl;
    CKwString m_strSiteName;
    CKwString m_strSiteUserName;
    CKwString m_strSiteUserPass;
    CKwString m_strInviteWebApi;
    DWORD m_dwSubConfNumber;
    CKwString m_strBillingUrl;
    DWORD m_dwRealBilling;
    DWORD m_dwAutoEnd;
    DWORD m_dwDefaultPosition;
    CKwString m_strUserAreaCode;
    CKwString m_strConfAreaCode;
    DWORD m_dwSingleServer;
    CKwString m_strExtendData;
    DWORD m_dwIntegrateValue;
};
