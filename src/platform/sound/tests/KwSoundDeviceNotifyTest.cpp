// Device-interface notifications bound by name from "user32", as callers on Windows bind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwSoundDeviceNotify.h"
#include "KwSoundTestKit.h"

namespace {

// Holds a copy of what one message carried. The record behind lParam is lent for the length of the
// message while the checks run later, so class and name are copied out.
struct CKwSeen
{
    WPARAM m_event;
    GUID m_class;
    std::u16string m_name;
};
// A window procedure gets no context argument, so results go through this global. Nothing clears
// it: the indexes in the test count from the first message recorded in the process.
std::vector<CKwSeen> g_seen;

LRESULT CALLBACK RecordDeviceChange(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_DEVICECHANGE) {
        CKwSeen seen{aWParam, {}, {}};
        // A node change comes without a record, so class and name keep their empty values; the
        // check on the third entry relies on this.
        if (aLParam != 0) {
            auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
            seen.m_class = record->dbcc_classguid;
            seen.m_name = record->dbcc_name;
        }
        g_seen.push_back(seen);
        return TRUE;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

using RegisterFn = HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD);
using UnregisterFn = BOOL (*)(HDEVNOTIFY);

TEST(KwSoundDeviceNotifyTest, WindowsRegisteredThroughUser32HearAudioArrivalsAndRemovals)
{
    HWND window = KwSoundTestWindow("KwSoundNotifyTest", &RecordDeviceChange);
    ASSERT_NE(nullptr, window);
    HMODULE user32 = GetModuleHandleA("user32");
    ASSERT_NE(nullptr, user32);
    auto registerW = reinterpret_cast<RegisterFn>(GetProcAddress(user32, "RegisterDeviceNotificationW"));
    auto unregister = reinterpret_cast<UnregisterFn>(GetProcAddress(user32, "UnregisterDeviceNotification"));
    ASSERT_NE(nullptr, registerW);
    ASSERT_NE(nullptr, unregister);

    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    // Three 4-byte fields, a 16-byte GUID and one 2-byte character make 30, which alignment rounds
    // up to 32.
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_AUDIO;
    // The same filter is accepted with a window on the next line, so this refusal comes down to
    // the missing recipient.
    EXPECT_EQ(nullptr, registerW(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
    HDEVNOTIFY handle = registerW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(nullptr, handle);

    KwSoundUseTestDevices();
    ASSERT_TRUE(KwSoundTestPlug(KwSoundDevice("usb mic", true), true));
    ASSERT_TRUE(KwSoundTestUnplug("usb mic", true));
    const GUID video = {0x6994AD05, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
    EXPECT_EQ(0, KwSoundAnnounceDeviceInterface(video, DBT_DEVICEARRIVAL, "camera")); // another class
    EXPECT_EQ(1, KwSoundAnnounceDevNodesChanged());
    // Plug, unplug and node change make three; a camera message slipping past the class filter
    // would make a fourth and shift the indexes.
    ASSERT_EQ(3u, g_seen.size());
    EXPECT_EQ(static_cast<WPARAM>(DBT_DEVICEARRIVAL), g_seen[0].m_event);
    EXPECT_TRUE(IsEqualGUID(KSCATEGORY_AUDIO, g_seen[0].m_class));
    EXPECT_EQ(u"\\\\?\\kwsound#usb mic", g_seen[0].m_name);
    EXPECT_EQ(static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE), g_seen[1].m_event);
    EXPECT_EQ(static_cast<WPARAM>(DBT_DEVNODES_CHANGED), g_seen[2].m_event);
    EXPECT_EQ(u"", g_seen[2].m_name);

    EXPECT_TRUE(unregister(handle));
    EXPECT_FALSE(unregister(handle));
    EXPECT_EQ(0, KwSoundAnnounceDeviceInterface(KSCATEGORY_AUDIO, DBT_DEVICEARRIVAL, "again"));

    // Without the module (or its function) a caller finds nothing to bind.
    KwPlatformUnregisterFakeModule("user32");
    EXPECT_EQ(nullptr, GetModuleHandleA("user32"));
    // Puts the module back so that later tests in the same process can bind to it again.
    KwSoundRegisterUser32Module();
    EXPECT_NE(nullptr, GetModuleHandleA("user32"));
    DestroyWindow(window);
}

} // namespace
