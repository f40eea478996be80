#pragma once
// The capture system: the cameras of the camera layer listed under the names the engine shows and compares (USB
// cameras first), and drivers made for them. On the engine's thread, under its locks.
#include <memory>
#include <vector>

#include "CKwCameraDevice.h"
#include "ZrString.h"

class VDCaptureDriverDS;

class VDCaptureSystemDS
{
public:
    VDCaptureSystemDS();
    virtual ~VDCaptureSystemDS();

    // Lists the devices again; this object when at least one was found, else null. testFlag 1 skips a camera
    // whose capture stream cannot be rendered.
    virtual VDCaptureSystemDS* Enumerate(int aTestFlag);
    virtual int GetDeviceCount();
    // A shared empty string for an index out of range, never null.
    virtual const ZrStringA* GetDeviceName(int aIndex);
    // A driver not yet initialised; null for an index out of range.
    virtual VDCaptureDriverDS* CreateDriver(int aIndex);

    struct Entry
    {
        std::shared_ptr<CKwCameraDevice> m_device;
        ZrStringA m_name;
    };

private:
    std::vector<Entry> m_devices;
    int m_count = 0;
};

// The capture system object, null when it cannot be made.
VDCaptureSystemDS* CreateCaptureSystem();
// Appends the devices of the camera layer to aList, as Enumerate names them.
void EnumerateCaptureDevices(std::vector<VDCaptureSystemDS::Entry>& aList, int aTestFlag);
// Device-interface notifications of cameras to aWindow (WM_DEVICECHANGE), bound by name from "user32"; true when
// registered. One registration for the process.
bool RegisterVideoDeviceNotify(HWND aWindow);
// True only when a missing sample grabber had to be registered; the driver's grabber is its own frame callback,
// always there, so this answers false.
bool EnsureSampleGrabberRegistered();
void UnregisterVideoDeviceNotify();
// The physical connector names of crossbar pins.
const char16_t* GetConnectorName(long aType);
