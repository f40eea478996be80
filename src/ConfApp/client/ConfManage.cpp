#include "ConfManage.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "CCodeConvert.h"
#include "CMarquee.h"
#include "ConfH323Dlg.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwPlatformRegistry.h"
#include "KwUserSystem.h"
#include "KwVoiceSettings.h"

namespace {

const char kSection[] = "ConfNook";
const char kMissing[] = "Default";
// What a kept parameter file holds in place of each secret.
const char kMasked[] = "********";
const char* const kSecretKeys[] = {"MeetingPassword", "HostKey", "KeyWord", "SiteUserPass"};
constexpr DWORD kTextBuffer = 260;

bool IsGiven(const CKwString& aText)
{
    return strcasecmp(aText.c_str(), kMissing) != 0;
}

// UTF-8 text as the UTF-16LE bytes the record keeps.
CKwString Utf16Bytes(const CKwString& aUtf8)
{
    CCodeConvert convert(aUtf8.data(), static_cast<int>(aUtf8.size()), CCodeConvert::KIND_UTF8);
    const WCHAR* wide = convert.GetWide();
    if (wide == nullptr) {
        return CKwString();
    }
    CKwString bytes;
    const int units = convert.GetLength(); // of the conversion GetWide made
    for (int i = 0; i < units; ++i) {
        bytes += static_cast<char>(wide[i] & 0xFF);
        bytes += static_cast<char>(wide[i] >> 8);
    }
    return bytes;
}

CKwString AnsiToUtf8(const CKwString& aAnsi)
{
    CCodeConvert convert(aAnsi.data(), static_cast<int>(aAnsi.size()), CCodeConvert::KIND_ANSI);
    const char* utf8 = convert.GetUtf8();
    return utf8 != nullptr ? CKwString(utf8) : CKwString();
}

// Days from 1970-01-01 to the civil date; the month may lie outside 1 to 12 and the day outside the month, as the
// calendar conversion of the C library allows.
long long DaysFromCivil(long long aYear, long long aMonth, long long aDay)
{
    long long m0 = aMonth - 1;
    long long carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    long long year = aYear + carry;
    long long month = m0 - carry * 12 + 1;
    year -= month <= 2 ? 1 : 0;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yoe = year - era * 400;
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (aDay - 1);
}

} // namespace

int GetModuleDirectory(HMODULE aModule, CKwString& aFolder)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(aModule, path, MAX_PATH - 1);
    CKwString text(path, std::min<DWORD>(length, MAX_PATH - 1));
    std::replace(text.begin(), text.end(), '/', '\\');
    size_t slash = text.rfind('\\');
    if (slash != CKwString::npos) {
        text.erase(slash + 1);
    }
    if (text.size() < 2 || text[1] != ':') {
        aFolder = text;
        return -1;
    }
    if (text.size() < 3 || text[2] != '\\') {
        text.insert(2, 1, '\\');
    }
    if (text.back() != '\\') {
        text += '\\';
    }
    aFolder = text;
    return 0;
}

namespace {
constexpr DWORD kConfStatusLocked = 4;
} // namespace

CConfManage::CConfManage()
    : m_ConfVLManage(this), m_VideoManage(this, 0x20), m_VoiceManage(this, 0x10), m_DVManage(this), m_QAManage(this),
      m_ChatManage(this), m_PollingManage(this), m_FTManage(this), m_ASManage(this), m_RecordManage(this),
      m_CBManage(this), m_DVWindow(this), m_VoiceWindow(this), m_QAWindow(this), m_FTWindow(this), m_AVWindow(this),
      m_SummaryPanel(this), m_PollingWindow(this), m_ChatWindow(this), m_VLWindow(this), m_ToolBar(this),
      m_VideoBarHost(this), m_StatusBar(this), m_ASWindow(this), m_VLPanel(this), m_PositionBar(this), m_MPManage(this),
      m_MPWindow(this), m_SubConfManage(this), m_BulletinShowDlg(this), m_CBWindow(this), m_NetWarningWnd(this),
      m_AddConfTime(this), m_CountDownWnd(this), m_NoticeDlg(this)
{
    m_ConfCreateInfo.m_dwReconnectLimit = 600000;
    m_VideoManage.SetVideoMark(TRUE);
    m_hBrushDark = CreateSolidBrush(RGB(68, 107, 156));
    m_hBrushLight = CreateSolidBrush(RGB(224, 232, 243));
    m_hBrushFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    m_AllUserChannelID = CQuenSID();
    m_AllChannelID = CQuenSID();
    m_CurBulletin.Reset();
    GetModuleDirectory(nullptr, m_strHostFolder);
    CConfH323Dlg::InitIPList(m_H323IPList, "h323ip.ini");
    CConfH323Dlg::InitIPList(m_H323ServerList, "h323server.ini");
}

CConfManage::~CConfManage()
{
    KW_INFO_TRACE("CConfManage::~CConfManage, int");
    // An entered sub-conference's controller and frame end with the main one.
    if (!IsSubConf()) {
        m_SubConfManage.TakeDownSubConf();
    }
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&m_hFont), reinterpret_cast<HGDIOBJ*>(&m_hBoldFont),
                            reinterpret_cast<HGDIOBJ*>(&m_hBrushDark), reinterpret_cast<HGDIOBJ*>(&m_hBrushLight),
                            reinterpret_cast<HGDIOBJ*>(&m_hBrushFace)}) {
        if (*object != nullptr) {
            DeleteObject(*object);
            *object = nullptr;
        }
    }
    if (!IsSubConf()) {
        delete m_pMarquee;
        m_pMarquee = nullptr;
    }
    KW_INFO_TRACE("CConfManage::~CConfManage, out");
}

CKwString CConfManage::GetRoleName() const
{
    static const struct
    {
        DWORD m_dwBit;
        const char* m_Name;
    } kNames[] = {{KW_ROLE_HOST, "HOST "},         {KW_ROLE_PRESENTOR, "PRESENTOR "}, {KW_ROLE_ASSISTANT, "ASSISTANT "},
                  {KW_ROLE_ATTENDEE, "ATTENDEE "}, {KW_ROLE_AUDIENCE, "AUDIENCE "},   {KW_ROLE_H323, "H323 "}};
    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    CKwString name;
    for (const auto& n : kNames) {
        if ((role & n.m_dwBit) != 0) {
            name += n.m_Name;
        }
    }
    return name;
}

void CConfManage::InitFromMainConf()
{
    if (!IsSubConf() || m_pMainConf == nullptr) {
        return;
    }
    const CConfCreateInfo& main = m_pMainConf->m_ConfCreateInfo;
    CConfCreateInfo& info = m_ConfCreateInfo;
    m_ConfDetail = m_OwnSubConf.m_SubConf.m_ConfInfo;
    info.m_dwUserListFlag = main.m_dwUserListFlag;
    info.m_dwVideoFullScreenFlag = main.m_dwVideoFullScreenFlag;
    info.m_dwVideoChannels = main.m_dwVideoChannels;
    info.m_dwAudioChannels = main.m_dwAudioChannels;
    info.m_dwVideoChannelsForHost = main.m_dwVideoChannelsForHost;
    info.m_dwVideoQuality = main.m_dwVideoQuality;
    info.m_dwVideoFileMaxSize = main.m_dwVideoFileMaxSize;
    info.m_dwUploadFileMaxSize = main.m_dwUploadFileMaxSize;
    info.m_dwSecurityFlag = main.m_dwSecurityFlag;
    info.m_dwDefaultPosition = 0;
    m_ConfInfo = m_pMainConf->m_ConfInfo;
    info.m_strConfName = Utf16Bytes(m_OwnSubConf.m_SubConf.m_ConfInfo.m_strConfName);

    info.m_UserInfo = main.m_UserInfo;
    const bool owner = m_OwnSubConf.GetOwnerNodeId() == main.m_UserInfo.GetUserId().GetBuffer();
    info.m_UserInfo.SetRole(owner ? 0xD0000000u : KW_ROLE_ATTENDEE);
    info.m_UserInfo.SetPriviledge(0x00C00000u);
    info.m_UserInfo.SetStatus(0);
    info.m_dwSessionLoad = (main.m_dwSessionLoad & 0x400000u) != 0 ? 0xFA000000u : 0xFA400000u;

    // The sub-conference's password is the main meeting's host key.
    CKwString& password = m_OwnSubConf.m_SubConf.m_ConfInfo.m_strPassword;
    password = main.m_strHostKey;
    info.m_strKeyWord = main.m_strKeyWord;
    info.m_strHostKey = password;

    info.m_dwMeetingType |= 0x1000u;
    m_ConfInfo.m_dwConfType = info.m_dwMeetingType;
    m_ConfInfo.m_strConfID = info.m_strConfID;
    m_ConfInfo.m_strRoleName = GetRoleName();
    m_ConfInfo.m_dwRole = info.m_UserInfo.GetRole();
    m_CurBulletin = m_pMainConf->m_CurBulletin;
    NotifySecondScreen(FALSE);
}

void CConfManage::OnSubConferenceUpdate(WORD aCount, CUpdateSubConference* aUpdates)
{
    m_SubConfManage.OnChannelUpdate(aCount, aUpdates);
}
void CConfManage::OnConferenceStatus(const CQuenSID&, CONF_STATUS_TYPE aStatus)
{
    KW_INFO_TRACE("CConfManage::OnConferenceStatus");
    m_dwLastConfStatus = static_cast<DWORD>(aStatus);
    const DWORD locked = (m_dwLastConfStatus & kConfStatusLocked) != 0 ? 1 : 0;
    if (IsSubConf() && locked != m_bLocked && m_pMainConf != nullptr) {
        CSubConfInfo* own = m_pMainConf->m_SubConfList.Find(m_OwnSubConf.m_SubConf);
        IConference* main = m_pMainConf->GetConference();
        if (own != nullptr && main != nullptr) {
            CUpdateSubConference update(UPDATE_TYPE_MODIFY, own->m_SubConf);
            update.m_SubConference.m_dwWord2 = locked; // the lock word
            main->UpdateSubConference(1, &update);
        }
    }
    m_bLocked = locked;
    m_ToolBar.UpdateButtons();
}
void CConfManage::OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString& aUserName, int aResult)
{
    CConfH323Dlg::OnInviteAnswer(this, aResult, aUserName);
}
void CConfManage::OnDelayTimeIndication(DWORD, DWORD) {}

CKwString CConfManage::ReadString(const char* aKey) const
{
    char buffer[kTextBuffer];
    DWORD n = GetPrivateProfileStringA(kSection, aKey, kMissing, buffer, kTextBuffer, m_strFile.c_str());
    return CKwString(buffer, n);
}

DWORD CConfManage::ReadNumber(const char* aKey) const
{
    return GetPrivateProfileIntA(kSection, aKey, 0, m_strFile.c_str());
}

bool CConfManage::ParseServerAddr(const CKwString& aText, CConfServerAddr& aAddr)
{
    aAddr.m_strHost.clear();
    aAddr.m_wPort = 0;
    CKwString lowered = aText;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t start = 0;
    DWORD protocol = 0;
    if (lowered.rfind("tcp://", 0) == 0) {
        protocol = 2;
        start = 6;
    } else if (lowered.rfind("https://", 0) == 0) {
        protocol = 4;
        start = 8;
    } else {
        return false;
    }
    // The host ends at the port's colon, or at a path.
    size_t end = aText.find_first_of(":/", start);
    CKwString host = aText.substr(start, end == CKwString::npos ? CKwString::npos : end - start);
    DWORD port = 0;
    if (end != CKwString::npos && aText[end] == ':') {
        for (size_t i = end + 1; i < aText.size() && aText[i] >= '0' && aText[i] <= '9'; ++i) {
            port = port * 10 + static_cast<DWORD>(aText[i] - '0');
            if (port > 65535) {
                KW_ERROR_TRACE("CConfManage::ParseServerAddr, port out of range, text=" << aText);
                return false;
            }
        }
    }
    aAddr.m_dwProtocol = protocol;
    aAddr.m_strHost = host;
    aAddr.m_wPort = static_cast<WORD>(port);
    return !host.empty();
}

bool CConfManage::ParseStartTime(const CKwString& aText, DWORD& aTime)
{
    aTime = 0;
    long long fields[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    for (size_t i = 0; i < aText.size() && count < 6;) {
        if (aText[i] < '0' || aText[i] > '9') {
            ++i;
            continue;
        }
        long long value = 0;
        for (; i < aText.size() && aText[i] >= '0' && aText[i] <= '9'; ++i) {
            value = std::min(value * 10 + (aText[i] - '0'), 1000000000LL); // beyond any date: refused below
        }
        fields[count++] = value;
    }
    long long seconds =
        DaysFromCivil(fields[0], fields[1], fields[2]) * 86400 + fields[3] * 3600 + fields[4] * 60 + fields[5];
    if (seconds < 0 || seconds > 0xFFFFFFFFLL) {
        KW_ERROR_TRACE("CConfManage::ParseStartTime, not a time of the record, text=" << aText);
        return false;
    }
    aTime = static_cast<DWORD>(seconds);
    return true;
}

std::vector<CKwString> CConfManage::SplitServerList(const CKwString& aText)
{
    std::vector<CKwString> list;
    if (aText.empty()) {
        return list;
    }
    size_t count = static_cast<size_t>(std::count(aText.begin(), aText.end(), ';'));
    if (aText.back() != ';') {
        ++count;
    }
    list.resize(count);
    size_t entry = 0;
    for (char c : aText) {
        if (c == ';') {
            ++entry;
        } else {
            list[entry] += c;
        }
    }
    return list;
}

BOOL CConfManage::IsMeetingFileKept()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vantorel\\Debug\\Config", 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    LSTATUS error = RegQueryValueExA(key, "SaveConfig", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_DWORD && value == 1 ? TRUE : FALSE;
}

void CConfManage::WriteAVSettings(const char* aPath)
{
    const CKwString target = KwVoiceSettingsPath();
    const char* file = target.c_str();
    auto write = [file](const char* aKey, DWORD aValue) {
        WritePrivateProfileStringA("AVsetting", aKey, std::to_string(aValue).c_str(), file);
    };
    write("IntergrateValue", m_ConfCreateInfo.m_dwIntegrateValue);
    write("Hardwareresolution", m_dwHardwareResolution);
    write("Hardwarenetbandwidth", m_dwHardwareNetBandwidth);
    write("Hardwarevideocodec", m_dwHardwareVideoCodec);
    write("Hardwareaudiocodec", m_dwHardwareAudioCodec);
    write("VideoQuality", m_ConfCreateInfo.m_dwVideoQuality);
    write("Netbandwidth", GetPrivateProfileIntA(kSection, "netbandwidth", 0, aPath));
    write("Resolution", GetPrivateProfileIntA(kSection, "resolution", 0, aPath));
    write("AudioQuality", GetPrivateProfileIntA(kSection, "audioquality", 0, aPath));
}

void CConfManage::MaskSecrets() const
{
    for (const char* key : kSecretKeys) {
        if (IsGiven(ReadString(key))) {
            WritePrivateProfileStringA(kSection, key, kMasked, m_strFile.c_str());
        }
    }
}

void CConfManage::LoadConfig(const char* aPath)
{
    m_strFile = aPath != nullptr ? aPath : "";
    if (m_strFile.find(':') == CKwString::npos) {
        m_strFile = m_strHostFolder + m_strFile;
    }
    // Some eighty reads of one file the web page wrote just before: one parse answers them all.
    CKwProfileHold hold(m_strFile.c_str());
    CConfCreateInfo& info = m_ConfCreateInfo;
    CKwString text;

    if (IsGiven(text = ReadString("MeetingNo"))) {
        info.m_strConfID = AnsiToUtf8(text);
        m_ConfInfo.m_strConfID = info.m_strConfID;
    }
    if (IsGiven(text = ReadString("CourseNum"))) {
        info.m_strCourseNum = AnsiToUtf8(text);
    }
    if (IsGiven(text = ReadString("MeetingName"))) {
        info.m_strConfName = Utf16Bytes(text);
    }
    if (IsGiven(text = ReadString("MeetingPassword"))) {
        info.m_strConfPassword = text;
    }
    if (IsGiven(text = ReadString("ClusterID"))) {
        info.m_strClusterID = text;
    }
    if (IsGiven(text = ReadString("UserInfoName"))) {
        if (text.empty()) {
            text = "No Name";
        }
        KW_INFO_TRACE("UserInfoName: " << text);
        info.m_UserInfo.SetImUserName(Utf16Bytes(text));
        m_ConfInfo.m_strUserName = text;
    }
    text = ReadString("UserRole");
    KW_INFO_TRACE("UserRole: " << text);
    if (strcasecmp(text.c_str(), "Host") == 0) {
        info.m_UserInfo.SetRole(0xD0000000u);
        m_ConfInfo.m_dwRole = 0xD0000000u;
        m_ConfInfo.m_strRoleName = "HOST PRESENTOR ATTENDEE ";
        m_bHostByFile = 1;
    } else if (strcasecmp(text.c_str(), "Audience") == 0) {
        info.m_UserInfo.SetRole(2);
    } else {
        info.m_UserInfo.SetRole(ROLE_ATTENDEE);
    }
    info.m_dwJoinBefore = ReadNumber("JoinBefore");
    info.m_dwMeetingType = ReadNumber("MeetingType");
    KW_INFO_TRACE("MeetingType: " << info.m_dwMeetingType);
    m_ConfInfo.m_dwConfType = info.m_dwMeetingType;
    info.m_dwIntegrateValue = ReadNumber("IntergrateValue");
    KW_INFO_TRACE("IntergrateValue: " << info.m_dwIntegrateValue);
    DWORD userId = ReadNumber("UserID");
    DWORD siteId = ReadNumber("SiteID");
    info.m_UserInfo.SetImUserId(CCmUserID(siteId, userId));
    m_ConfInfo.m_dwUserID = userId;
    m_ConfInfo.m_dwSiteID = siteId;
    if (IsGiven(text = ReadString("UserInfoEmail"))) {
        m_ConfInfo.m_strUserEmail = text;
    }
    if (IsGiven(text = ReadString("MeetingCreatorID"))) {
        info.m_strCreatorID = text;
    }
    m_strDetectServerAddr = ReadString("DetectServerAddr");
    if (IsGiven(text = ReadString("srcserver"))) {
        ParseServerAddr(text, info.m_SrcServer);
        info.m_TopServer = info.m_SrcServer;
    }
    if (IsGiven(text = ReadString("topserver"))) {
        ParseServerAddr(text, info.m_TopServer);
    }
    if (IsGiven(text = ReadString("MeetingStartTime"))) {
        info.m_strStartTime = text;
        if (!text.empty()) {
            ParseStartTime(text, info.m_dwStartTime);
        }
    }
    info.m_dwMaxAttendee = ReadNumber("MaxAttendeeNumber");
    info.m_dwUserListFlag = ReadNumber("UserListFlag");
    info.m_dwVideoFullScreenFlag = ReadNumber("VideoFullScreenFlag");
    info.m_dwMeetingDuration = ReadNumber("MeetingDuration");
    if (info.m_dwMeetingDuration == 0) {
        info.m_dwMeetingDuration = 3600;
    }
    KW_INFO_TRACE("CConfManage::LoadConfig MeetingDuration = " << info.m_dwMeetingDuration);
    info.m_dwVideoChannels = ReadNumber("VideoChannels");
    info.m_dwAudioChannels = ReadNumber("AudioChannels");
    info.m_dwVideoChannelsForHost = ReadNumber("VideochannelsforHost");
    info.m_dwJoinBeforeWaitTime = ReadNumber("JoinBeforeWaitTime");
    if (info.m_dwJoinBeforeWaitTime == 0) {
        info.m_dwJoinBeforeWaitTime = 10;
    }
    info.m_dwSecurityFlag = ReadNumber("SecurityFlag");
    info.m_dwVideoQuality = ReadNumber("VideoQuality");
    info.m_dwDefaultRights = ReadNumber("DefaultRights");
    info.m_UserInfo.SetPriviledge(info.m_dwDefaultRights);
    info.m_dwDefaultPosition = ReadNumber("defaultposition");
    info.m_dwSessionLoad = ReadNumber("SessionLoad");
    if (info.m_dwSessionLoad == 0) {
        info.m_dwSessionLoad = KW_DEFAULT_SESSION_LOAD;
    }
    KW_INFO_TRACE("dwSessionLoad: " << info.m_dwSessionLoad);
    info.m_dwConfRights = ReadNumber("ConfRights");
    KW_INFO_TRACE("DefaultRights: " << info.m_dwDefaultRights << ", ConfRights: " << info.m_dwConfRights);
    if (IsGiven(text = ReadString("HostKey"))) {
        info.m_strHostKey = text;
    }
    if (IsGiven(text = ReadString("KeyWord"))) {
        info.m_strKeyWord = text;
    }
    if (IsGiven(text = ReadString("ControllerList"))) {
        m_ConfInfo.m_strServerList = text;
        info.m_ServerList = SplitServerList(text);
        info.m_dwServerCount = static_cast<DWORD>(info.m_ServerList.size());
    }
    info.m_dwServiceType = ReadNumber("ServiceType");
    info.m_dwTotalPersons = ReadNumber("TotalPersons");
    info.m_dwVideoFileMaxSize = ReadNumber("VideoFileMaxSize");
    info.m_dwUploadFileMaxSize = ReadNumber("UploadFileMaxSize");
    info.m_dwSubConfNumber = ReadNumber("SubConferenceNumber");
    info.m_strSiteName = ReadString("SiteName");
    info.m_strSiteUserName = ReadString("SiteUserName");
    info.m_strSiteUserPass = ReadString("SiteUserPass");
    info.m_strInviteWebApi = ReadString("InviteWebApi");
    if (IsGiven(text = ReadString("ConfBillingURL"))) {
        info.m_strBillingUrl = text;
    }
    info.m_dwRealBilling = ReadNumber("bRealBilling");
    info.m_dwAutoEnd = ReadNumber("bAutoEnd");
    if (IsGiven(text = ReadString("UserAreaCode"))) {
        info.m_strUserAreaCode = text;
    }
    if (IsGiven(text = ReadString("ConfAreaCode"))) {
        info.m_strConfAreaCode = text;
    }
    if (strcasecmp(ReadString("SingleServer").c_str(), "1") == 0) {
        info.m_dwSingleServer = 1;
    }
    if (IsGiven(text = ReadString("ExtendData"))) {
        info.m_strExtendData = text;
    }
    info.m_dwFeedbackWindow = ReadNumber("FeedbackWindow") == 1 ? 1 : 0;
    if (IsGiven(text = ReadString("WebServiceIP"))) {
        info.m_strWebServiceIP = text;
        // Reports and feedback go to the same service.
        CKwMeetDiagnose::Instance().SetOption(KW_DIAG_OPTION_WEB_SERVICE, &info.m_strWebServiceIP);
    }
    if (IsGiven(text = ReadString("ConferenceSurveyUrl"))) {
        info.m_strSurveyUrl = text;
    }
    struct
    {
        const char* m_Key;
        DWORD* m_pWord;
    } const hardware[] = {{"hardwareresolution", &m_dwHardwareResolution},
                          {"hardwarenetbandwidth", &m_dwHardwareNetBandwidth},
                          {"hardwarevideocodec", &m_dwHardwareVideoCodec},
                          {"hardwareaudiocodec", &m_dwHardwareAudioCodec}};
    for (const auto& h : hardware) {
        *h.m_pWord = ReadNumber(h.m_Key);
        KW_INFO_TRACE(h.m_Key << ": " << *h.m_pWord);
    }

    info.m_dwDefaultRights |= info.m_dwConfRights;
    info.m_dwConfRights = info.m_dwDefaultRights;
    info.m_UserInfo.SetPriviledge(info.m_dwDefaultRights);
    WriteAVSettings(m_strFile.c_str());
    if (IsMeetingFileKept()) {
        MaskSecrets(); // kept for debugging, never with the meeting's secrets
    } else {
        DeleteFileA(m_strFile.c_str());
    }
}
