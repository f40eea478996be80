// The engine's camera side: capture channels and their nodes, binding and switching cameras, starting them with a
// format that fits the parameters, the capture properties, the device queries and dialogs, and the frame rate that
// follows the processor's load.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "CaptureNode.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureSystemDS.h"
#include "VideoCaptureChannel.h"
#include "VideoEngine.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {
constexpr int kEnginePeriodUnits = 10000000; // 100 ns units a second
// These two limits bound the rate a client asks for in SetCaptureParameter. CpuUsageFpsControl is
// not held by them: its steps go down to 2 frames a second.
constexpr int kEngineMinFps = 3;
constexpr int kEngineMaxFps = 25;
constexpr int kEngineCodecH263 = 1;

const char* CaptureTrueFalse(bool aOn)
{
    return aOn ? "TRUE" : "FALSE";
}

const char* CaptureCodecName(int aCodec)
{
    return aCodec == 0 ? "h.264" : aCodec == 1 ? "h.263" : "unknown codec";
}

// Gives a pointer as 32 bits for the %08x log fields. On a 64-bit build the upper half is cut off,
// so the result serves for comparing log lines and must not be turned back into a pointer.
unsigned CaptureTag(const void* aPointer)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aPointer));
}

// Deletes the driver and logs an exception instead of passing it on. The pointer is taken by
// reference and becomes null even when the delete threw, so the caller cannot reach the object a
// second time. A null driver is accepted, since deleting null does nothing. The log format
// receives the channel first and the device second, and may leave the device out.
void DeleteDriverGuarded(VDCaptureDriverDS*& aDriver, const char* aCrashLog, int aChannel, int aDevice)
{
    try {
        delete aDriver;
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelError, aCrashLog, aChannel, aDevice);
    }
    aDriver = nullptr;
}

// The doubled percent sign in the format prints a literal one, so a refeFrame of 5 appears as %5.
// The argument list must keep the order of the format, with the two flags passed as text.
void LogCaptureParameters(const char* aHead, const VIDEO_PARAMETER_SETTING& p)
{
    ZR_LOG_WRITE_A(
        ZrLogLevelInfo,
        "%s: \nVIDEO_PARAMETER_SETTING = {\n\t\twidth =%d\n\t\theight=%d\n\t\tfps=%d\n\t\tkeyFrameInterval=%d\n"
        "\t\trefeFrame=%%%d\n\t\tbQuantMethodFlag=%s\n\t\tqp=%d\n\t\tbitrate=%d\n\t\tiFramePeriod=%d\n\t\t"
        "IsVBR=%s }",
        aHead, p.width, p.height, p.fps, p.keyFrameInterval, p.refeFrame, CaptureTrueFalse(p.bQuantMethodFlag != 0),
        p.qp, p.bitrate, p.iFramePeriod, CaptureTrueFalse(p.IsVBR != 0));
}
} // namespace

// Returns null instead of throwing when memory runs out, which CreateCaptureChannel relies on. The
// channel gets a function that asks for the mode, not its present value, so a later change through
// SetEngineApplyMode is seen by the next call. That function holds this, so the engine must
// outlive the channel.
VideoCaptureChannel* VideoEngine::NewCaptureChannel()
{
    return new (std::nothrow) VideoCaptureChannel(m_pSink, [this] { return IsPeerToPeer(); });
}

// Searches by the id of the channel inside the node. A node whose channel pointer has been taken
// away, as DestroyCaptureNode does, is passed over. The node comes back unlocked; callers take its
// m_lock themselves where they change the driver.
CaptureNode* VideoEngine::FindCaptureNode(int aChannel) const
{
    for (CaptureNode* node : m_captureNodes) {
        VideoCaptureChannel* channel = node->m_pChannel.load();
        if (channel != nullptr && channel->GetChannelId() == aChannel)
            return node;
    }
    return nullptr;
}

int VideoEngine::CreateCaptureChannel(int* aChannel, uint32_t aSsrc)
{
    // Set before anything can fail, so that a caller who ignores the code still does not hold a
    // usable channel number.
    if (aChannel != nullptr)
        *aChannel = -1;
    if (m_bInitialed.load() == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::CreateCaptureChannel: Not initialed.");
        return VE_NOT_INITIALISED;
    }
    // Takes the lowest free id, so numbers of deleted channels are used again: with channels 0 and
    // 2 present the new one becomes 1. When the loop reaches kVideoCaptureChannelCount, none is
    // free.
    int id = 0;
    while (id < kVideoCaptureChannelCount && FindCaptureNode(id) != nullptr)
        ++id;
    if (id == kVideoCaptureChannelCount) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::CreateCaptureChannel::CaptureChannel, capture channel is full, so "
                                       "does  not create new channel");
        return VE_INVALID_CHANNEL;
    }
    // Both allocations report failure by null, and the channel is attempted only when the node
    // exists. Failures up to the list insertion then meet in the one clean-up below.
    auto* node = new (std::nothrow) CaptureNode();
    VideoCaptureChannel* channel = node != nullptr ? NewCaptureChannel() : nullptr;
    bool added = false;
    if (channel != nullptr && channel->Init(id, aSsrc, node)) {
        node->m_pChannel.store(channel);
        try {
            // The timer thread walks this list in CpuUsageFpsControl, and push_back may move its
            // storage, so the insertion needs the lock. The node already holds its channel here
            // and is complete when the walk first sees it.
            std::lock_guard<std::mutex> guard(m_nodeListLock);
            m_captureNodes.push_back(node);
            added = true;
        } catch (const std::bad_alloc&) {
        }
    }
    // Reached with either pointer null, after a failed Init or after a failed insertion; deleting
    // null is harmless. In the last case the node never entered the list, so nothing else refers
    // to it. The channel goes first because Init gave it a pointer to the node.
    if (!added) {
        delete channel;
        delete node;
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::CreateCaptureChannel: Insufficient memory to create capture "
                                        "channel");
        return VE_NO_MEMORY;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::CreateCaptureChannel: CaptureChannel = 0x%08x, Channel ID:%d ",
                   CaptureTag(channel), id);
    if (aChannel != nullptr)
        *aChannel = id;
    return VE_OK;
}

// Tears a node down in the order of the data flow: the driver that delivers frames, the channel
// that receives them, then the filters. It does not remove the node from m_captureNodes. The
// caller has to do that under m_nodeListLock, or the timer thread's walk would meet a deleted
// node.
void VideoEngine::DestroyCaptureNode(CaptureNode* aNode)
{
    {
        std::lock_guard<std::recursive_mutex> guard(aNode->m_lock);
        // From here FindCaptureNode no longer finds the node. The id is read from the channel now
        // because the log lines below still need it after the channel is deleted.
        VideoCaptureChannel* channel = aNode->m_pChannel.exchange(nullptr);
        const int id = channel != nullptr ? channel->GetChannelId() : -1;
        // The driver was given the channel as its callback in StartCapture. It has to stop and go
        // before the channel is deleted, or a late frame would be delivered to a dead object.
        if (aNode->m_pCapDriver != nullptr) {
            if (aNode->m_pCapDriver->IsGraphActive())
                aNode->m_pCapDriver->CaptureStop();
            DeleteDriverGuarded(aNode->m_pCapDriver, "VideoEngine::Destroy(nChannel:%d): delete cap driver crash.", id,
                                0);
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: shutdown capture device(channel:%d).", id);
        }
        if (channel != nullptr) {
            channel->StopChannel(1);
            delete channel;
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: delete capture channel(channel:%d).", id);
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::Destroy: cleanup filters.(channel:%d)", id);
        aNode->DeleteFilters();
    }
    // The inner block ended so that the guard released m_lock first: the mutex is a member of the
    // node and must not be destroyed while held.
    delete aNode;
}

// Channel -1 clears the sinks of all nodes, whatever aSink holds. For a single channel the pointer
// is swapped atomically without the node's lock, and a null aSink detaches the sink. The earlier
// sink is not deleted here; it stays the client's.
int VideoEngine::SetCaptureDataSink(int aChannel, ZrCaptureDataSink* aSink)
{
    if (aChannel == -1) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoEngine::SetCaptureDataSink(Id = %d): pSink = 0x%08x, set all cap channel's sink NULL",
                       aChannel, CaptureTag(aSink));
        for (CaptureNode* node : m_captureNodes)
            node->m_pCaptureDataSink.store(nullptr);
        return VE_OK;
    }
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::SetCaptureDataSink(Id = %d): error, does not find the channel",
                       aChannel);
        return VE_INVALID_CHANNEL;
    }
    node->m_pCaptureDataSink.exchange(aSink);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetCaptureDataSink(Id = %d): pSink = 0x%08x", aChannel,
                   CaptureTag(aSink));
    return VE_OK;
}

// Stops the graph before the channel so that no new frames arrive while the channel shuts down.
// The driver object and the device binding stay in the node, which lets StartPreview run the same
// camera again. The lock is recursive, so a caller already holding it may call this.
void VideoEngine::StopNodeChannel(CaptureNode* aNode)
{
    std::lock_guard<std::recursive_mutex> guard(aNode->m_lock);
    if (aNode->m_pCapDriver != nullptr && aNode->m_pCapDriver->IsGraphActive())
        aNode->m_pCapDriver->CaptureStop();
    if (VideoCaptureChannel* channel = aNode->m_pChannel.load())
        channel->StopChannel(1);
}

// Makes a short-lived driver for the dialog calls when no node has the device open. The caller
// owns the result and deletes it. The code is written on all paths: VE_NO_MEMORY when no driver
// object could be made, VE_NO_DEVICE when its Init failed, in which case the object is already
// deleted.
VDCaptureDriverDS* VideoEngine::MakeDriver(int aDevice, int aChannel, int* aCode)
{
    VDCaptureDriverDS* driver = m_pCapSystem != nullptr ? m_pCapSystem->CreateDriver(aDevice) : nullptr;
    if (driver == nullptr) {
        *aCode = VE_NO_MEMORY;
        return nullptr;
    }
    if (!driver->Init(nullptr, aChannel)) {
        delete driver;
        *aCode = VE_NO_DEVICE;
        return nullptr;
    }
    *aCode = VE_OK;
    return driver;
}

// Binds a camera to the channel without starting it. Asking for the camera already bound changes
// nothing; otherwise the old driver is stopped and deleted and a new one made. A failure leaves
// the channel with no camera at all: an index of 5 with two cameras present also ends the one that
// was running. SwitchCamera is the call that restarts capture afterwards.
int VideoEngine::SetCaptureDevice(int aChannel, int aDevice)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d) enter", aChannel,
                   aDevice);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): channel does not exit.", aChannel,
                       aDevice);
        return VE_NO_DEVICE;
    }
    std::unique_lock<std::recursive_mutex> guard(node->m_lock);
    // The driver is taken out of the node at once and put back only on success. The failure paths
    // can then share the clean-up at the end, which works on the local pointer.
    VDCaptureDriverDS* driver = node->m_pCapDriver;
    node->m_pCapDriver = nullptr;
    int code = VE_OK;
    if (m_bInitialed.load() == 0) {
        code = VE_NOT_INITIALISED;
    } else if (m_pCapSystem == nullptr || aDevice < 0 || aDevice >= m_pCapSystem->GetDeviceCount()) {
        code = VE_NO_CAPTURE_SYSTEM;
    } else {
        const char* name = m_pCapSystem->GetDeviceName(aDevice)->c_str();
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): %s", aChannel,
                       aDevice, name);
        // The index alone does not identify a camera, since positions can shift when one is
        // plugged in or removed. Only the same index with the same name counts as unchanged, and
        // then the running graph is left undisturbed.
        if (driver != nullptr && aDevice == node->m_nDeviceIndex && node->m_deviceName == name) {
            node->m_pCapDriver = driver;
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): Device not changed , device "
                           "name:%s.",
                           aChannel, aDevice, name);
            return VE_OK;
        }
        if (driver != nullptr && driver->IsGraphActive())
            driver->CaptureStop();
        // This also sets the local pointer to null, so if CreateDriver fails next, the clean-up at
        // the end has nothing left to stop or delete.
        DeleteDriverGuarded(driver, "VideoEngine::SetCaptureDevice(nChannel:%d): delete previous cap driver crash .",
                            aChannel, aDevice);
        driver = m_pCapSystem->CreateDriver(aDevice);
        if (driver == nullptr) {
            code = VE_NO_MEMORY;
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): %s, Failed to create device "
                           "obj.",
                           aChannel, aDevice, name);
        } else if (!driver->Init(nullptr, aChannel)) {
            code = VE_NO_DEVICE;
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): Device Init failed, device "
                           "name:%s.",
                           aChannel, aDevice, name);
        } else {
            node->m_nDeviceIndex = aDevice;
            node->m_deviceName = name;
            node->m_pCapDriver = driver;
            // The format agreed with the previous camera may not exist on this one. The flag makes
            // the next StartCapture look for the closest resolution again.
            node->m_bCapFormatChannged.store(1);
            // The hook keeps a pointer to the engine, so the driver must be gone before the engine
            // is. DestroyCaptureNode deletes it together with the node.
            driver->SetTearDownHook([this] { EnableFpsMonitor(false); });
            return VE_OK;
        }
    }
    // All failures arrive here. The pointer is the old driver when the engine was not initialised
    // or the index was out of range, null when creation failed, or the new driver whose Init
    // failed.
    if (driver != nullptr && driver->IsGraphActive())
        driver->CaptureStop();
    DeleteDriverGuarded(driver, "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): delete cap driver crash.",
                        aChannel, aDevice);
    // The binding is cleared along with the driver, so a later call with the same index does not
    // mistake the channel for one that still has its camera.
    node->m_nDeviceIndex = -1;
    node->m_deviceName.clear();
    if (VideoCaptureChannel* channel = node->m_pChannel.load())
        channel->StopChannel(1);
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::SetCaptureDevice(nChannel:%d, nDeviceIndex=%d): operation failed.",
                   aChannel, aDevice);
    return code;
}

// Moves a channel to another camera and brings it back to the state it was in: stopped, preview or
// active. The old graph is stopped first, then other channels using the target camera, and only
// then is the new driver bound. An index out of range detaches the present camera and returns
// VE_BAD_PROPERTY.
int VideoEngine::SwitchCamera(int aChannel, int aDevice)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SwitchCamera(nChannel:%d, nVideoDrvIndex = %d) enter", aChannel,
                   aDevice);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoEngine::SwitchCamera(nChannel:%d, nDeviceIndex=%d): channel does not exit.", aChannel,
                       aDevice);
        return VE_NO_DEVICE;
    }
    VideoCaptureChannel* channel = node->m_pChannel.load();
    // The same index has three outcomes. Without a driver the device is simply bound; with the
    // same name nothing is done; with a different name another camera now sits at this position,
    // and the full switch below follows.
    if (aDevice == node->m_nDeviceIndex) {
        if (node->m_pCapDriver == nullptr || m_pCapSystem == nullptr)
            return SetCaptureDevice(aChannel, aDevice);
        const ZrStringA* name = m_pCapSystem->GetDeviceName(aDevice);
        if (name != nullptr && node->m_deviceName == name->c_str()) {
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::SwitchCamera(nChannel:%d, nVideoDrvIndex = %d): dst driver is the original "
                           "driver,so need not change",
                           aChannel, aDevice);
            return VE_OK;
        }
    }
    if (m_pCapSystem == nullptr || aDevice < 0 || aDevice >= m_pCapSystem->GetDeviceCount()) {
        if (channel != nullptr)
            StopNodeChannel(node);
        node->m_nDeviceIndex = -1;
        node->m_deviceName.clear();
    } else {
        node->m_bCapFormatChannged.store(1);
        // Both states are read before StopNodeChannel ends them, because they decide further down
        // how capture is resumed.
        const bool wasActive = channel != nullptr && channel->IsActive() != 0;
        const bool graphWasActive = node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive();
        if (wasActive || graphWasActive)
            StopNodeChannel(node);
        node->ReinitFilters();
        // One camera feeds one channel.
        for (CaptureNode* other : m_captureNodes)
            if (other != node && other->m_nDeviceIndex == aDevice && other->m_pCapDriver != nullptr &&
                other->m_pCapDriver->IsGraphActive())
                StopNodeChannel(other);
        // SetCaptureDevice does not start anything. A channel that was active is resumed through
        // Start, one where just the graph ran through StartPreview, and an idle one stays idle.
        // The result of the restart becomes the result of the switch.
        if (SetCaptureDevice(aChannel, aDevice) == VE_OK) {
            if (wasActive)
                return Start(aChannel);
            if (graphWasActive)
                return StartPreview(aChannel);
            return VE_OK;
        }
    }
    // Reached for an index out of range and for a failed SetCaptureDevice. In the second case the
    // driver is already deleted and null, so the delete does nothing.
    std::lock_guard<std::recursive_mutex> guard(node->m_lock);
    DeleteDriverGuarded(node->m_pCapDriver,
                        "VideoEngine::SwitchCamera(nChannel:%d, nDeviceIndex=%d): delete cap driver crash.", aChannel,
                        aDevice);
    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                   "VideoEngine::SwitchCamera(nChannel:%d, nDeviceIndex=%d): channel does not implemented.", aChannel,
                   aDevice);
    return VE_BAD_PROPERTY;
}

// Brings the nodes in line with the new camera list and tells the sink: 2 for a camera plugged in,
// 1 for a removal that left the channel's own camera in place, 0 when the channel lost its camera.
// Without a capture system there is nothing to compare, and one report for channel 0 is sent.
void VideoEngine::OnVideoSrcChanged(bool aPlugIn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::OnVideoSrcChanged: IsPlugIn: %s", CaptureTrueFalse(aPlugIn));
    if (m_pCapSystem == nullptr) {
        if (m_pSink != nullptr)
            m_pSink->OnVideoSrcChanged(0, aPlugIn ? 2 : 1);
        return;
    }
    // The list is read anew before any lookup, as the stored indexes belong to the old one. If A
    // was at 0 and B at 1 and A is removed, B may now be at 0, and its node has to follow.
    m_pCapSystem->Enumerate(0);
    const int count = m_pCapSystem->GetDeviceCount();
    // Finds a camera by name and gives -1 when it is gone. Where two cameras share a name, the
    // first in the list is taken.
    auto lookUp = [&](const std::string& aName) {
        for (int i = 0; i < count; ++i)
            if (aName == m_pCapSystem->GetDeviceName(i)->c_str())
                return i;
        return -1;
    };
    // A new camera can shift the others, so bound nodes get a fresh index here. Their drivers and
    // graphs are not touched.
    if (aPlugIn) {
        for (CaptureNode* node : m_captureNodes)
            if (!node->m_deviceName.empty())
                node->m_nDeviceIndex = lookUp(node->m_deviceName);
        if (m_pSink != nullptr)
            m_pSink->OnVideoSrcChanged(0, 2);
        return;
    }
    for (CaptureNode* node : m_captureNodes) {
        VideoCaptureChannel* channel = node->m_pChannel.load();
        const int id = channel != nullptr ? channel->GetChannelId() : -1;
        // A node without a device name gets -1 as well and takes the same path as one whose camera
        // was removed: its channel is stopped and the sink receives 0.
        const int index = node->m_deviceName.empty() ? -1 : lookUp(node->m_deviceName);
        if (index >= 0) {
            node->m_nDeviceIndex = index;
            if (m_pSink != nullptr)
                m_pSink->OnVideoSrcChanged(id, 1);
            continue;
        }
        {
            // The lock covers driver, index, name and channel together, so the timer thread's load
            // check sees the node either with its driver or without it, never with one half
            // deleted.
            std::lock_guard<std::recursive_mutex> guard(node->m_lock);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::OnVideoSrcChanged(ID:%d): current camera was been plug out(%s) .", id,
                           node->m_deviceName.c_str());
            if (node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive())
                node->m_pCapDriver->CaptureStop();
            DeleteDriverGuarded(node->m_pCapDriver, "VideoEngine::OnVideoSrcChanged(ID:%d): delete cap driver crash.",
                                id, 0);
            node->m_nDeviceIndex = -1;
            node->m_deviceName.clear();
            if (channel != nullptr)
                channel->StopChannel(1);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::OnVideoSrcChanged(ID:%d): current camera was been plug out, and delete driver "
                           "and stop channel end.",
                           id);
        }
        // The sink is told after the node's lock is released and the driver is gone, so its
        // handler meets the finished state and does not run under that lock.
        if (m_pSink != nullptr)
            m_pSink->OnVideoSrcChanged(id, 0);
    }
}

// Starts the camera for a channel that has a driver. A running graph is left alone and answered
// with VE_ALREADY_CAPTURING unless a format change is pending, in which case it is stopped first
// and started again with the new format.
int VideoEngine::StartPreview(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::StartPreview(ID:%d)", aChannel);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr || node->m_pCapDriver == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::StartPreview(ID:%d): invalid channel.", aChannel);
        return VE_INVALID_CHANNEL;
    }
    // StartCapture sets the video format on the driver, so a graph still running with the old one
    // is stopped before it. After the stop the check below finds the graph inactive and goes on.
    if (node->m_bCapFormatChannged.load() != 0 && node->m_pCapDriver->IsGraphActive()) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::StartPreview(channelID:%d): need first stop capDriver.", aChannel);
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        node->m_pCapDriver->CaptureStop();
    }
    if (node->m_pCapDriver->IsGraphActive()) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::StartPreview %d: camera is active.", aChannel);
        return VE_ALREADY_CAPTURING;
    }
    const int code = StartCapture(aChannel);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::StartPreview(channelID:%d): call startCapture function's return:%d.",
                   aChannel, code);
    return code;
}

// Starts the graph in at most two passes. The first reuses the agreed format when nothing changed;
// if the graph then does not run, the change flag is set and the second pass negotiates the format
// from the start. A pass that has already negotiated does not retry, and returns
// VE_DRIVER_NOT_RUNNING.
int VideoEngine::StartCapture(int aChannel)
{
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::StartCapture(channelID:%d): did not find channel.", aChannel);
        return VE_INVALID_CHANNEL;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The guard lives for one pass. Channel and driver are read again in the next one, as
        // another thread may have taken the node in between.
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        VideoCaptureChannel* channel = node->m_pChannel.load();
        VDCaptureDriverDS* driver = node->m_pCapDriver;
        if (channel == nullptr || driver == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VideoEngine::StartCapture(channelID:%d): capture node error, pNode:0x%.8x, "
                           "pChannel:0x%.8x, pCapDriver:0x%.8x.",
                           aChannel, CaptureTag(node), CaptureTag(channel), CaptureTag(driver));
            return VE_NODE_INCOMPLETE;
        }
        try {
            bool changed = node->m_bCapFormatChannged.load() != 0;
            // A driver that has to be initialised here holds no format yet, so it is treated as
            // changed whatever the node's flag says.
            if (!driver->IsInited()) {
                if (!driver->Init(nullptr, aChannel)) {
                    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                                   "VideoEngine::StartCapture(channelID:%d): init cap driver "
                                   "failed.",
                                   aChannel);
                    return VE_NOT_INITIALISED;
                }
                changed = true;
            }
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "CVideoEngine::StartCapture,  bCapFormatChannged=%d.", changed ? 1 : 0);
            if (changed) {
                int width = node->m_parameters.width;
                int height = node->m_parameters.height;
                VDFormatBuffer format;
                // Width and height go in as the wanted size and are passed by address, so the
                // driver can answer with its own. The format itself comes back in a buffer that
                // this function must free.
                if (!driver->MakeClosestResolution(&width, &height, &format) || format.header == nullptr) {
                    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                                   "VideoEngine::StartCapture(channelID:%d): make closest resolution failed.",
                                   aChannel);
                    return VE_NO_DEVICE;
                }
                // The format is copied so that the pool buffer can be freed at once. The early
                // returns below then need no clean-up of their own, and the header pointer stays
                // valid for both the driver and the channel.
                std::vector<uint8_t> header(reinterpret_cast<const uint8_t*>(format.header),
                                            reinterpret_cast<const uint8_t*>(format.header) + format.length);
                Zr_MempoolFree(nullptr, format.header);
                const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(header.data());
                if (!driver->SetVideoFormat(bitmap, sizeof(BITMAPINFOHEADER)))
                    return VE_FORMAT_REFUSED;
                int pixmapFormat = 0;
                // The channel has to learn the format the driver accepted before the callback is
                // set, since it will receive frames in exactly that format.
                const bool prepared = channel->TakeCaptureFormat(bitmap, &pixmapFormat);
                ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::StartCapture(%d): pixmap format:%d.", aChannel,
                               pixmapFormat);
                node->m_bCapFormatChannged.store(0);
                if (!prepared)
                    return VE_NO_MEMORY;
            }
            // Takes a fresh processor sample without acting on it. It must stay false here: with
            // true the function would take m_nodeListLock while this node's lock is held, the
            // reverse of the timer thread's order, and the two could deadlock.
            CpuUsageFpsControl(false);
            driver->LockUpdate();
            driver->SetCallback(channel);
            driver->SetDisplayMode(0);
            // The period is in 100 ns units: 15 frames a second give 10000000 / 15 = 666666. The
            // lower bound of 1 keeps a rate of 0 from dividing by zero.
            driver->SetFramePeriod(kEnginePeriodUnits / std::max(1, node->m_nRequestFps.load()));
            driver->SetCaptureRunOption(1);
            driver->UnlockUpdate();
            EnableFpsMonitor(true);
            // Success is judged by whether the graph really runs, not by the calls above, whose
            // results are not looked at.
            if (driver->IsGraphActive())
                return VE_OK;
            if (changed)
                return VE_DRIVER_NOT_RUNNING;
            // The old format did not bring the graph up. Setting the flag makes the next pass
            // choose and set the format again.
            node->m_bCapFormatChannged.store(1);
        } catch (...) {
            return VE_EXCEPTION;
        }
    }
    return VE_DRIVER_NOT_RUNNING;
}

// Fits the request to the camera, stores the result in the node and passes it to the channel. A
// new size is just flagged here and reaches the camera with the next StartPreview or StartCapture,
// while a new frame rate goes to a running graph at once. The caller's structure is copied and not
// altered.
int VideoEngine::SetCaptureParameter(int aChannel, uint32_t aSsrc, VIDEO_PARAMETER_SETTING* aParameters)
{
    if (m_bInitialed.load() == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::SetCaptureParameter: not initialed");
        return VE_NOT_INITIALISED;
    }
    CaptureNode* node = FindCaptureNode(aChannel);
    VideoCaptureChannel* channel = node != nullptr ? node->m_pChannel.load() : nullptr;
    if (channel == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::SetCaptureParameter: no capture channel:%d", aChannel);
        return VE_INVALID_CHANNEL;
    }
    if (aParameters == nullptr)
        return VE_BAD_ARGUMENT;
    VIDEO_PARAMETER_SETTING p = *aParameters;
    char head[96];
    std::snprintf(head, sizeof(head), "VideoEngine::SetCaptureParameter(%s, channel ID:%d)", CaptureCodecName(p.codec),
                  aChannel);
    LogCaptureParameters(head, p);
    // The camera's resolution that fits: the same size, else the largest not above the area, else the smallest
    // not below it.
    int width = p.width;
    int height = p.height;
    // The count is 0 when no camera is bound. No size is then compared, and the requested one is
    // kept as it is.
    const int count = GetNumberOfDeviceSupportedCaps(aChannel);
    std::vector<std::pair<int, int>> sizes;
    bool exact = false;
    for (int i = 0; i < count; ++i) {
        int w = 0;
        int h = 0;
        if (GetDeviceSupportedCaps(aChannel, i, &w, &h) != VE_OK) {
            // Stops the search in the same way as a match: when the driver cannot tell a size, the
            // request is kept instead of being fitted to half a list.
            exact = true;
            break;
        }
        if (w == p.width && h == p.height) {
            exact = true;
            break;
        }
        sizes.emplace_back(w, h);
    }
    if (!exact && !sizes.empty()) {
        // For a request of 640x480 (307200) and sizes 320x240, 352x288 and 800x600, the backward
        // walk skips 480000 and takes 352x288 (101376). A request of 100x100 lies below all three,
        // so the forward walk takes 320x240. Both walks go by list position, so the result is the
        // nearest area when the driver lists sizes in growing order. The areas are 64-bit so that
        // large sizes do not overflow.
        const int64_t area = int64_t(p.width) * p.height;
        int taken = -1;
        for (int i = int(sizes.size()) - 1; i >= 0 && taken < 0; --i)
            if (int64_t(sizes[i].first) * sizes[i].second <= area)
                taken = i;
        for (int i = 0; i < int(sizes.size()) && taken < 0; ++i)
            if (int64_t(sizes[i].first) * sizes[i].second >= area)
                taken = i;
        if (taken >= 0) {
            width = sizes[taken].first;
            height = sizes[taken].second;
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::SetCaptureParameter(channel ID:%d): the input capture size is not supported, "
                           "so reset as :width:%d, height:%d",
                           aChannel, width, height);
        }
    }
    // The flag is only ever set here. Clearing it is left to StartCapture, once the driver has
    // accepted a format, so a pending change is not lost by a second call with the same size.
    if (node->m_bCapFormatChannged.load() == 0 &&
        (width != node->m_parameters.width || height != node->m_parameters.height))
        node->m_bCapFormatChannged.store(1);
    // A request of 30 becomes 25 and one of 0 becomes 3, which also makes the division below
    // valid.
    const int fps = std::clamp(p.fps, kEngineMinFps, kEngineMaxFps);
    int code = VE_OK;
    {
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        // A running graph takes the new period straight away, 400000 units for 25 frames a second.
        // Otherwise StartCapture sets it later from m_nRequestFps. The old rate must be compared
        // before the new one is stored.
        if (fps != node->m_nRequestFps.load() && node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive())
            node->m_pCapDriver->SetFramePeriod(kEnginePeriodUnits / fps);
        VIDEO_PARAMETER_SETTING stored = p;
        stored.width = width;
        stored.height = height;
        stored.fps = fps;
        node->m_nRequestFps.store(fps);
        // In this session mode the engine's value replaces whatever iFramePeriod the caller gave.
        if (IsSessionModePLC())
            stored.iFramePeriod = 3;
        // For H.263 the caller's size is stored in place of the camera's fitted one. The change
        // flag above was still decided by the fitted size.
        if (p.codec == kEngineCodecH263) {
            stored.width = p.width;
            stored.height = p.height;
        }
        // 1088 is 1080 rounded up to a multiple of 16, the macroblock size (68 x 16). Both heights
        // end up as 1088.
        if (stored.width == 1920 && (stored.height == 1080 || stored.height == 1088))
            stored.height = 1088;
        // Stored before the channel applies them and under the same lock, so node and channel do
        // not disagree for another thread that takes the lock.
        node->m_parameters = stored;
        code = channel->ApplyParameters(stored);
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetCaptureParameter(id:%d): Finished. SSRC(%d), err:%d", aChannel,
                   static_cast<int>(aSsrc), code);
    return code;
}

// Returns 1 for done and 0 for not done, unlike the VE_ codes of its neighbours. A change that
// leaves size, frame rate and codec alone goes directly to the channel's encoder and the camera
// runs on; any other goes through SetCaptureParameter with the format flagged as changed.
int VideoEngine::UpdateEncoderParameter(int aChannel, VIDEO_PARAMETER_SETTING* aParameters, int aDynamicRc,
                                        int aDynamicQos)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::UpdateEncoderParameter: channel(%d) update parameter", aChannel);
    if (aParameters == nullptr)
        return 0;
    char head[160];
    std::snprintf(head, sizeof(head),
                  "VideoEngine::UpdateEncoderParameter(channel:%d, %s, DynamicRc:%s, DynamicQos:%s)", aChannel,
                  CaptureCodecName(aParameters->codec), CaptureTrueFalse(aDynamicRc != 0),
                  CaptureTrueFalse(aDynamicQos != 0));
    LogCaptureParameters(head, *aParameters);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr)
        return 0;
    // This is a reference to the stored set, so its values change with the assignment below; the
    // comparison has to come before it. The stored values are those SetCaptureParameter fitted and
    // clamped, not necessarily the ones last asked for.
    const VIDEO_PARAMETER_SETTING& now = node->m_parameters;
    if (aParameters->width == now.width && aParameters->height == now.height && aParameters->fps == now.fps &&
        aParameters->codec == now.codec) {
        node->m_parameters = *aParameters;
        if (VideoCaptureChannel* channel = node->m_pChannel.load())
            channel->ChangeEncoderParameter(*aParameters, aDynamicRc, aDynamicQos);
        return 1;
    }
    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                   aParameters->codec == now.codec
                       ? "VideoEngine::UpdateEncoderParameter(%d): The camera param changed, reset."
                       : "VideoEngine::UpdateEncoderParameter(%d): The codec changed, reset.",
                   aChannel);
    // Set by hand because SetCaptureParameter flags only a change of size, while a new frame rate
    // or codec leads here too.
    node->m_bCapFormatChannged.store(1);
    return SetCaptureParameter(aChannel, 0, aParameters) == VE_OK ? 1 : 0;
}

// Checks just that the number lies from 0 to kCapPropCount - 1. The camera is not asked, so VE_OK
// does not promise that the device has the property.
int VideoEngine::IsCapturePropertySupported(int aProperty)
{
    if (aProperty < 0 || aProperty >= kCapPropCount) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::IsCapturePropertySupported: capPropId:%d", aProperty);
        return VE_BAD_PROPERTY;
    }
    return VE_OK;
}

// Range, step and default come from a fixed table and are the same for all channels and cameras.
// All four pointers are required; with one null nothing is written.
int VideoEngine::GetCapturePropertyInfo(int aProperty, int* aMin, int* aMax, int* aStep, int* aDefault)
{
    if (aProperty < 0 || aProperty >= kCapPropCount) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::GetCapturePropertyInfo: capPropId:%d", aProperty);
        return VE_BAD_ARGUMENT;
    }
    if (aMin == nullptr || aMax == nullptr || aStep == nullptr || aDefault == nullptr)
        return VE_BAD_ARGUMENT;
    const CapturePropertyInfo& info = kCapturePropertyInfo[aProperty];
    *aMin = info.m_min;
    *aMax = info.m_max;
    *aStep = info.m_step;
    *aDefault = info.m_default;
    return VE_OK;
}

// Reads the value kept in the node, so it also answers for a channel with no camera bound.
int VideoEngine::GetCapturePropertyInt(int aChannel, int aProperty, int* aValue)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::GetCapturePropertyInt:channel :%d, capPropId:%d", aChannel, aProperty);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr || aProperty < 0 || aProperty >= kCapPropCount || aValue == nullptr)
        return VE_BAD_ARGUMENT;
    *aValue = node->GetProperty(aProperty);
    return VE_OK;
}

// The value goes to the node together with whether the graph is running, and the node handles it
// accordingly. An unknown channel or property is passed over with VE_OK. Exceptions from the node
// end here as VE_EXCEPTION and do not reach the client.
int VideoEngine::SetCaptureProperty(int aChannel, int aProperty, int aValue, int aEnable)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetCaptureProperty:channel :%d, capPropId:%d, val:%d, bEnable:%d",
                   aChannel, aProperty, aValue, aEnable);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr || aProperty < 0 || aProperty >= kCapPropCount)
        return VE_OK;
    try {
        const bool running = node->m_pCapDriver != nullptr && node->m_pCapDriver->IsGraphActive();
        if (!node->SetProperty(aProperty, aValue, aEnable != 0, running))
            return VE_NO_MEMORY;
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "VideoEngine::SetCaptureProperty:channel :%d, capPropId:%d, val:%d, bEnable:%d. set capture "
                       "property crash",
                       aChannel, aProperty, aValue, aEnable);
        return VE_EXCEPTION;
    }
    return VE_OK;
}

// Gives 0 both for an unknown channel and for one without a driver. Valid indexes for
// GetDeviceSupportedCaps run from 0 to this count less one.
int VideoEngine::GetNumberOfDeviceSupportedCaps(int aChannel)
{
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(node->m_lock);
    const int count = node->m_pCapDriver != nullptr ? node->m_pCapDriver->GetSizeCount() : 0;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoEngine::GetNumberOfDeviceSupportedCaps: nChannel %d device's supported cap solution number  "
                   "is %d",
                   aChannel, count);
    return count;
}

// Width and height must both be given. SetCaptureParameter calls this in a loop and ends its
// search at the first code other than VE_OK.
int VideoEngine::GetDeviceSupportedCaps(int aChannel, int aIndex, int* aWidth, int* aHeight)
{
    CaptureNode* node = FindCaptureNode(aChannel);
    if (node == nullptr || node->m_pCapDriver == nullptr || aWidth == nullptr || aHeight == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoEngine::GetDeviceSupportedCaps: channel:%d, VIDEO_INVALID_DEVICE",
                       aChannel);
        return VE_NO_DEVICE;
    }
    std::lock_guard<std::recursive_mutex> guard(node->m_lock);
    if (!node->m_pCapDriver->GetSize(aIndex, aWidth, aHeight)) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoEngine::GetDeviceSupportedCaps:channel:%d, Get resolution error ,cx:%d, "
                       "cy:%d",
                       aChannel, *aWidth, *aHeight);
        return VE_EXCEPTION;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoEngine::GetDeviceSupportedCaps:channel:%d, nIndex:%d , ,cx:%d, cy:%d , success", aChannel,
                   aIndex, *aWidth, *aHeight);
    return VE_OK;
}

int VideoEngine::GetCatureDeviceCount()
{
    if (m_pCapSystem == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoEngine::GetCatureDeviceCount: m_pCapSystem is null");
        return 0;
    }
    const int count = m_pCapSystem->GetDeviceCount();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::GetCatureDeviceCount: device count is %d", count);
    return count;
}

// The text belongs to the capture system and must not be freed by the caller. Whoever needs it for
// longer should copy it, as SetCaptureDevice does into m_deviceName, because OnVideoSrcChanged
// reads the camera list anew.
const char* VideoEngine::GetDeviceName(int aIndex)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::GetDeviceName:nIndex:%d", aIndex);
    if (m_pCapSystem == nullptr || aIndex < 0 || aIndex >= m_pCapSystem->GetDeviceCount())
        return nullptr;
    return m_pCapSystem->GetDeviceName(aIndex)->c_str();
}

// Translates the interface's types 0, 1 and 2 into the driver's codes 3, 5 and 6. Any other type
// gives -1, which callers must test before they pass the code on.
int VideoEngine::DialogCode(int aDialogType) const
{
    // The driver's VFW dialogs: format, source, display.
    static const int kCodes[] = {3, 5, 6};
    return aDialogType >= 0 && aDialogType < 3 ? kCodes[aDialogType] : -1;
}

BOOL VideoEngine::IsDriverSupportedDialog(HWND aParent, int aDialogType, int aDevice)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoEngine::IsDriverSupportedDialog: ParentWnd = 0x%08x, dlg type = %d, nDeviceIndex:%d",
                   CaptureTag(aParent), aDialogType, aDevice);
    if (m_bInitialed.load() == 0 || m_pCapSystem == nullptr || aDevice < 0 || aDevice >= m_pCapSystem->GetDeviceCount())
        return TRUE;
    const int code = DialogCode(aDialogType);
    // A driver already bound to the device is asked first, so a camera in use is not opened a
    // second time. The node's lock keeps that driver from being replaced during the question.
    for (CaptureNode* node : m_captureNodes) {
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        if (node->m_nDeviceIndex == aDevice && node->m_pCapDriver != nullptr)
            return code >= 0 && node->m_pCapDriver->IsDriverDialogSupported(code) ? TRUE : FALSE;
    }
    int made = VE_OK;
    // No node has the device, so a driver is made just for this question and deleted again. A type
    // without a code is answered with FALSE and not passed to it.
    VDCaptureDriverDS* driver = MakeDriver(aDevice, 0, &made);
    if (driver == nullptr)
        return TRUE;
    const bool supported = code >= 0 && driver->IsDriverDialogSupported(code);
    delete driver;
    return supported ? TRUE : FALSE;
}

int VideoEngine::DisplayDriverDialog(HWND aParent, int aDialogType, int aDevice)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoEngine::DisplayDriverDialog: ParentWnd = 0x%08x, dlg type = %d, nDeviceIndex:%d",
                   CaptureTag(aParent), aDialogType, aDevice);
    if (m_bInitialed.load() == 0)
        return VE_NOT_INITIALISED;
    if (m_pCapSystem == nullptr)
        return VE_NO_DEVICE;
    if (aDevice < 0 || aDevice >= m_pCapSystem->GetDeviceCount())
        return VE_NO_CAPTURE_SYSTEM;
    const int code = DialogCode(aDialogType);
    // Shared by the bound driver and the temporary one, so both give the same codes:
    // VE_BAD_ARGUMENT for an unknown type, VE_FORMAT_REFUSED when the driver lacks the dialog.
    auto show = [&](VDCaptureDriverDS* aDriver) {
        if (code < 0)
            return VE_BAD_ARGUMENT;
        if (!aDriver->IsDriverDialogSupported(code))
            return VE_FORMAT_REFUSED;
        aDriver->DisplayDriverDialog(aParent, code);
        return VE_OK;
    };
    for (CaptureNode* node : m_captureNodes) {
        // The lock is held for the whole call, dialog included, so the driver cannot be deleted
        // underneath it.
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        if (node->m_nDeviceIndex == aDevice && node->m_pCapDriver != nullptr)
            return show(node->m_pCapDriver);
    }
    int made = VE_OK;
    VDCaptureDriverDS* driver = MakeDriver(aDevice, 0, &made);
    if (driver == nullptr)
        return made;
    const int result = show(driver);
    delete driver;
    return result;
}

// The low byte is the rate and the rest the channel: 0x0219 means 25 frames a second on channel 2.
// A rate of 0 is dropped, so the last measured value stays. The value is kept apart from the
// requested rate, and the load control merely logs it.
void VideoEngine::OnCaptureFps(WPARAM aWParam)
{
    const int fps = static_cast<int>(aWParam & 0xFF);
    if (fps == 0)
        return;
    if (CaptureNode* node = FindCaptureNode(static_cast<int>(aWParam >> 8)))
        node->m_nActualFps.store(fps);
}

void VideoEngine::EnableFpsMonitor(bool aOn)
{
    if (aOn) {
        // The exchange tells whether the monitor was off. Only then is the tick count reset, so a
        // second camera starting does not put off a check already being counted.
        if (m_bFpsMonitor.exchange(1) == 0)
            m_nFpsTicks.store(0);
        // The monitor shares the display timer, which may not be running yet when a camera starts
        // before any playback. Turning the monitor off leaves the timer running, because the
        // display still depends on it.
        if (!m_theDecodeIndicate.IsTimerRunning() && m_theDecodeIndicate.Start(30))
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoEngine::EnableFpsMonitor: m_theDecodeIndicate start, timer thread ID: %d.",
                           static_cast<int>(m_theDecodeIndicate.GetThreadId()));
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "CVideoEngine::EnableFpsMonitor(TRUE)");
    } else {
        m_bFpsMonitor.store(0);
        m_nFpsTicks.store(0);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "CVideoEngine::EnableFpsMonitor(FALSE)");
    }
}

// Measures the load between two calls from the system's idle time and, when told to act, adjusts
// the rates of running cameras. From 95 percent up the rate drops a step, at 50 or below it is
// restored, and between the two nothing changes, which keeps it from swinging to and fro. The
// first call only lays down a sample.
void VideoEngine::CpuUsageFpsControl(bool aAct)
{
    if (m_pfnQuerySystemInformation == nullptr)
        return;
    uint8_t timeOfDay[32] = {};
    uint8_t performance[312] = {};
    if (m_pfnQuerySystemInformation(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, timeOfDay, sizeof(timeOfDay), nullptr) != 0 ||
        m_pfnQuerySystemInformation(SYSTEM_PERFORMANCE_INFORMATION_CLASS, performance, sizeof(performance), nullptr) !=
            0)
        return;
    uint64_t now = 0;
    uint64_t idle = 0;
    // The time is read 8 bytes in, past the first 64-bit field, and the idle time from the very
    // start. Copying avoids reading a 64-bit value through a byte array that may not be aligned
    // for it.
    std::memcpy(&now, timeOfDay + 8, sizeof(now));
    std::memcpy(&idle, performance, sizeof(idle));
    double usage = 0.0;
    const bool hadSample = m_bHasCpuSample;
    // Idle time adds up over all processors, hence the division. With 4 processors, 10000000 units
    // passed and 30000000 idle, the share is 300 / 4 = 75, so usage is 25.5 and becomes 25; the
    // 0.5 rounds to the nearest whole. Equal times would divide by zero, so usage then stays 0.
    if (hadSample && now != m_cpuTime)
        usage = 100.0 - (double(idle - m_cpuIdle) / double(now - m_cpuTime)) * 100.0 / m_nProcessors + 0.5;
    m_cpuIdle = idle;
    m_cpuTime = now;
    m_bHasCpuSample = true;
    // The sample is stored before this return, so a call with aAct false, as from StartCapture,
    // still sets the starting point for the next measurement.
    if (!hadSample || !aAct)
        return;
    const int percent = static_cast<int>(usage);
    if (percent <= 1)
        return;
    // The order is the list lock first, then a node's lock. Code that holds a node's lock must not
    // ask for the list lock.
    std::lock_guard<std::mutex> list(m_nodeListLock);
    for (CaptureNode* node : m_captureNodes) {
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        VDCaptureDriverDS* driver = node->m_pCapDriver;
        if (driver == nullptr || !driver->IsGraphActive())
            continue;
        VideoCaptureChannel* channel = node->m_pChannel.load();
        const int request = node->m_nRequestFps.load();
        if (percent >= 95) {
            // Each check at high load lowers the rate one step: 25, 20, 15, 10, 8, 6, 4, 3, 2.
            // Below 3 it stays as it is and the node is skipped, so the division further down
            // never meets 0.
            const int lowered = request >= 15  ? request - 5
                                : request >= 6 ? request - 2
                                : request >= 3 ? request - 1
                                               : request;
            if (lowered == request)
                continue;
            node->m_nRequestFps.store(lowered);
            driver->SetFramePeriod(kEnginePeriodUnits / lowered);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "current cpu useage :%d%% , channel(%d) target m_nRequestFps:%d , curr actual fps:%d, "
                           "original param fps:%d",
                           percent, channel != nullptr ? channel->GetChannelId() : -1, lowered,
                           node->m_nActualFps.load(), node->m_parameters.fps);
        } else if (percent <= 50 && request < 15 && request < node->m_parameters.fps) {
            // Goes back in one step, not gradually: with 25 in the parameters and a lowered rate
            // of 8 it becomes 15. The upper limit of 15 matches the condition above, so a restored
            // rate is not restored again. Rates from 15 up are left alone here;
            // SetCaptureParameter can set them higher.
            const int restored = std::clamp(node->m_parameters.fps, 5, 15);
            node->m_nRequestFps.store(restored);
            driver->SetFramePeriod(kEnginePeriodUnits / restored);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "current cpu useage <= 50: %d, channel(%d) m_nActualFps:%d , m_nRequestFps:%d", percent,
                           channel != nullptr ? channel->GetChannelId() : 0, node->m_nActualFps.load(), restored);
        }
    }
}

// Any nonzero value counts as on. In peer-to-peer mode the request is dropped and not remembered,
// and a request for the present mode changes nothing. SetCaptureParameter reads the stored mode
// for parameters set later.
int VideoEngine::SetSessionModePLC(uint8_t aOn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetSessionModePLC: Set session plc mode:%s",
                   CaptureTrueFalse(aOn != 0));
    const uint8_t on = aOn != 0 ? 1 : 0;
    if (IsPeerToPeer() || on == m_bSessionModePLC)
        return VE_OK;
    m_bSessionModePLC = on;
    for (CaptureNode* node : m_captureNodes) {
        if (VideoCaptureChannel* channel = node->m_pChannel.load()) {
            node->m_parameters.iFramePeriod = 3;
            channel->ApplyParameters(node->m_parameters);
        }
    }
    return VE_OK;
}

// The flag is kept in the node. The channel gets its parameters applied again only when the flag
// changed and the codec is H.264; with another codec it is just stored.
int VideoEngine::SetH264CompatibilityFlag(int aChannel, uint8_t aOn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetH264CompatibilityFlag(channel:%d, %s): Set H264 compatible or not",
                   aChannel, CaptureTrueFalse(aOn != 0));
    CaptureNode* node = FindCaptureNode(aChannel);
    VideoCaptureChannel* channel = node != nullptr ? node->m_pChannel.load() : nullptr;
    const int on = aOn != 0 ? 1 : 0;
    if (channel == nullptr || node->m_bH264Compatible == on)
        return VE_OK;
    node->m_bH264Compatible = on;
    if (node->m_parameters.codec == 0)
        channel->ApplyParameters(node->m_parameters);
    return VE_OK;
}

// Type 1 selects send mode 1, and all other values fall back to 0. An unknown channel is passed
// over.
int VideoEngine::SetSenderTransportType(int aChannel, int aType)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetSenderTransportType:nChannel:%d, type:%d", aChannel, aType);
    CaptureNode* node = FindCaptureNode(aChannel);
    if (VideoCaptureChannel* channel = node != nullptr ? node->m_pChannel.load() : nullptr)
        channel->SetSendMode(aType == 1 ? 1 : 0);
    return VE_OK;
}

// Never returns null: an unknown channel gets the engine's default set, which such calls share.
// For a known one the pointer leads to the node's live values, so it changes with later calls and
// ends with the node. Writing through it would bypass the fitting and clamping of
// SetCaptureParameter.
VIDEO_PARAMETER_SETTING* VideoEngine::GetCaptureParameter(int aChannel)
{
    CaptureNode* node = FindCaptureNode(aChannel);
    return node != nullptr ? &node->m_parameters : &m_defaultParameters;
}

// Works like GetCaptureParameter: the pointer is into the node and lasts as long as it does, with
// a shared default for an unknown channel.
VIDEO_NETWORK_STATUS* VideoEngine::GetNetworkStatus(int aChannel)
{
    CaptureNode* node = FindCaptureNode(aChannel);
    return node != nullptr ? &node->m_networkStatus : &m_defaultNetworkStatus;
}
