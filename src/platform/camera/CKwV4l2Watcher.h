#pragma once
// The V4L2 nodes of a folder ("/dev" for the real devices) in the camera registry: the nodes found at Start are
// plugged quietly, later arrivals and removals (seen through inotify) are plugged and unplugged with their
// announcement (KwCameraRegistry.h). The nodes are opened through a system-call table, so a software bus can stand
// behind a folder of plain files.
// Start and the destructor come from the owning thread; the watch runs on a thread of its own.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CKwV4l2Camera.h"
#include "KwV4l2Calls.h"

class KW_CAMERA_EXPORT CKwV4l2Watcher
{
public:
    CKwV4l2Watcher(const KwV4l2Calls& aCalls, std::string aFolder);
    ~CKwV4l2Watcher();
    CKwV4l2Watcher(const CKwV4l2Watcher&) = delete;
    CKwV4l2Watcher& operator=(const CKwV4l2Watcher&) = delete;

    // False when the folder cannot be watched (the nodes found are plugged all the same).
    bool Start();
    // Plugs the nodes that came, unplugs those that went; aAnnounce as KwCameraPlug takes it.
    void Rescan(bool aAnnounce);
    // Nodes plugged now.
    size_t Count() const;

private:
    void Loop();

    KwV4l2Calls m_calls;
    std::string m_folder;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<CKwV4l2Camera>> m_plugged;
    int m_inotify = -1;
    int m_stop = -1;
    std::thread m_thread;
};
