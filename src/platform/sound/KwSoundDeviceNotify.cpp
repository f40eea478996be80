// Device-interface registrations and the WM_DEVICECHANGE they get.
#include "KwSoundDeviceNotify.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "KwPlatformErrors.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "internal/KwSoundInternal.h"

namespace {

struct CKwRegistration
{
    HWND m_window = nullptr;
    bool m_wide = false;
    bool m_allClasses = false;
    GUID m_class{};
};

// Guards Registrations. Built at first use, so it is ready for calls made while other statics are
// still being constructed.
std::mutex& NotifyLock()
{
    static std::mutex lock;
    return lock;
}
std::map<UINT_PTR, CKwRegistration>& Registrations()
{
    static std::map<UINT_PTR, CKwRegistration> table;
    return table;
}

HDEVNOTIFY Register(HANDLE aRecipient, LPVOID aFilter, DWORD aFlags, bool aWide)
{
    // Both calls read the filter in the W layout: the fields used here lie at the same offsets in
    // the A record, and both records are 32 bytes.
    auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aFilter);
    // The null test has to come first. Of the flags, the all-classes bit is masked out and the
    // rest must be 0: 4 passes, 5 leaves 1 and is refused.
    if (filter == nullptr || filter->dbcc_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) ||
        filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        (aFlags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND window = static_cast<HWND>(aRecipient);
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    CKwRegistration entry;
    entry.m_window = window;
    entry.m_wide = aWide;
    entry.m_allClasses = (aFlags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
    entry.m_class = filter->dbcc_classguid;
    // The handle is this number cast to a pointer type, not an address; it is the key
    // UnregisterDeviceNotification erases by.
    UINT_PTR id = KwSoundNextHandleId();
    std::lock_guard<std::mutex> guard(NotifyLock());
    Registrations()[id] = entry;
    return reinterpret_cast<HDEVNOTIFY>(id);
}

// The record of one event in the form a registration asked for.
std::vector<BYTE> Record(const GUID& aClass, const char* aName, bool aWide)
{
    size_t length = std::strlen(aName);
    size_t head = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    // The name starts at byte 28 and ends in a zero: "usb" takes 28 + 4 * 2 = 36 bytes wide and 28
    // + 4 = 32 narrow. An empty narrow name gives 29 and is raised to 32 below, so the header
    // pointer covers a whole struct.
    size_t size = head + (length + 1) * (aWide ? sizeof(WCHAR) : 1);
    size = std::max(size, sizeof(DEV_BROADCAST_DEVICEINTERFACE_W));
    std::vector<BYTE> record(size, 0);
    auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
    header->dbcc_size = static_cast<DWORD>(size);
    header->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header->dbcc_classguid = aClass;
    for (size_t i = 0; i < length; ++i) {
        if (aWide) {
            // Through unsigned char, so a byte such as 0xE9 becomes 0x00E9 and not 0xFFE9.
            WCHAR c = static_cast<unsigned char>(aName[i]);
            std::memcpy(record.data() + head + i * sizeof(WCHAR), &c, sizeof(c));
        } else {
            record[head + i] = static_cast<BYTE>(aName[i]);
        }
    }
    return record;
}

// Runs as the binary is loaded, so no caller has to register the module first.
__attribute__((constructor)) void RegisterAtLoad()
{
    KwSoundRegisterUser32Module();
}

} // namespace

extern "C" {

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE aRecipient, LPVOID aFilter, DWORD aFlags)
{
    return Register(aRecipient, aFilter, aFlags, false);
}

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE aRecipient, LPVOID aFilter, DWORD aFlags)
{
    return Register(aRecipient, aFilter, aFlags, true);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY aHandle)
{
    std::lock_guard<std::mutex> guard(NotifyLock());
    // erase gives the number removed, so a second call with the same handle fails here.
    if (Registrations().erase(reinterpret_cast<UINT_PTR>(aHandle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"

int KwSoundAnnounceDeviceInterface(const GUID& aClass, UINT aEvent, const char* aName)
{
    // Copied under the lock and sent after it is released: SendMessageA waits for the window
    // procedure, which may itself register or unregister and would block on NotifyLock.
    std::vector<CKwRegistration> targets;
    {
        std::lock_guard<std::mutex> guard(NotifyLock());
        for (const auto& [id, entry] : Registrations()) {
            if (entry.m_allClasses || IsEqualGUID(entry.m_class, aClass)) {
                targets.push_back(entry);
            }
        }
    }
    int reached = 0;
    // One message for each matching registration, in its own form: a window registered twice for
    // the class gets two and counts twice.
    for (const CKwRegistration& entry : targets) {
        std::vector<BYTE> record = Record(aClass, aName == nullptr ? "" : aName, entry.m_wide);
        // Sent: the record lives on this stack until the window has read it.
        SendMessageA(entry.m_window, WM_DEVICECHANGE, aEvent, reinterpret_cast<LPARAM>(record.data()));
        ++reached;
    }
    return reached;
}

int KwSoundAnnounceDevNodesChanged()
{
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(NotifyLock());
        for (const auto& [id, entry] : Registrations()) {
            // A window with several registrations gets this message once, as it carries no class.
            if (std::find(windows.begin(), windows.end(), entry.m_window) == windows.end()) {
                windows.push_back(entry.m_window);
            }
        }
    }
    for (HWND window : windows) {
        SendMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    }
    return static_cast<int>(windows.size());
}

void KwSoundRegisterUser32Module()
{
    KwPlatformRegisterFakeModule(
        "user32", {{"RegisterDeviceNotificationA", reinterpret_cast<FARPROC>(&RegisterDeviceNotificationA)},
                   {"RegisterDeviceNotificationW", reinterpret_cast<FARPROC>(&RegisterDeviceNotificationW)},
                   {"UnregisterDeviceNotification", reinterpret_cast<FARPROC>(&UnregisterDeviceNotification)}});
}
