// The device list and its announcements.
#include "KwCameraRegistry.h"

#include <algorithm>
#include <mutex>

#include "KwSoundDeviceNotify.h"

namespace {

// Keeps the process's video and audio capture devices in two vectors behind one mutex, and tells
// windows when a video device comes or goes. The enumerating calls return copies of the vectors,
// so a caller walks its copy without the lock, and the shared pointers in it keep an unplugged
// device alive. Marking a device gone and announcing it happen after the lock is released. Audio
// devices change without any announcement.
struct KwCameraList
{
    std::mutex m_lock;
    std::vector<std::shared_ptr<CKwCameraDevice>> m_devices;
    std::vector<std::shared_ptr<CKwCameraAudio>> m_audio;
};

KwCameraList& List()
{
    static KwCameraList* list = new KwCameraList; // outlives the devices' users at exit
    return *list;
}

} // namespace

std::vector<std::shared_ptr<CKwCameraDevice>> KwCameraDevices()
{
    std::lock_guard<std::mutex> guard(List().m_lock);
    return List().m_devices;
}

void KwCameraPlug(std::shared_ptr<CKwCameraDevice> aDevice, bool aAnnounce)
{
    // The name is read before the move below leaves aDevice empty; the announcement still needs
    // it.
    std::string name = aDevice->Identity().m_displayName;
    {
        std::lock_guard<std::mutex> guard(List().m_lock);
        List().m_devices.push_back(std::move(aDevice));
    }
    // Announced outside the lock: a window may enumerate again while it handles the message.
    if (aAnnounce) {
        KwSoundAnnounceDeviceInterface(KSCATEGORY_VIDEO, DBT_DEVICEARRIVAL, name.c_str());
    }
}

bool KwCameraUnplug(const std::shared_ptr<CKwCameraDevice>& aDevice, bool aAnnounce)
{
    {
        std::lock_guard<std::mutex> guard(List().m_lock);
        auto& devices = List().m_devices;
        // Only the first match is erased, so a device plugged twice stays listed once.
        auto it = std::find(devices.begin(), devices.end(), aDevice);
        if (it == devices.end()) {
            return false;
        }
        devices.erase(it);
    }
    aDevice->MarkGone();
    if (aAnnounce) {
        KwSoundAnnounceDeviceInterface(KSCATEGORY_VIDEO, DBT_DEVICEREMOVECOMPLETE,
                                       aDevice->Identity().m_displayName.c_str());
    }
    return true;
}

void KwCameraUnplugAll()
{
    std::lock_guard<std::mutex> guard(List().m_lock);
    // Unlike KwCameraUnplug, this drops the devices without calling MarkGone on them.
    List().m_devices.clear();
    List().m_audio.clear();
}

std::vector<std::shared_ptr<CKwCameraAudio>> KwCameraAudioDevices()
{
    std::lock_guard<std::mutex> guard(List().m_lock);
    return List().m_audio;
}

void KwCameraPlugAudio(std::shared_ptr<CKwCameraAudio> aDevice)
{
    std::lock_guard<std::mutex> guard(List().m_lock);
    List().m_audio.push_back(std::move(aDevice));
}

bool KwCameraUnplugAudio(const std::shared_ptr<CKwCameraAudio>& aDevice)
{
    std::lock_guard<std::mutex> guard(List().m_lock);
    auto& list = List().m_audio;
    auto it = std::find(list.begin(), list.end(), aDevice);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}
