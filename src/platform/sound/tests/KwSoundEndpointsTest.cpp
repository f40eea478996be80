/*
 * Checks that the audio endpoints and the wave devices describe the same fake hardware, and that
 * volume changes reach registered listeners. The fixture plugs in two render devices and one
 * capture device and creates the enumerator through which the tests get their endpoints. Notices
 * may arrive after the call that caused them, so the tests wait on a listener until it has enough
 * before they look at its contents. A listener has to be unregistered before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "KwSoundEndpoints.h"
#include "KwSoundTestDevices.h"
#include "KwSoundWave.h"
#include "KwTestChild.h"

namespace {

// Lives on the test's stack, so the reference counts are constant and Release deletes nothing. The
// lock lets notices arrive on another thread while the test reads them.
class CVolumeListener : public IAudioEndpointVolumeCallback
{
public:
    HRESULT QueryInterface(REFIID, void** aObject) override
    {
        *aObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aNotify) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The data is lent for the duration of the callback, so it is copied. The structure
        // declares room for one channel volume, so further channels are not part of the copy.
        m_notices.push_back(*aNotify);
        return S_OK;
    }
    // Returns a copy, so the caller can go through it without the lock while more notices arrive.
    std::vector<AUDIO_VOLUME_NOTIFICATION_DATA> Notices()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notices;
    }
    // Asks for at least the given count, so surplus notices also end the wait; a test that needs
    // an exact number has to compare the size itself. The lock is taken anew for each look and not
    // held while waiting, otherwise OnNotify could not add anything.
    bool WaitFor(size_t aCount)
    {
        return KwTestWaitWhileProgressing([&] { return Notices().size() >= aCount; },
                                          [] { return static_cast<long long>(KwSoundEndpointNotices()); });
    }

private:
    std::mutex m_lock;
    std::vector<AUDIO_VOLUME_NOTIFICATION_DATA> m_notices;
};

KwSoundTestDevice Device(const std::string& aName, bool aCapture)
{
    KwSoundTestDevice device;
    device.m_name = aName;
    device.m_capture = aCapture;
    return device;
}

// The string belongs to the caller, who frees it with CoTaskMemFree; the copy has to be made
// before that. A null id becomes an empty string.
std::u16string IdOf(IMMDevice* aDevice)
{
    LPWSTR id = nullptr;
    EXPECT_EQ(S_OK, aDevice->GetId(&id));
    std::u16string text = id != nullptr ? id : u"";
    CoTaskMemFree(id);
    return text;
}

std::u16string NameOf(IMMDevice* aDevice)
{
    IPropertyStore* store = nullptr;
    EXPECT_EQ(S_OK, aDevice->OpenPropertyStore(STGM_READ, &store));
    PROPVARIANT value;
    EXPECT_EQ(S_OK, store->GetValue(PKEY_Device_FriendlyName, &value));
    // The type is checked before the union is read, and the text is copied before PropVariantClear
    // frees it.
    std::u16string name = value.vt == VT_LPWSTR ? value.pwszVal : u"";
    PropVariantClear(&value);
    store->Release();
    return name;
}

class KwSoundEndpointsTest : public ::testing::Test
{
protected:
    // The plug order matters: Speakers becomes render device 0, and so the name expected first,
    // with Headset as 1.
    void SetUp() override
    {
        KwSoundUseTestDevices();
        ASSERT_TRUE(KwSoundTestPlug(Device("Speakers", false)));
        ASSERT_TRUE(KwSoundTestPlug(Device("Headset", false)));
        ASSERT_TRUE(KwSoundTestPlug(Device("Mic", true)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                         reinterpret_cast<void**>(&m_enumerator)));
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, in which case the enumerator may
        // still be null.
        if (m_enumerator != nullptr)
            m_enumerator->Release();
        KwSoundSetBackend(nullptr);
    }
    IMMDeviceEnumerator* m_enumerator = nullptr;
};

} // namespace

TEST_F(KwSoundEndpointsTest, EndpointsAreTheWaveDevicesByTheirInstanceIdsAndNames)
{
    IMMDeviceCollection* render = nullptr;
    ASSERT_EQ(S_OK, m_enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &render));
    UINT count = 0;
    ASSERT_EQ(S_OK, render->GetCount(&count));
    // Three devices are plugged in, but the microphone is a capture device and does not count
    // here.
    ASSERT_EQ(2u, count);
    for (UINT i = 0; i < count; ++i) {
        IMMDevice* device = nullptr;
        ASSERT_EQ(S_OK, render->Item(i, &device));
        // The id the wave device answers for its function instance.
        WCHAR id[256] = {};
        // The device number travels in place of a handle, so index i means the same device in both
        // interfaces. The size is given in bytes: 512 for 256 characters.
        ASSERT_EQ(MMSYSERR_NOERROR,
                  waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(i)), DRV_QUERYFUNCTIONINSTANCEID,
                                 reinterpret_cast<DWORD_PTR>(id), sizeof(id)));
        EXPECT_EQ(std::u16string(id), IdOf(device));
        EXPECT_EQ(i == 0 ? u"Speakers" : u"Headset", NameOf(device));
        device->Release();
    }
    IMMDevice* extra = nullptr;
    EXPECT_EQ(E_INVALIDARG, render->Item(2, &extra));
    render->Release();

    IMMDevice* microphone = nullptr;
    ASSERT_EQ(S_OK, m_enumerator->GetDefaultAudioEndpoint(eCapture, eMultimedia, &microphone));
    EXPECT_EQ(u"Mic", NameOf(microphone));
    IMMDevice* same = nullptr;
    // Round trip: the id read from one endpoint object must lead back to the same device.
    ASSERT_EQ(S_OK, m_enumerator->GetDevice(IdOf(microphone).c_str(), &same));
    EXPECT_EQ(u"Mic", NameOf(same));
    same->Release();
    microphone->Release();
    EXPECT_EQ(KW_E_NOTFOUND, m_enumerator->GetDevice(u"{no such endpoint}", &same));
    ASSERT_TRUE(KwSoundTestUnplug("Mic"));
    EXPECT_EQ(KW_E_NOTFOUND, m_enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &microphone));
}

TEST_F(KwSoundEndpointsTest, ChangesReachTheListenersWithTheContextOfWhoeverMadeThem)
{
    IMMDevice* device = nullptr;
    ASSERT_EQ(S_OK, m_enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &device));
    const std::u16string id = IdOf(device);
    IAudioEndpointVolume* volume = nullptr;
    ASSERT_EQ(S_OK, device->Activate(IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&volume)));
    CVolumeListener listener;
    CVolumeListener sentinel;
    ASSERT_EQ(S_OK, volume->RegisterControlChangeNotify(&listener));
    // Stays registered after the first listener has gone, to show when the last change has been
    // delivered.
    ASSERT_EQ(S_OK, volume->RegisterControlChangeNotify(&sentinel));

    GUID ours{};
    ASSERT_EQ(S_OK, CoCreateGuid(&ours));
    ASSERT_EQ(S_OK, volume->SetMasterVolumeLevelScalar(0.4f, &ours));
    float level = 0;
    ASSERT_EQ(S_OK, volume->GetMasterVolumeLevelScalar(&level));
    EXPECT_FLOAT_EQ(0.4f, level);
    // The scale ends at 1. This refused call and the unchanged mute below must add no notice,
    // which the exact count of two checks.
    EXPECT_EQ(E_INVALIDARG, volume->SetMasterVolumeLevelScalar(1.5f, &ours));
    EXPECT_EQ(S_FALSE, volume->SetMute(FALSE, &ours)); // no change, no notice
    // Changes level and mute together, as another program would: one notice carrying both, with an
    // all-zero context.
    ASSERT_TRUE(KwSoundTestChangeEndpoint(id, 0.6f, true));
    EXPECT_FALSE(KwSoundTestChangeEndpoint(u"{no such endpoint}", 0.1f, false));

    ASSERT_TRUE(listener.WaitFor(2));
    std::vector<AUDIO_VOLUME_NOTIFICATION_DATA> notices = listener.Notices();
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(ours, notices[0].guidEventContext);
    EXPECT_FLOAT_EQ(0.4f, notices[0].fMasterVolume);
    EXPECT_FALSE(notices[0].bMuted);
    EXPECT_EQ(GUID{}, notices[1].guidEventContext); // from elsewhere
    EXPECT_FLOAT_EQ(0.6f, notices[1].fMasterVolume);
    EXPECT_TRUE(notices[1].bMuted);
    BOOL mute = FALSE;
    ASSERT_EQ(S_OK, volume->GetMute(&mute));
    EXPECT_TRUE(mute);

    // Unregistered, a listener hears nothing more.
    ASSERT_EQ(S_OK, volume->UnregisterControlChangeNotify(&listener));
    EXPECT_EQ(E_INVALIDARG, volume->UnregisterControlChangeNotify(&listener));
    ASSERT_TRUE(KwSoundTestChangeEndpoint(id, 0.2f, false));
    // The third notice (0.4, 0.6, then 0.2) proves that the change has gone out. Without this
    // wait, a count of two on the other listener could merely mean that nothing had arrived yet.
    ASSERT_TRUE(sentinel.WaitFor(3));
    EXPECT_EQ(2u, listener.Notices().size());
    ASSERT_EQ(S_OK, volume->UnregisterControlChangeNotify(&sentinel));
    volume->Release();
    device->Release();
}
