#pragma once
// What the video side's tests share: the recording engine installed, a component base that records what it is
// asked to send, and a video channel made over a given list of capture devices.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVTestKit.h"
#include "AVVideoDouble.h"
#include "KwUserMenus.h"
#include "avChannelVideo.h"

constexpr DWORD kAVVideoModule = 32;
// Channel ids as the server hands them out: node of the owner, sequence part not 0.
constexpr DWORD kAVLocalCamera = 0x01200511;
constexpr DWORD kAVRemoteCamera = 0x01200305;

class CAVVideoTestComponent : public CAVComponentBase
{
public:
    struct Sent
    {
        DWORD m_dst;
        DWORD m_flag;
        std::string m_bytes;
    };

    CAVVideoTestComponent() : CAVComponentBase(AVTestParent())
    {
        m_nModule = kAVVideoModule;
        m_nEnrollStatus = 2;
        m_session.m_references = 1;
        m_pSessionClient = &m_session;
    }
    ~CAVVideoTestComponent() override { m_pSessionClient = nullptr; }
    int SendComponentData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority, DWORD aType) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.push_back({aDst.GetBuffer(), aType, std::string(aData, aLength)});
        return 0;
    }
    std::vector<Sent> SentData()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }

private:
    CKwTestSessionClient m_session;
    std::mutex m_lock;
    std::vector<Sent> m_sent;
};

class AVVideoTest : public AVTestSettings
{
public:
    void SetUp() override
    {
        AVTestSettings::SetUp();
        CAVVideoDouble::Install();
        Engine().Reset();
        CVideoChannel::ResetSeeding();
    }
    void TearDown() override
    {
        m_channel.reset();
        AVTestSettings::TearDown();
    }
    static CAVVideoDouble& Engine() { return CAVVideoDouble::Instance(); }

    CVideoChannel& Make(std::vector<std::string> aDevices)
    {
        m_channel.reset();
        Engine().Reset(std::move(aDevices));
        m_channel = std::make_unique<CVideoChannel>();
        EXPECT_EQ(m_channel->Initlize(&m_component, AVTestParent()), 0);
        return *m_channel;
    }
    void WriteIn(const std::string& aSection, const char* aKey, const std::string& aValue)
    {
        WritePrivateProfileStringA(aSection.c_str(), aKey, aValue.c_str(), m_settings.c_str());
    }
    int ReadIn(const std::string& aSection, const char* aKey, int aDefault = -12345)
    {
        return static_cast<int>(GetPrivateProfileIntA(aSection.c_str(), aKey, aDefault, m_settings.c_str()));
    }

    CAVVideoTestComponent m_component;
    std::unique_ptr<CVideoChannel> m_channel;
};

// A picture of the given size (its bytes are not looked at by the channel).
struct AVPicture
{
    AVPicture(int aWidth, int aHeight) : m_bytes(static_cast<size_t>(aWidth * aHeight * 3))
    {
        m_pixmap.width = aWidth;
        m_pixmap.height = aHeight;
        m_pixmap.pitch = aWidth * 3;
        m_pixmap.format = 7;
        m_pixmap.data = m_bytes.data();
    }
    std::vector<uint8_t> m_bytes;
    ZrPixmap m_pixmap{};
};

inline std::string AVUtf16(const std::string& aText)
{
    std::string out;
    for (char c : aText) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// The state bits an item had when the menu was shown.
inline UINT AVShownState(const KwPlatformMenuRecord& aMenu, UINT aItem)
{
    for (const KwPlatformMenuItemRecord& item : aMenu.m_Items) {
        if (item.m_Id == aItem) {
            return item.m_State;
        }
    }
    ADD_FAILURE() << "no item " << aItem;
    return 0;
}
