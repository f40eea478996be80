#pragma once
// What the component's tests share: a settings file of their own, the recording engine reset, a voice component
// with its session and container doubles, and small builders of roster records and units.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KwMessageBlock.h"
#include "KwPlatformClock.h"
#include "KwPlatformProfile.h"
#include "KwSoundTestDevices.h"
#include "KwTestAVContainer.h"
#include "KwTestLogProbe.h"
#include "KwTestSessionClient.h"
#include "KwTestTempDir.h"
#include "KwTestVoiceEngine.h"
#include "QuenAVCPdu.h"
#include "avComponentVoip.h"

// The local user and two others, on different nodes (ids as the server makes them: node in bits 8 to 19).
constexpr DWORD kAVLocalUser = 0x01200105;
constexpr DWORD kAVHostUser = 0x01200201;
constexpr DWORD kAVOtherUser = 0x01200302;

inline HWND AVTestParent()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));
}

class AVTestSettings : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwav-");
        m_settings = m_folder + "/quenav.ini";
        setenv("KW_QUENAV_INI", m_settings.c_str(), 1);
        // The channel waits 100 ms after it stops sending: virtual time runs fast here.
        KwPlatformClockSetSpeed(1000.0);
        CKwTestVoiceEngine::Instance().Reset();
    }
    void TearDown() override
    {
        unsetenv("KW_QUENAV_INI");
        KwTestRemoveTree(m_folder);
    }
    void Write(const char* aKey, const std::string& aValue)
    {
        WritePrivateProfileStringA(KW_AV_SETTINGS_SECTION, aKey, aValue.c_str(), m_settings.c_str());
    }
    int Read(const char* aKey, int aDefault = -12345)
    {
        return static_cast<int>(GetPrivateProfileIntA(KW_AV_SETTINGS_SECTION, aKey, aDefault, m_settings.c_str()));
    }
    CKwTestVoiceEngine& Engine() { return CKwTestVoiceEngine::Instance(); }

    std::string m_folder;
    std::string m_settings;
};

// The test sound devices with one speaker and one microphone.
inline void AVPlugTestDevices()
{
    KwSoundUseTestDevices();
    KwSoundTestDevice out;
    out.m_name = "Speakers";
    out.m_capture = false;
    KwSoundTestPlug(out);
    KwSoundTestDevice in;
    in.m_name = "Microphone";
    KwSoundTestPlug(in);
}

inline CQuenRosterInfo AVRoster(DWORD aId, DWORD aRole = 0, DWORD aStatus = 0)
{
    CQuenRosterInfo info;
    info.SetUserId(CQuenSID(aId));
    info.SetRole(aRole);
    info.SetStatus(aStatus);
    return info;
}

inline CUpdateSessRoster AVSessRoster(DWORD aId, CUpdateType aKind, DWORD aStatus = 0)
{
    return CUpdateSessRoster(aKind, CSessRosterInfo(CQuenSID(aId), aStatus, CKwString()));
}

// An RTP packet of aLength bytes with the SSRC aSsrc and a payload that differs byte by byte.
inline std::string AVRtp(DWORD aSsrc, size_t aLength = 40)
{
    std::string packet(aLength, '\0');
    for (size_t i = 0; i < aLength; ++i) {
        packet[i] = static_cast<char>(i * 7 + 1);
    }
    const uint32_t ssrc = htonl(aSsrc);
    if (aLength >= 12) {
        memcpy(packet.data() + 8, &ssrc, 4);
    }
    return packet;
}

inline bool AVLogged(const CKwTestLogProbe& aProbe, const std::string& aText)
{
    for (const std::string& line : aProbe.Lines()) {
        if (line.find(aText) != std::string::npos) {
            return true;
        }
    }
    return false;
}

template <class Pdu>
std::string AVEncode(const Pdu& aPdu)
{
    CKwMessageBlock block(aPdu.GetLength());
    EXPECT_EQ(aPdu.Encode(block), 0);
    return block.FlattenChained();
}

// Each unit of type aType the session was asked to send as a unit (data flag 1), decoded, to aTake (destination,
// unit).
template <class Unit, class Take>
void AVForSentUnits(const CKwTestSessionClient& aSession, BYTE aType, Take aTake)
{
    for (const CKwTestSessionClient::Sent& sent : aSession.SentData()) {
        if (sent.m_flag != 1 || sent.m_bytes.empty() || static_cast<BYTE>(sent.m_bytes[0]) != aType) {
            continue;
        }
        CKwMessageBlock block(static_cast<DWORD>(sent.m_bytes.size()), sent.m_bytes.data(),
                              CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(sent.m_bytes.size()));
        CQuenAVCPduBase* raw = nullptr;
        EXPECT_EQ(CQuenAVCPduBase::DecodePDU(block, raw), 0);
        std::unique_ptr<CQuenAVCPduBase> pdu(raw);
        if (pdu) {
            aTake(sent.m_dst, static_cast<const Unit&>(*pdu));
        }
    }
}

// A voice component taken through the client core's start-up up to the enrol confirmation.
class AVVoiceFixture : public AVTestSettings
{
public:
    void SetUp() override
    {
        AVTestSettings::SetUp();
        m_session.m_references = 1;
    }
    void TearDown() override
    {
        m_component.reset();
        AVTestSettings::TearDown();
    }
    CVoipComponent& Make(DWORD aRole = 0, DWORD aMeetingType = 0)
    {
        m_component = std::make_unique<CVoipComponent>(AVTestParent());
        CQuenRosterInfo me = AVRoster(kAVLocalUser, aRole);
        m_component->SetUserInfo(&me);
        m_component->SetMeetingType(aMeetingType);
        return *m_component;
    }
    // Initialise, attach and confirm; the session roster holds the three users.
    CVoipComponent& Enrolled(DWORD aRole = 0, DWORD aMeetingType = 0)
    {
        CVoipComponent& component = Make(aRole, aMeetingType);
        EXPECT_EQ(component.Initialize(&m_container, KW_COMPONENT_TYPE_VOICE), 0);
        EXPECT_EQ(component.Attach(&m_session), 0);
        component.OnEnrollConfirm(0, CQuenSID(kAVLocalUser), CQuenSID(0x01000000), CQuenSID(0x01000001));
        CUpdateSessRoster roster[] = {AVSessRoster(kAVLocalUser, UPDATE_TYPE_ADD),
                                      AVSessRoster(kAVHostUser, UPDATE_TYPE_ADD),
                                      AVSessRoster(kAVOtherUser, UPDATE_TYPE_ADD)};
        component.OnRosterUpdateIndication(3, roster);
        component.SetUserRole(kAVHostUser, 0, ROLE_HOST);
        return component;
    }
    void Receive(DWORD aSource, DWORD aFlag, const std::string& aBytes)
    {
        m_component->OnReceiveData(CQuenSID(aSource), CQuenSID(kAVLocalUser), DATA_PRIORITY_HIGH, aFlag,
                                   static_cast<DWORD>(aBytes.size()), aBytes.data());
    }

    CKwTestSessionClient m_session;
    CKwTestAVContainer m_container;
    std::unique_ptr<CVoipComponent> m_component;
};
