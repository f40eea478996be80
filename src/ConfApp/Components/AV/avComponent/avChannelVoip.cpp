/*
 * Carries the conference's voice between a voice engine and the component: recorded packets leave
 * through SendPacket, received ones enter through OnRecvData. Initlize creates the engine,
 * OpenMediaDevice picks the sound devices and makes the play channels, and Start adds the record
 * channel and begins sending; CloseMediaDevice undoes the last two but keeps the engine. The flags
 * m_bDeviceOpened, m_bStopSend, m_bRecvMuted and m_bInWizard decide what each call does, and while
 * the wizard flag is set Start and Stop do nothing. Device choices and voice settings live in the
 * settings profile and are read again on each open or start of sending. The engine lock keeps the
 * engine from being destroyed while a received packet is handed to it.
 */
#include "avChannelVoip.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>
#include <string>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformModules.h"
#include "KwPlatformProfile.h"
#include "KwSoundWave.h"
#include "QuenSID.h"
#include "avComponentBase.h"

namespace {

// The position in this table is the index into m_settings and the index GetParam and SetParam
// take. Moving an entry would load and save a value under another setting's key.
constexpr const char* kKeys[KW_VOIP_SETTING_COUNT] = {"Voip_VolumeIn", "Voip_VolumeOut", "audioquality",
                                                      "Voip_AVSync",   "Voip_SetAGC",    "Voip_SetDenoise",
                                                      "Voip_SetEC",    "Voip_SetVAD"};
// Must stay the position of "audioquality" in kKeys.
constexpr int kSettingQuality = 2;
constexpr DWORD kStopWaitMs = 100;
constexpr int kMuteNotice = 20;

// True from major version 6 on, so 6.1 and 10.0 count and 5.1 does not. The size field has to be
// filled in before the call, and a failed query counts as an older system.
bool IsVista()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwMajorVersion >= 6;
}

// Upper case, with the first marker found after the first character taken out.
std::string DeviceKey(const char* aName, const char* aFirst, const char* aSecond)
{
    // Makes the output and the input side of one sound card comparable. "USB Output" with the
    // markers OUTPUT and WAVEOUT gives "USB ", and "USB Input" with INPUT and WAVEIN gives "USB "
    // too.
    std::string key(aName);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const char* marker : {aFirst, aSecond}) {
        size_t at = key.find(marker);
        // A marker at the very start stays, so a device called just "Output" keeps the key
        // "OUTPUT" rather than an empty one that would equal other emptied names.
        if (at != std::string::npos && at > 0) {
            key.erase(at, strlen(marker));
            break;
        }
    }
    return key;
}

// aName needs room for kNameLength bytes. It is written only on success, so after a failure the
// caller still has the name it had before.
bool WaveOutName(int aIndex, char* aName)
{
    WAVEOUTCAPSA caps{};
    if (aIndex < 0 || waveOutGetDevCapsA(static_cast<UINT_PTR>(aIndex), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
        return false;
    }
    memcpy(aName, caps.szPname, CVoIPChannel::kNameLength);
    // The copy has a fixed length, so the end of the string is set by hand.
    aName[CVoIPChannel::kNameLength - 1] = '\0';
    return true;
}

bool WaveInName(int aIndex, char* aName)
{
    WAVEINCAPSA caps{};
    if (aIndex < 0 || waveInGetDevCapsA(static_cast<UINT_PTR>(aIndex), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
        return false;
    }
    memcpy(aName, caps.szPname, CVoIPChannel::kNameLength);
    aName[CVoIPChannel::kNameLength - 1] = '\0';
    return true;
}

bool IsDigitalName(const char* aName)
{
    static const char16_t kDigital[] = u"\u6570\u5b57";
    char local[16] = {};
    // The device names come from the ANSI calls, so the two characters are converted to the system
    // code page before they are searched for.
    int length = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(kDigital), 2, local, sizeof(local) - 1,
                                     nullptr, nullptr);
    // The length test matters: after a failed conversion local is empty, and strstr finds an empty
    // string in every name.
    return strstr(aName, "SPDIF") != nullptr || strstr(aName, "Spdif") != nullptr ||
           strstr(aName, "Digital") != nullptr || (length > 0 && strstr(aName, local) != nullptr);
}

} // namespace

CVoIPChannel::CVoIPChannel()
{
    // Read here so that the first OpenMediaDevice already has a quality to apply; InitVoipSettings
    // leaves m_settings alone.
    m_settings[kSettingQuality] = KwAVReadSettingInt("audioquality", 0);
    InitVoipSettings();
    KW_INFO_TRACE_THIS("CVoIPChannel::CVoIPChannel default qt: " << m_settings[kSettingQuality]);
}

CVoIPChannel::~CVoIPChannel()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::~CVoIPChannel(), Enter.");
    // Cleared before the devices close, so that a packet the engine still delivers during the
    // shutdown ends in SendPacket's null test and does not reach the component.
    m_pComponent = nullptr;
    CloseMediaDevice();
    DestroyEngine();
    KW_INFO_TRACE_THIS("CVoIPChannel::~CVoIPChannel(), End.");
}

// Runs in the constructor and again in Initlize. The codec type is taken from m_nCodecType, so a
// type chosen through SetCodec survives the second run.
void CVoIPChannel::InitVoipSettings()
{
    for (int i = 0; i < KW_VOIP_SETTING_COUNT; ++i) {
        m_settingKeys[i] = kKeys[i];
    }
    m_codec = VoiceCodecDesc{};
    m_codec.codecType = m_nCodecType;
    strcpy(m_codec.name, "G723");
    // At 8000 samples a second, packets of 240 samples last 240 / 8000 = 30 ms each.
    m_codec.frequency = 8000;
    m_codec.packetSize = 240;
    m_codec.channels = 1;
    m_codec.rate = 6300;
}

void CVoIPChannel::WriteInt(const char* aKey, int aValue)
{
    std::string text = std::to_string(aValue);
    WritePrivateProfileStringA(KW_AV_SETTINGS_SECTION, aKey, text.c_str(), KwAVSettingsPath().c_str());
}

// Returns 0 with m_pVoiceEngine set, or fails with the pointer null again. The caller picks the
// value for a failed creation: Initlize wants an error code, OpenMediaDevice wants 0, which its
// own callers read as "not opened". A failed IVEInit gives KW_ERROR_FAILURE for both.
int CVoIPChannel::CreateEngine(const char* aCreateText, const char* aInitText, int aCreateFails)
{
    int holders = CreateIVoiceEngine(this, &m_pVoiceEngine);
    // More than one holder: another part of the client holds the engine with its own transport.
    if (m_pVoiceEngine == nullptr || holders > 1) {
        DestroyEngine();
        KW_ERROR_TRACE_THIS(aCreateText << holders);
        return aCreateFails;
    }
    int rv = m_pVoiceEngine->IVEInit(m_nEngineType, m_hParentWnd);
    if (rv != 0) {
        DestroyEngine();
        KW_ERROR_TRACE_THIS(aInitText << rv);
        return KW_ERROR_FAILURE;
    }
    return 0;
}

int CVoIPChannel::Initlize(CAVComponentBase* aComponent, HWND aParentWnd)
{
    KW_ASSERTE_RETURN(aComponent, KW_ERROR_NOT_INITIALIZED);
    m_pComponent = aComponent;
    if (aParentWnd == nullptr) {
        KW_WARNING_TRACE_THIS("CVoIPChannel::Initlize, hParentWnd is NULL.");
    } else {
        // A null parent only warns and keeps the earlier window handle, which CreateEngine passes
        // to IVEInit. It therefore has to be set before the engine is created.
        m_hParentWnd = aParentWnd;
    }
    if (IsVista()) {
        KW_INFO_TRACE_THIS("CVoIPChannel::Initlize(): It's Vista OS.");
        m_bVista = TRUE;
        KW_INFO_TRACE_THIS("CVoIPChannel::CheckHasWave(), no check now.");
    } else {
        KW_INFO_TRACE_THIS("CVoIPChannel::CheckHasWave(): It's not Vista OS.");
    }
    WriteInt("UseEngineType", m_nEngineType);
    // A repeated call keeps the engine that is already there.
    if (m_pVoiceEngine == nullptr) {
        int rv =
            CreateEngine("CVoIPChannel::Initlize, Error can not create the voice enginer. rv: ",
                         "CVoIPChannel::Initlize, Error can not init the voice enginer. rv: ", KW_ERROR_INVALID_ARG);
        if (rv != 0) {
            return rv;
        }
    }
    InitVoipSettings();
    return 0;
}

void CVoIPChannel::DestroyEngine()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::DestroyEngine.");
    // OnRecvData holds the same lock while it uses the engine. Destroying it and clearing the
    // pointer under one lock means a packet sees either a live engine or null.
    CKwMutexGuard guard(m_engineLock);
    if (m_pVoiceEngine != nullptr) {
        DestroyIVoiceEngine(m_pVoiceEngine);
        m_pVoiceEngine = nullptr;
    }
}

void CVoIPChannel::SetLocalUserId(const DWORD* aUserId)
{
    // Null keeps the current id. The id marks outgoing packets and filters out our own incoming
    // ones at once, but the engine itself is told only when Start next begins sending.
    if (aUserId != nullptr) {
        m_nLocalUserId = *aUserId;
    }
}

// Returns 1 when the devices are open, also if they were before. Creates the engine if Initlize
// has not done so or failed.
int CVoIPChannel::OpenMediaDevice()
{
    if (m_bDeviceOpened) {
        KW_INFO_TRACE_THIS("CVoIPChannel::OpenMediaDevice, already opened.");
        m_bAudioDeviceNormal = TRUE;
        return 1;
    }
    if (m_pVoiceEngine == nullptr) {
        int rv = CreateEngine("CVoIPChannel::OpenMediaDevice, Error can not create the voice enginer. rv: ",
                              "CVoIPChannel::OpenMediaDevice, Error can not init the voice enginer. rv: ", 0);
        // A failed creation returns 0 here, the same as success, so the pointer is what tells them
        // apart.
        if (rv != 0 || m_pVoiceEngine == nullptr) {
            return rv;
        }
    }
    // The engine stays alive after a refused device, so the next attempt goes straight to choosing
    // devices.
    if (!IsOpenDevice()) {
        KW_WARNING_TRACE_THIS("CVoIPChannel::OpenMediaDevice(), Device error.");
        return 0;
    }
    for (int i = 0; i < kPlayChannels; ++i) {
        KW_INFO_TRACE_THIS("CVoIPChannel::OpenMediaDevice(), Create play channel: " << i);
        m_nPlayChannel[i] = m_pVoiceEngine->IVECreatePlayChannel();
        m_pVoiceEngine->IVESetPlayCodec(m_nPlayChannel[i], m_codec);
        m_pVoiceEngine->IVEStartPlayout(m_nPlayChannel[i]);
        KW_INFO_TRACE_THIS("CVoIPChannel::OpenMediaDevice(), Codectype:" << m_codec.codecType);
    }
    m_pVoiceEngine->IVESetQuality(m_settings[kSettingQuality]);
    // Received packets are dropped while this flag is set, so it is cleared only once the play
    // channels exist.
    m_bRecvMuted = FALSE;
    m_bDeviceOpened = TRUE;
    return 1;
}

void CVoIPChannel::SelectUserDevice()
{
    // A negative stored index, such as -1, becomes 0, the first device.
    m_nWaveInIndex = std::max(KwAVReadSettingInt("CurrentWaveInIndex", 0), 0);
    m_nWaveOutIndex = std::max(KwAVReadSettingInt("CurrentWaveOutIndex", 0), 0);
    if (WaveOutName(m_nWaveOutIndex, m_szWaveOutName)) {
        KW_INFO_TRACE_THIS("VoipLog_User Select waveout device name: " << m_szWaveOutName);
    }
    if (WaveInName(m_nWaveInIndex, m_szWaveInName)) {
        KW_INFO_TRACE_THIS("VoipLog_User Select wavein device name: " << m_szWaveInName);
    }
}

// Looks for the input that belongs to the same card as the output at m_nWaveOutIndex. With output
// "USB Output" and the inputs "Line Input" and "USB Input", the keys are "USB " against "LINE "
// and "USB ", so input 1 is taken.
void CVoIPChannel::SelectDefaultDevice()
{
    // Stands in when the output's name cannot be read; the search then normally ends at the
    // fallback to input 0.
    std::string outKey = "0";
    char name[kNameLength] = {};
    if (WaveOutName(m_nWaveOutIndex, name)) {
        outKey = DeviceKey(name, "OUTPUT", "WAVEOUT");
        KW_INFO_TRACE_THIS("VoipLog_Default Select waveout device name: " << name);
        memcpy(m_szWaveOutName, name, kNameLength);
    }
    UINT count = waveInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        if (!WaveInName(static_cast<int>(i), name)) {
            break;
        }
        if (DeviceKey(name, "INPUT", "WAVEIN") == outKey) {
            m_nWaveInIndex = static_cast<int>(i);
            KW_INFO_TRACE_THIS("VoipLog_Default Select wavein device name: " << name);
            memcpy(m_szWaveInName, name, kNameLength);
            return;
        }
    }
    KW_WARNING_TRACE_THIS("There is no wavein device with the same name as waveout dev can work.");
    m_nWaveInIndex = 0;
    if (WaveInName(0, name)) {
        memcpy(m_szWaveInName, name, kNameLength);
    }
    KW_INFO_TRACE_THIS(
        "VoipLog_There is no wavein device with the same name as waveout dev can work. so select index 0.");
}

bool CVoIPChannel::IsOpenDevice()
{
    KW_ASSERTE_RETURN(m_pVoiceEngine, false);
    SelectUserDevice();
    m_bAudioDeviceNormal = TRUE;
    if (m_pVoiceEngine->IVESetSoundDevices(m_nWaveInIndex, m_nWaveOutIndex) != 0) {
        // Set before SelectDefaultDevice, which pairs the input with whatever output this index
        // names.
        m_nWaveOutIndex = 0;
        SelectDefaultDevice();
        if (m_pVoiceEngine->IVESetSoundDevices(m_nWaveInIndex, m_nWaveOutIndex) != 0) {
            // Both choices refused: the device is not usable, and the component must not report it as such.
            KW_INFO_TRACE_THIS("CVoIPChannel::IsOpenDevice, m_bAudioDeviceNormal change to false.");
            m_bAudioDeviceNormal = FALSE;
        }
    }
    // Written after a failure too, so the profile holds the pair tried last and the next
    // SelectUserDevice starts from it.
    WriteInt("CurrentWaveOutIndex", m_nWaveOutIndex);
    WritePrivateProfileStringA(KW_AV_SETTINGS_SECTION, "CurrentWaveOutName", m_szWaveOutName,
                               KwAVSettingsPath().c_str());
    WriteInt("CurrentWaveInIndex", m_nWaveInIndex);
    WritePrivateProfileStringA(KW_AV_SETTINGS_SECTION, "CurrentWaveInName", m_szWaveInName, KwAVSettingsPath().c_str());
    return m_bAudioDeviceNormal != FALSE;
}

// Returns 1 when voice is being sent or the wizard is active, 0 on failure. Opens the devices
// first if needed; if sending already runs, nothing is set up again.
int CVoIPChannel::Start()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::Start()");
    if (m_bInWizard) {
        KW_INFO_TRACE_THIS("CVoIPChannel::Start(), status is InWizard.");
        return 1;
    }
    if (!m_bDeviceOpened && OpenMediaDevice() == 0) {
        return 0;
    }
    // When IVEInit fails, OpenMediaDevice returns an error code instead of 0 and so passes the
    // test above. The engine pointer is null then, and the call ends here.
    KW_ASSERTE_RETURN(m_pVoiceEngine, 0);
    if (m_bStopSend) {
        // With user id 100 the engine is told 105, but SendPacket writes the plain 100 into
        // outgoing RTP packets, and that is the value OnRecvData compares with.
        m_pVoiceEngine->IVESetSSRCId(m_nLocalUserId + 5);
        // Stop keeps the record channel, so a later Start uses it again; only CloseMediaDevice
        // deletes it.
        if (m_nRecordChannel < 0) {
            m_nRecordChannel = m_pVoiceEngine->IVECreateRecordChannel();
            if (m_nRecordChannel < 0) {
                KW_ERROR_TRACE_THIS("CVoIPChannel::Start(), GIPS create channel unsuccessfully.");
                m_nRecordChannel = -1;
                return 0;
            }
        }
        int unused = 0;
        // Called for its side effect: GetParam refreshes m_settings from the profile, and the
        // lines below apply those values. The values it hands back are not needed.
        for (int i = 0; i < KW_VOIP_SETTING_COUNT; ++i) {
            GetParam(i, &unused);
        }
        // A refused status is only logged; voice is sent without that setting rather than not at
        // all.
        if (m_pVoiceEngine->IVESetVADStatus(m_settings[KW_VOIP_VAD]) != 0) {
            KW_WARNING_TRACE_THIS("CVoIPChannel::Start(), set VAD status unsuccessfully.");
        }
        if (m_pVoiceEngine->IVESetECStatus(m_settings[KW_VOIP_EC]) != 0) {
            KW_WARNING_TRACE_THIS("CVoIPChannel::Start(), set AEC status unsuccessfully.");
        }
        if (m_pVoiceEngine->IVESetNRStatus(m_settings[KW_VOIP_DENOISE]) != 0) {
            KW_WARNING_TRACE_THIS("CVoIPChannel::Start(), set NR status unsuccessfully.");
        }
        if (m_pVoiceEngine->IVESetAGCStatus(m_settings[KW_VOIP_AGC]) != 0) {
            KW_WARNING_TRACE_THIS("CVoIPChannel::Start(), set AGC status unsuccessfully.");
        }
        if (m_pVoiceEngine->IVESetQuality(m_settings[kSettingQuality]) != 0) {
            KW_WARNING_TRACE_THIS("CVoIPChannel::Start(), set Quality level unsuccessfully.");
        }
        m_pVoiceEngine->IVESetSendCodec(m_nRecordChannel, m_codec);
        m_pVoiceEngine->IVEStartSend(m_nRecordChannel);
        m_pVoiceEngine->IVESetRecordStatus(0);
        KW_INFO_TRACE_THIS("CVoIPChannel::Start(), Codectype:" << m_codec.codecType);
    }
    m_bStopSend = FALSE;
    return 1;
}

void CVoIPChannel::Stop()
{
    KW_STATE_TRACE_THIS("CVoIPChannel::Stop() enter");
    if (m_bInWizard) {
        KW_INFO_TRACE_THIS("CVoIPChannel::Stop(), status is InWizard.");
        return;
    }
    if (m_pVoiceEngine == nullptr) {
        KW_INFO_TRACE_THIS("CVoIPChannel::Stop(), m_pVoiceEngine is NULL.");
        return;
    }
    // The channel is stopped but not deleted, and play channels are untouched, so receiving goes
    // on.
    if (!m_bStopSend && m_nRecordChannel >= 0) {
        m_pVoiceEngine->IVEStopSend(m_nRecordChannel);
    }
    m_bStopSend = TRUE;
    // Blocks the caller for 100 ms, even when nothing was being sent. In CloseMediaDevice this
    // pause falls between stopping the record channel and deleting it.
    Sleep(kStopWaitMs);
    KW_STATE_TRACE_THIS("CVoIPChannel::Stop() end");
}

void CVoIPChannel::CloseMediaDevice()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::CloseMediaDevice(), Enter.");
    if (m_pVoiceEngine == nullptr) {
        return;
    }
    if (!m_bDeviceOpened) {
        KW_INFO_TRACE_THIS("CVoIPChannel::CloseMediaDevice(), already closed.");
        return;
    }
    Stop();
    if (m_nRecordChannel >= 0) {
        // Stop returns early while the wizard is active, so sending may still be on here. The
        // channel has to be stopped before it is deleted.
        if (!m_bStopSend) {
            m_pVoiceEngine->IVEStopSend(m_nRecordChannel);
            m_bStopSend = TRUE;
        }
        m_pVoiceEngine->IVEDeleteRecordChannel(m_nRecordChannel);
        m_nRecordChannel = -1;
    }
    for (int& channel : m_nPlayChannel) {
        m_pVoiceEngine->IVEStopPlayout(channel);
        m_pVoiceEngine->IVEDeletePlayChannel(channel);
        channel = -1;
    }
    // From here OnRecvData drops packets, since no play channel is left; OpenMediaDevice clears
    // the flag again.
    m_bRecvMuted = TRUE;
    m_bDeviceOpened = FALSE;
    m_bAudioDeviceNormal = FALSE;
    KW_INFO_TRACE_THIS("CVoIPChannel::CloseMediaDevice(), Leave");
}

int CVoIPChannel::SetCodec(int aType)
{
    KW_INFO_TRACE_THIS("CVoIPChannel::SetCodec codec: " << aType);
    // Only the low byte counts: 0x104 selects type 4.
    int type = aType & 0xFF;
    if (type == m_codec.codecType) {
        m_nCodecType = type;
        return 1;
    }
    // The channels took the old codec when they were set up, so they are closed first. Start then
    // opens the devices again and gives the new m_codec to the new play and record channels.
    CloseMediaDevice();
    // Both copies change together; otherwise the next InitVoipSettings would bring the old type
    // back.
    m_nCodecType = type;
    m_codec.codecType = type;
    Start();
    KW_INFO_TRACE_THIS("CVoIPChannel::SetCodec end.");
    return 1;
}

// With aMicrophone set it mutes recording and tells the other side through a small packet;
// otherwise it mutes what is heard here, and nothing is sent.
void CVoIPChannel::MuteMicrophone(int aMicrophone, int aMute)
{
    KW_INFO_TRACE_THIS("CVoIPChannel::MuteMicrophone, isMicrophone " << aMicrophone << " isMute " << aMute);
    if (m_pVoiceEngine == nullptr) {
        return;
    }
    if (aMicrophone) {
        m_pVoiceEngine->IVESetRecordStatus(aMute);
        unsigned char notice[kMuteNotice] = {};
        const uint32_t ssrc = htonl(m_nLocalUserId);
        memcpy(notice + 8, &ssrc, 4);
        // The SSRC is in network order, but these two words go out low byte first. User id 258
        // with mute 1 gives the SSRC bytes 0 0 1 2, followed after the header by 2 1 0 0 and 1 0 0
        // 0.
        const uint32_t words[2] = {m_nLocalUserId, static_cast<uint32_t>(aMute)};
        for (int w = 0; w < 2; ++w) {
            for (int b = 0; b < 4; ++b) {
                notice[kRtpHeader + 4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
            }
        }
        if (m_pComponent != nullptr) {
            m_pComponent->SendData(CQuenSID(static_cast<DWORD>(m_nRecordChannel)),
                                   reinterpret_cast<const char*>(notice), kMuteNotice, DATA_PRIORITY_HIGH,
                                   KW_AV_DATA_VOICE);
        }
        return;
    }
    if (!aMute) {
        m_bRecvMuted = FALSE;
        for (int channel : m_nPlayChannel) {
            m_pVoiceEngine->IVEStartPlayout(channel);
        }
    } else {
        // Set before the channels stop, so that new packets are already dropped while playout is
        // being switched off.
        m_bRecvMuted = TRUE;
        for (int channel : m_nPlayChannel) {
            m_pVoiceEngine->IVEStopPlayout(channel);
        }
    }
    m_pVoiceEngine->IVESetPlayStatus(aMute);
}

// Needs a live engine and a checked index, both of which GetParam ensures: any index without its
// own case is answered with the VAD status. For the volumes, selector 1 is the input and 0 the
// output.
int CVoIPChannel::ReadSetting(int aIndex)
{
    switch (aIndex) {
    case KW_VOIP_VOLUME_IN:
        return m_pVoiceEngine->IVEGetVolume(1);
    case KW_VOIP_VOLUME_OUT:
        return m_pVoiceEngine->IVEGetVolume(0);
    case KW_VOIP_QUALITY:
        return m_pVoiceEngine->IVEGetQuality();
    case KW_VOIP_AVSYNC:
        return m_pVoiceEngine->IVEGetAvSync();
    case KW_VOIP_AGC:
        return m_pVoiceEngine->IVEGetAGCStatus();
    case KW_VOIP_DENOISE:
        return m_pVoiceEngine->IVEGetNRStatus();
    case KW_VOIP_EC:
        return m_pVoiceEngine->IVEGetECStatus();
    default:
        return m_pVoiceEngine->IVEGetVADStatus();
    }
}

// The writing counterpart of ReadSetting, with the same cases and conditions; a new setting has to
// be added to both and to kKeys.
void CVoIPChannel::ApplySetting(int aIndex, int aValue)
{
    switch (aIndex) {
    case KW_VOIP_VOLUME_IN:
        m_pVoiceEngine->IVESetVolume(aValue, 1);
        break;
    case KW_VOIP_VOLUME_OUT:
        m_pVoiceEngine->IVESetVolume(aValue, 0);
        break;
    case KW_VOIP_QUALITY:
        m_pVoiceEngine->IVESetQuality(aValue);
        break;
    case KW_VOIP_AVSYNC:
        m_pVoiceEngine->IVESetAvSync(aValue);
        break;
    case KW_VOIP_AGC:
        m_pVoiceEngine->IVESetAGCStatus(aValue);
        break;
    case KW_VOIP_DENOISE:
        m_pVoiceEngine->IVESetNRStatus(aValue);
        break;
    case KW_VOIP_EC:
        m_pVoiceEngine->IVESetECStatus(aValue);
        break;
    default:
        m_pVoiceEngine->IVESetVADStatus(aValue);
        break;
    }
}

// Gives the caller the engine's present value, while m_settings receives the profile's value, with
// the engine's as default. If the engine has 1 and the profile 0, aValue gets 1 and m_settings 0,
// which Start applies later. aValue may be null.
void CVoIPChannel::GetParam(int aIndex, int* aValue)
{
    KW_ASSERTE_RETURN_VOID(m_pVoiceEngine);
    if (aIndex < 0 || aIndex >= KW_VOIP_SETTING_COUNT) {
        return;
    }
    int current = ReadSetting(aIndex);
    if (aValue != nullptr) {
        *aValue = current;
    }
    m_settings[aIndex] = KwAVReadSettingInt(m_settingKeys[aIndex], current);
}

void CVoIPChannel::SetParam(int aIndex, int aValue)
{
    KW_ASSERTE_RETURN_VOID(m_pVoiceEngine);
    if (aIndex < 0 || aIndex >= KW_VOIP_SETTING_COUNT) {
        return;
    }
    m_settings[aIndex] = aValue;
    ApplySetting(aIndex, aValue);
    // Saving is needed for the value to last: Start reloads m_settings from the profile and would
    // otherwise return to the older one.
    WriteInt(m_settingKeys[aIndex], aValue);
}

// Changes the engine only. Unlike SetParam it touches neither m_settings nor the profile.
void CVoIPChannel::SetVolume(int aValue, int aSelector)
{
    if (m_pVoiceEngine != nullptr) {
        m_pVoiceEngine->IVESetVolume(aValue, aSelector);
    }
}

void CVoIPChannel::GetVolume(int* aValue, int aSelector)
{
    // Without an engine the caller's variable keeps its value, so it should be initialised before
    // the call.
    if (m_pVoiceEngine != nullptr && aValue != nullptr) {
        *aValue = m_pVoiceEngine->IVEGetVolume(aSelector);
    }
}

BOOL CVoIPChannel::IsAudioDeviceNormal()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::IsAudioDeviceNormal, m_bAudioDeviceNormal: " << m_bAudioDeviceNormal);
    return m_bAudioDeviceNormal;
}

int CVoIPChannel::WizardOpen()
{
    int rv = 0;
    if (m_bStopSend) {
        // Has to run before the flag is set, because Start does nothing while the wizard is
        // active. If voice was already being sent, the result is 0.
        rv = Start();
    }
    m_bInWizard = TRUE;
    return rv;
}

// True if either device has a digital name. A device whose name cannot be read does not count, and
// before version 6 nothing is checked.
bool CVoIPChannel::CheckIsSPDIF(int aWaveIn, int aWaveOut)
{
    if (!m_bVista) {
        KW_INFO_TRACE_THIS("CVoIPChannel::CheckIsSPDIF(): It's not Vista OS.");
        return false;
    }
    bool digital = false;
    char name[kNameLength] = {};
    if (WaveOutName(aWaveOut, name)) {
        bool out = IsDigitalName(name);
        KW_INFO_TRACE_THIS("VoipLog_CheckIsSPDIF: User Select waveout device name: "
                           << name << (out ? " is digital, not support it." : " is not digital, support it."));
        digital = digital || out;
    }
    if (WaveInName(aWaveIn, name)) {
        KW_INFO_TRACE_THIS("VoipLog_CheckIsSPDIF: User Select wavein device name: " << name);
        bool in = IsDigitalName(name);
        KW_INFO_TRACE_THIS("VoipLog_CheckIsSPDIF: User Select waveIn device name: "
                           << name << (in ? " is digital, not support it." : " is not digital, support it."));
        digital = digital || in;
    }
    return digital;
}

// Ends the wizard state and takes over the devices chosen in the profile. With a negative index or
// a digital device it returns before the flag is cleared, so Start and Stop stay without effect.
void CVoIPChannel::WizardClose()
{
    int waveIn = KwAVReadSettingInt("CurrentWaveInIndex", 0);
    int waveOut = KwAVReadSettingInt("CurrentWaveOutIndex", 0);
    if (waveIn < 0 || waveOut < 0) {
        KW_WARNING_TRACE_THIS("CVoIPChannel::WizardClose(), Select index not correct.");
        return;
    }
    if (CheckIsSPDIF(waveIn, waveOut)) {
        return;
    }
    // Cleared before the restart, because Stop and Start inside ReStartDevice would otherwise
    // return at once.
    m_bInWizard = FALSE;
    // From version 6 on the devices are reopened even when both indexes are unchanged.
    if (waveIn != m_nWaveInIndex || waveOut != m_nWaveOutIndex || m_bVista) {
        ReStartDevice();
    }
}

void CVoIPChannel::ReStartDevice()
{
    KW_INFO_TRACE_THIS("CVoIPChannel::ReStartDevice(), Enter. bStopSend before: " << m_bStopSend);
    // Remembered here because CloseMediaDevice sets m_bStopSend; without the copy, sending would
    // not resume after the restart.
    BOOL stopped = m_bStopSend;
    CloseMediaDevice();
    // Only 1 means opened; OpenMediaDevice can also return an error code, which is not 0.
    if (OpenMediaDevice() == 1) {
        if (!stopped) {
            Start();
        }
        WriteInt("UseEngineType", m_nEngineType);
        const CKwString path = KwAVSettingsPath();
        GetPrivateProfileStringA(KW_AV_SETTINGS_SECTION, "CurrentWaveInName", " ", m_szWaveInName, kNameLength,
                                 path.c_str());
        GetPrivateProfileStringA(KW_AV_SETTINGS_SECTION, "CurrentWaveOutName", " ", m_szWaveOutName, kNameLength,
                                 path.c_str());
    } else {
        KW_ERROR_TRACE_THIS("CVoIPChannel::ReStartDevice(), reOpenDevice failed.");
    }
}

// The engine calls this with each packet to send, since CreateEngine registered this object with
// it. It returns 0 in every case, also for dropped packets, and lets no exception travel back into
// the engine.
int CVoIPChannel::SendPacket(int aChannel, const void* aData, int aLength, uint32_t)
{
    try {
        // The member is read once, so the pointer tested is the pointer used even if the
        // destructor clears the member in between.
        CAVComponentBase* component = m_pComponent;
        if (component == nullptr || aData == nullptr || aLength <= 0) {
            return 0;
        }
        char* bytes = static_cast<char*>(const_cast<void*>(aData));
        // Channel -1 is raw sound for the local recording: it goes on untouched.
        if (aChannel != -1 && aLength >= kRtpHeader) {
            const uint32_t ssrc = htonl(m_nLocalUserId);
            // Offset 8 is the SSRC field of an RTP header. It is overwritten in the engine's own
            // buffer, without a copy.
            memcpy(bytes + 8, &ssrc, 4);
        }
        component->SendData(CQuenSID(static_cast<DWORD>(aChannel)), bytes, static_cast<DWORD>(aLength),
                            DATA_PRIORITY_HIGH, KW_AV_DATA_VOICE);
    } catch (...) {
        KW_ERROR_TRACE_THIS("CVoIPChannel::SendPacket, catch error.");
    }
    return 0;
}

// Drops packets while muted, of unsuitable length, from ourselves or for another engine type; the
// rest go to the engine under the lock.
void CVoIPChannel::OnRecvData(const CKwString& aPacket)
{
    if (m_bRecvMuted) {
        return;
    }
    KW_ASSERTE_RETURN_VOID(m_pVoiceEngine);
    // A peer's packet: too short to hold an RTP header, or longer than any voice packet, is not looked into.
    if (aPacket.size() < static_cast<size_t>(kRtpHeader) || aPacket.size() > static_cast<size_t>(kMaxPacket)) {
        KW_WARNING_TRACE_THIS("CVoIPChannel::OnRecvData, drop a packet of length " << aPacket.size());
        return;
    }
    unsigned char packet[kMaxPacket];
    // The length check above guarantees that the packet fits this buffer.
    memcpy(packet, aPacket.data(), aPacket.size());
    uint32_t ssrc = 0;
    memcpy(&ssrc, packet + 8, 4);
    ssrc = ntohl(ssrc);
    // Our own voice coming back is dropped, so that speakers do not hear themselves. This relies
    // on SendPacket writing the same id.
    if (ssrc == m_nLocalUserId) {
        return;
    }
    if (++m_nRecvCount >= kStatsEvery) {
        KW_INFO_TRACE_THIS("CVoIPChannel::OnRecvData, recv voip data 1500 packet from userid: " << ssrc);
        m_nRecvCount = 0;
    }
    if (m_nEngineType != CODEC_ENGINE_VXWC) {
        KW_INFO_TRACE_THIS("CVoIPChannel::OnRecvData, the packet is not for this engine: " << m_nEngineType);
        return;
    }
    CKwMutexGuard guard(m_engineLock);
    // Tested again under the lock, since DestroyEngine may have run after the first test.
    if (m_pVoiceEngine == nullptr) {
        KW_ERROR_TRACE_THIS("CVoIPChannel::OnRecvData, m_pVoiceEngine is NULL.");
        return;
    }
    int rv = m_pVoiceEngine->IVEReceivedRTPPacket(-1, packet, static_cast<int>(aPacket.size()));
    if (rv != 0) {
        KW_ERROR_TRACE_THIS(
            "CVoIPChannel::OnRecvData, IVEReceivedRTPPacket failed. rv: " << rv << " len: " << aPacket.size());
    }
}
