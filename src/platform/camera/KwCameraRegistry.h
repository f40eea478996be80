#pragma once
// The process's capture devices, in the order they were plugged, and their arrival and removal: each is announced
// to the windows registered for KSCATEGORY_VIDEO device interfaces (KwSoundDeviceNotify.h) under the device's
// display name. Back ends add their devices here (the V4L2 scan among them); tests plug their own.
// All calls may come from any thread.
#include <memory>
#include <vector>

#include "CKwCameraDevice.h"
#include "KwCameraExport.h"
#include "KwPlatformGuid.h"

// The interface class of video capture devices.
inline constexpr GUID KSCATEGORY_VIDEO = {0x6994AD05, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

KW_CAMERA_EXPORT std::vector<std::shared_ptr<CKwCameraDevice>> KwCameraDevices();
// Appends the device; announces its arrival when aAnnounce.
KW_CAMERA_EXPORT void KwCameraPlug(std::shared_ptr<CKwCameraDevice> aDevice, bool aAnnounce = true);
// Marks the device gone (its stream ends), takes it off the list and announces its removal when aAnnounce; false
// when it was not plugged.
KW_CAMERA_EXPORT bool KwCameraUnplug(const std::shared_ptr<CKwCameraDevice>& aDevice, bool aAnnounce = true);
// Test: takes every device off the list, without announcing.
KW_CAMERA_EXPORT void KwCameraUnplugAll();

// Audio input devices, which a driver offers beside a camera's own sound, in the order they were plugged.
KW_CAMERA_EXPORT std::vector<std::shared_ptr<CKwCameraAudio>> KwCameraAudioDevices();
KW_CAMERA_EXPORT void KwCameraPlugAudio(std::shared_ptr<CKwCameraAudio> aDevice);
// False when it was not plugged.
KW_CAMERA_EXPORT bool KwCameraUnplugAudio(const std::shared_ptr<CKwCameraAudio>& aDevice);
