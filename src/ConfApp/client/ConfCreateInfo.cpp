/*
 * Gives the meeting's settings record its start values and turns the session load word into the
 * list of session requests. Reset serves the constructor and later reuse, and Release drops the
 * server list. FillSessionRequests reads the load word and the channel counts, so these must be
 * set before it runs.
 */
#include "ConfCreateInfo.h"

// The plain number fields have no initializers of their own, so a new one must be added to Reset
// or it starts undefined.
CConfCreateInfo::CConfCreateInfo()
{
    Reset();
}

CConfCreateInfo::~CConfCreateInfo()
{
    Release();
}

void CConfCreateInfo::Reset()
{
    m_strClusterID.clear();
    m_strConfID.clear();
    m_strCourseNum.clear();
    m_strConfName.clear();
    m_strConfPassword.clear();
    m_strCreatorID.clear();
    m_dwReserved7 = 0;
    m_dwMeetingType = 0;
    m_dwConfStatus = 16;
    m_dwJoinBefore = 0;
    m_Pair = CConfPairRecord();
    m_dwReserved12 = 0;
    m_dwReserved14 = 97;
    m_SrcServer = CConfServerAddr();
    m_TopServer = CConfServerAddr();
    m_UserInfo = CQuenRosterInfo();
    for (CConfSessionRequest& request : m_SessionRequests) {
        request = CConfSessionRequest();
    }
    m_dwConfState = 0;
    m_dwUserListFlag = 0;
    m_dwVideoFullScreenFlag = 0;
    m_dwMaxAttendee = 0;
    m_dwMeetingDuration = 0;
    m_dwStartTime = 0;
    m_strStartTime.clear();
    m_ServerList.clear();
    m_dwServerCount = 0;
    m_dwReserved30 = 0;
    // Ten minutes: 600000 / 1000 / 60.
    m_dwReconnectLimit = 600000;
    m_dwVideoChannels = 0;
    m_dwAudioChannels = 0;
    m_dwVideoChannelsForHost = 0;
    m_dwJoinBeforeWaitTime = 10;
    m_dwSecurityFlag = 0;
    m_strHostKey.clear();
    m_strKeyWord.clear();
    m_dwVideoQuality = 3;
    m_dwDefaultRights = 0;
    // Zero, not KW_DEFAULT_SESSION_LOAD: requests filled straight after a reset all get type 0.
    m_dwSessionLoad = 0;
    m_dwConfRights = 0;
    m_dwReserved43 = 0;
    m_dwServiceType = 0;
    m_dwTotalPersons = 0;
    m_dwVideoFileMaxSize = 0;
    m_dwUploadFileMaxSize = 0;
    m_dwFeedbackWindow = 0;
    m_strWebServiceIP.clear();
    m_strSurveyUrl.clear();
    m_strSiteName.clear();
    m_strSiteUserName.clear();
    m_strSiteUserPass.clear();
    m_strInviteWebApi.clear();
    m_dwSubConfNumber = 0;
    m_strBillingUrl.clear();
    m_dwRealBilling = 0;
    m_dwAutoEnd = 0;
    m_dwDefaultPosition = 0;
    m_strUserAreaCode.clear();
    m_strConfAreaCode.clear();
    m_dwSingleServer = 0;
    m_strExtendData.clear();
    m_dwIntegrateValue = 0;
}

void CConfCreateInfo::Release()
{
    m_ServerList.clear();
    m_ServerList.shrink_to_fit();
    m_dwServerCount = 0;
}

void CConfCreateInfo::FillSessionRequests()
{
    // A row's position is the request's slot. With load 0x90000000, bits 31 and 28 are set: slot 0
    // gets type 0x100, and slot 2 gets 0x20 if there are video channels; the other slots get 0.
    struct
    {
        DWORD m_dwType;
        int m_nBit;
        const DWORD* m_pChannels; // the request needs a channel count that is not 0
    } const table[KW_SESSION_REQUEST_COUNT] = {
        {0x100, 31, nullptr}, {0x4, 30, nullptr},    {0x20, 28, &m_dwVideoChannels}, {0x10, 29, &m_dwAudioChannels},
        {0x8, 27, nullptr},   {0x400, 26, nullptr},  {0x1000, 25, nullptr},          {0x200, 24, nullptr},
        {0x800, 23, nullptr}, {0x4000, 20, nullptr},
    };
    for (int i = 0; i < KW_SESSION_REQUEST_COUNT; ++i) {
        bool allowed = (m_dwSessionLoad >> table[i].m_nBit) & 1u;
        if (table[i].m_pChannels != nullptr && *table[i].m_pChannels == 0) {
            allowed = false;
        }
        // Written for refused types too, so a repeated call clears what an earlier one allowed;
        // the request's three words are left alone.
        m_SessionRequests[i].m_dwSessionType = allowed ? table[i].m_dwType : 0;
    }
}
