#pragma once
// A capture device: how it names itself, the formats it delivers, and a stream of frames to a sink. Back ends (the
// synthetic camera, a Y4M file, V4L2) derive from it; the controls it has are models a driver reads and sets.
//
// Start, Stop and SetFormat come from the owning thread; the sink is called on the device's own streaming thread,
// never inside Start. Stop returns when no frame is being delivered and none will be. The other calls may come
// from any thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CKwCameraAudio.h"
#include "KwCameraControls.h"
#include "KwCameraExport.h"
#include "KwCameraFormat.h"

class KW_CAMERA_EXPORT IKwCameraSink
{
public:
    virtual ~IKwCameraSink() = default;
    // One frame; aFrame and its bytes live only during the call.
    virtual void OnFrame(const KwCameraFrame& aFrame) = 0;

protected:
    IKwCameraSink() = default;
};

// What a device says of itself to an enumerator.
struct KwCameraIdentity
{
    std::string m_friendlyName; // empty: the device has no name (an enumerator skips it)
    // The device's moniker name, e.g. "@device:pnp:\\?\usb#vid_046d&pid_0825&mi_00#..." for a USB camera or
    // "@device:cm:..." for an old-style driver.
    std::string m_displayName;
    bool m_hasPropertyBag = true;
    bool m_bindable = true; // a filter can be made of it
    bool m_renderable = true; // its capture stream can be rendered (the test an enumerator makes)
};

class KW_CAMERA_EXPORT CKwCameraDevice
{
public:
    virtual ~CKwCameraDevice();

    const KwCameraIdentity& Identity() const { return m_identity; }
    // Every format the device lists (its media types), in its own order.
    virtual std::vector<KwCameraFormat> Formats() const = 0;
    // S_OK when the device takes the format (then the current one); E_FAIL (or an injected result) otherwise.
    // Refused while streaming.
    virtual HRESULT SetFormat(const KwCameraFormat& aFormat) = 0;
    virtual KwCameraFormat CurrentFormat() const = 0;
    // Streams the current format to aSink (not owned; it must outlive Stop).
    virtual HRESULT Start(IKwCameraSink* aSink) = 0;
    virtual void Stop() = 0;
    virtual bool IsStreaming() const = 0;
    // A DV camcorder: frames come as DV and need a decoder.
    virtual bool IsDv() const { return false; }

    // Controls the device has, null when it has none (owned by the device).
    CKwCameraCrossbar* Crossbar() const { return m_crossbar.get(); }
    CKwCameraCrossbar* UpstreamCrossbar() const { return m_upstream.get(); }
    CKwCameraTuner* Tuner() const { return m_tuner.get(); }
    CKwCameraAmplifier* Amplifier() const { return m_amplifier.get(); }
    // The device's own sound, null when it has none.
    CKwCameraAudio* Audio() const { return m_audio.get(); }
    CKwCameraDialogs& Dialogs() { return m_dialogs; }
    CKwCameraFaults& Faults() { return m_faults; }

    void SetCrossbar(std::unique_ptr<CKwCameraCrossbar> aCrossbar, std::unique_ptr<CKwCameraCrossbar> aUpstream = {});
    void SetTuner(std::unique_ptr<CKwCameraTuner> aTuner);
    void SetAmplifier(std::unique_ptr<CKwCameraAmplifier> aAmplifier);
    void SetAudio(std::unique_ptr<CKwCameraAudio> aAudio);

    // Unplugged: streaming ends (the sink is not called again) and Start, SetFormat answer KW_CAMERA_E_GONE.
    virtual void MarkGone();
    bool IsGone() const;

protected:
    explicit CKwCameraDevice(KwCameraIdentity aIdentity);

private:
    KwCameraIdentity m_identity;
    std::unique_ptr<CKwCameraCrossbar> m_crossbar;
    std::unique_ptr<CKwCameraCrossbar> m_upstream;
    std::unique_ptr<CKwCameraTuner> m_tuner;
    std::unique_ptr<CKwCameraAmplifier> m_amplifier;
    std::unique_ptr<CKwCameraAudio> m_audio;
    CKwCameraDialogs m_dialogs;
    CKwCameraFaults m_faults;
    std::atomic<bool> m_gone{false};
};
