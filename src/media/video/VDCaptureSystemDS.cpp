// Device enumeration and naming.
#include "VDCaptureSystemDS.h"

#include <new>
#include <string>

#include "KwCameraRegistry.h"
#include "KwPlatformModules.h"
#include "KwSoundDeviceNotify.h"
#include "VDCaptureDriverDS.h"
#include "ZrLog.h"

namespace {

// Between the friendly name and the moniker: the user interface cuts the long names here.
const char* const kIdPrefix = "                                                              --ID:{";

} // namespace

VDCaptureSystemDS* CreateCaptureSystem()
{
    return new (std::nothrow) VDCaptureSystemDS();
}

VDCaptureSystemDS::VDCaptureSystemDS() = default;

VDCaptureSystemDS::~VDCaptureSystemDS() = default;

void EnumerateCaptureDevices(std::vector<VDCaptureSystemDS::Entry>& aList, int aTestFlag)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "Enumerate: enter.");
    std::vector<VDCaptureSystemDS::Entry> found;
    for (const std::shared_ptr<CKwCameraDevice>& device : KwCameraDevices()) {
        const KwCameraIdentity& identity = device->Identity();
        if (!identity.m_hasPropertyBag || identity.m_friendlyName.empty()) {
            continue;
        }
        const std::string& display = identity.m_displayName;
        const bool usb = display.find("vid") != std::string::npos && display.find("pid") != std::string::npos;
        ZrStringA name(identity.m_friendlyName.c_str());
        if (display.rfind("@device:cm:", 0) == 0) {
            name += " (VFW->DirectShow)";
        }
        name += kIdPrefix;
        name += display.c_str();
        name += "}";
        name.remove('[');
        name.remove(']');
        // The test: a device that cannot be bound is skipped; one whose stream cannot be rendered too, when asked.
        if (!identity.m_bindable) {
            continue;
        }
        if (aTestFlag == 1 && !identity.m_renderable) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "Enumerate:test render camera's stream return error, name:%s",
                           name.c_str());
            continue;
        }
        VDCaptureSystemDS::Entry entry{device, name};
        if (usb) {
            aList.insert(aList.begin(), entry);
        } else {
            aList.push_back(entry);
        }
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "Enumerate: end");
}

VDCaptureSystemDS* VDCaptureSystemDS::Enumerate(int aTestFlag)
{
    m_devices.clear();
    EnumerateCaptureDevices(m_devices, aTestFlag);
    m_count = static_cast<int>(m_devices.size());
    return m_count > 0 ? this : nullptr;
}

int VDCaptureSystemDS::GetDeviceCount()
{
    return m_count;
}

const ZrStringA* VDCaptureSystemDS::GetDeviceName(int aIndex)
{
    static const ZrStringA empty;
    if (aIndex < 0 || aIndex >= m_count) {
        return &empty;
    }
    return &m_devices[aIndex].m_name;
}

VDCaptureDriverDS* VDCaptureSystemDS::CreateDriver(int aIndex)
{
    if (aIndex < 0 || aIndex >= m_count) {
        return nullptr;
    }
    return new (std::nothrow) VDCaptureDriverDS(m_devices[aIndex].m_device);
}

namespace {

HDEVNOTIFY g_videoNotify = nullptr;

} // namespace

bool EnsureSampleGrabberRegistered()
{
    return false;
}

bool RegisterVideoDeviceNotify(HWND aWindow)
{
    using RegisterFn = HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (user32 == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VD_RegDeviceNotify:get user32 module handle error.");
        return false;
    }
    auto registerFn = reinterpret_cast<RegisterFn>(GetProcAddress(user32, "RegisterDeviceNotificationW"));
    if (registerFn == nullptr) {
        registerFn = reinterpret_cast<RegisterFn>(GetProcAddress(user32, "RegisterDeviceNotificationA"));
    }
    if (registerFn == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VD_RegDeviceNotify end failed.");
        return false;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_VIDEO;
    g_videoNotify = registerFn(aWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VD_RegDeviceNotify end %d.", g_videoNotify != nullptr ? 1 : 0);
    return g_videoNotify != nullptr;
}

void UnregisterVideoDeviceNotify()
{
    using UnregisterFn = BOOL (*)(HDEVNOTIFY);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    auto unregisterFn = user32 != nullptr
                            ? reinterpret_cast<UnregisterFn>(GetProcAddress(user32, "UnregisterDeviceNotification"))
                            : nullptr;
    if (unregisterFn != nullptr && g_videoNotify != nullptr) {
        unregisterFn(g_videoNotify);
    }
    g_videoNotify = nullptr;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VD_UnRegDeviceNotify end.");
}

const char16_t* GetConnectorName(long aType)
{
    static const char16_t* const kVideo[] = {u"Video Tuner",
                                             u"Video Composite",
                                             u"Video SVideo",
                                             u"Video RGB",
                                             u"Video YRYBY",
                                             u"Video Serial Digital",
                                             u"Video Parallel Digital",
                                             u"Video SCSI",
                                             u"Video AUX",
                                             u"Video 1394",
                                             u"Video USB",
                                             u"Video Decoder",
                                             u"Video Encoder",
                                             u"Video SCART"};
    static const char16_t* const kAudio[] = {
        u"Audio Tuner", u"Audio Line", u"Audio Mic",  u"Audio AES Digital", u"Audio SPDIF Digital",
        u"Audio SCSI",  u"Audio AUX",  u"Audio 1394", u"Audio USB",         u"Audio Decoder"};
    if (aType >= 1 && aType <= 14) {
        return kVideo[aType - 1];
    }
    if (aType >= 4096 && aType <= 4105) {
        return kAudio[aType - 4096];
    }
    return u"(Unknown type)";
}
