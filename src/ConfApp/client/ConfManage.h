#pragma once
// The conference controller. So far the part that reads the meeting parameter file the web page leaves beside the
// host program into the settings record and the members below, and writes the audio/video settings file. Lives on
// the host's user-interface thread.
#include "ConfCreateInfo.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// The conference information of crash and feedback reports.
struct _TConInfo
{
    CKwString m_strConfID;
    CKwString m_strServerList;
    CKwString m_strUserName;
    CKwString m_strUserEmail;
    CKwString m_strRoleName;
    DWORD m_dwUserID = 0;
    DWORD m_dwNodeID = 0;
    DWORD m_dwSiteID = 0;
    DWORD m_dwConfType = 0;
    DWORD m_dwRole = 0;
};

// The folder of a module's file (0: the host program) with a trailing backslash, in drive-letter form: 0; -1 when
// the path has no drive letter (aFolder then holds the folder as cut).
KW_MEETCORE_EXPORT int GetModuleDirectory(HMODULE aModule, CKwString& aFolder);

class KW_MEETCORE_EXPORT CConfManage
{
public:
    CConfManage();
    ~CConfManage();
    CConfManage(const CConfManage&) = delete;
    CConfManage& operator=(const CConfManage&) = delete;

    // Reads the file (a path without ':' lies in the host folder) into the record and the members, writes
    // "quenav.ini" and deletes the file unless the registry keeps it; a kept file has its secrets masked.
    void LoadConfig(const char* aPath);
    // Section "AVsetting" of "quenav.ini" in the host folder.
    void WriteAVSettings(const char* aPath);
    // True when "SaveConfig" under HKCU "Software\Vantorel\Debug\Config" reads 1.
    static BOOL IsMeetingFileKept();

    // The host program's folder (with its backslash), GetModuleDirectory(0) unless set: a host, or a test host,
    // that keeps its files in a folder of its own sets it before LoadConfig.
    void SetHostFolder(const CKwString& aFolder) { m_strHostFolder = aFolder; }
    const CKwString& GetHostFolder() const { return m_strHostFolder; }

    // The parsers of the file's texts. A server text: "tcp://" gives protocol 2, "https://" 4 (any case), the host
    // runs to ':' or the end, the port is the decimal digits behind it. Host and port are cleared first; another
    // scheme or a port above 65535 leaves them clear (the protocol keeps its value): false.
    static bool ParseServerAddr(const CKwString& aText, CConfServerAddr& aAddr);
    // The digit runs fill year, month, day, hour, minute, second: the wall-clock time counted as UTC. False (and 0)
    // when it does not fit in the record's 32 bits.
    static bool ParseStartTime(const CKwString& aText, DWORD& aTime);
    // Split at ';': one entry per ';' plus one when the text does not end with it.
    static std::vector<CKwString> SplitServerList(const CKwString& aText);

    CConfCreateInfo m_ConfCreateInfo;
    DWORD m_dwHardwareResolution = 0;
    DWORD m_dwHardwareNetBandwidth = 0;
    DWORD m_dwHardwareVideoCodec = 0;
    DWORD m_dwHardwareAudioCodec = 0;
    CKwString m_strDetectServerAddr;
    DWORD m_bHostByFile = 0;
    _TConInfo m_ConInfo;

private:
    CKwString ReadString(const char* aKey) const;
    DWORD ReadNumber(const char* aKey) const;
    void MaskSecrets() const;

    CKwString m_strHostFolder;
    CKwString m_strFile; // the file being read
};
