// Watching a folder of V4L2 nodes.
#include "CKwV4l2Watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "KwCameraRegistry.h"

CKwV4l2Watcher::CKwV4l2Watcher(const KwV4l2Calls& aCalls, std::string aFolder)
    : m_calls(aCalls), m_folder(std::move(aFolder))
{}

CKwV4l2Watcher::~CKwV4l2Watcher()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(m_stop, &one, sizeof(one));
        m_thread.join();
    }
    if (m_inotify >= 0) {
        ::close(m_inotify);
    }
    if (m_stop >= 0) {
        ::close(m_stop);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [path, camera] : m_plugged) {
        KwCameraUnplug(camera, false);
    }
}

bool CKwV4l2Watcher::Start()
{
    Rescan(false);
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_inotify < 0 || m_stop < 0 ||
        ::inotify_add_watch(m_inotify, m_folder.c_str(),
                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) < 0) {
        return false;
    }
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void CKwV4l2Watcher::Rescan(bool aAnnounce)
{
    const std::vector<std::string> nodes = m_calls.m_list(m_folder);
    std::vector<std::shared_ptr<CKwV4l2Camera>> gone;
    std::vector<std::shared_ptr<CKwV4l2Camera>> came;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_plugged.begin(); it != m_plugged.end();) {
            if (std::find(nodes.begin(), nodes.end(), it->first) == nodes.end() || it->second->IsGone()) {
                gone.push_back(it->second);
                it = m_plugged.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::string& node : nodes) {
            if (m_plugged.count(node) != 0) {
                continue;
            }
            // A node that is no capture device (or not ready yet) is tried again at the next change.
            if (auto camera = CKwV4l2Camera::Open(m_calls, node)) {
                m_plugged[node] = camera;
                came.push_back(camera);
            }
        }
    }
    // Announced outside the lock: a window may enumerate again while it handles the message.
    for (const auto& camera : gone) {
        KwCameraUnplug(camera, aAnnounce);
    }
    for (const auto& camera : came) {
        KwCameraPlug(camera, aAnnounce);
    }
}

size_t CKwV4l2Watcher::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_plugged.size();
}

void CKwV4l2Watcher::Loop()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        bool video = false;
        for (;;) {
            const ssize_t length = ::read(m_inotify, buffer, sizeof(buffer));
            if (length <= 0) {
                break;
            }
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).rfind("video", 0) == 0) {
                    video = true;
                }
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        if (video) {
            Rescan(true);
        }
    }
}
