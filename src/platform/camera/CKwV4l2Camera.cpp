// The V4L2 back end.
#include "CKwV4l2Camera.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "CKwMjpegDecoder.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"

namespace {

// Drives a V4L2 capture node through a table of system calls and hands its frames to a sink. Open
// checks the node and builds the camera, whose constructor reads modes, controls and inputs once.
// SetFormat settles m_current while no stream runs; Start maps the driver's buffers and starts a
// thread in Loop, which polls, dequeues, decodes Motion-JPEG to I420, delivers and queues the
// buffer again. Stop joins that thread before unmapping. ENODEV from a device call in Start or
// SetFormat is reported as KW_CAMERA_E_GONE, so errno has to be read before another call can
// change it.
constexpr unsigned kBufferCount = 4;
constexpr int kPollMs = 50; // how soon Stop is seen by a stream that waits for a frame
// 3840: ReadModes leaves out a size with either side above this, so 3840x2160 is listed and
// 4096x2160 is not.
constexpr int kMaxV4l2Side = 1920 * 2;

// Motion-JPEG maps to I420 because Loop decodes it before delivery, so callers never see a
// compressed format. None makes ReadModes skip the format.
KwCameraPixel PixelOf(uint32_t aNative)
{
    switch (aNative) {
    case V4L2_PIX_FMT_YUYV:
        return KwCameraPixel::Yuy2;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_MJPEG:
        return KwCameraPixel::I420;
    default:
        return KwCameraPixel::None;
    }
}

// The amplifier's ids and the controls they stand for.
struct KwV4l2Control
{
    int m_id;
    uint32_t m_control;
    uint32_t m_auto; // the control that switches it to automatic, 0 when none
};
// Find searches this table by m_id; an id without a row is reported as unsupported.
constexpr KwV4l2Control kControls[] = {
    {1, V4L2_CID_BRIGHTNESS, 0},
    {2, V4L2_CID_CONTRAST, 0},
    {3, V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
    {4, V4L2_CID_SATURATION, 0},
    {5, V4L2_CID_SHARPNESS, 0},
    {6, V4L2_CID_GAMMA, 0},
    {7, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
    {8, V4L2_CID_BACKLIGHT_COMPENSATION, 0},
    {9, V4L2_CID_COLORFX, 0},
    {10, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
};

// The picture controls of the device, read and set through its node.
class CKwV4l2Amplifier : public CKwCameraAmplifier
{
public:
    CKwV4l2Amplifier(const KwV4l2Calls& aCalls, int aFd) : m_calls(aCalls), m_fd(aFd) {}

    // The out pointers are written only on success and must not be null. A control the driver
    // lacks or has disabled counts as unsupported.
    HRESULT Range(int aId, long* aMin, long* aMax, long* aStep, long* aDefault, long* aCaps) const override
    {
        const auto* control = Find(aId);
        v4l2_queryctrl query{};
        if (control == nullptr || !Query(control->m_control, &query)) {
            return E_PROP_ID_UNSUPPORTED;
        }
        *aMin = query.minimum;
        *aMax = query.maximum;
        *aStep = query.step;
        *aDefault = query.default_value;
        // Automatic mode is offered only when the table names a switch for it and the device
        // really has that switch: hue without V4L2_CID_HUE_AUTO is manual only.
        v4l2_queryctrl automatic{};
        *aCaps = kFlagManual | (control->m_auto != 0 && Query(control->m_auto, &automatic) ? kFlagAuto : 0);
        return S_OK;
    }

    HRESULT Get(int aId, long* aValue, long* aFlags) const override
    {
        const auto* control = Find(aId);
        if (control == nullptr) {
            return E_PROP_ID_UNSUPPORTED;
        }
        v4l2_control value{control->m_control, 0};
        // Some devices list a control but cannot read it; that too is answered as unsupported, and
        // only ENODEV means the device has gone.
        if (m_calls.m_ioctl(m_fd, VIDIOC_G_CTRL, &value) != 0) {
            return errno == ENODEV ? KW_CAMERA_E_GONE : E_PROP_ID_UNSUPPORTED;
        }
        *aValue = value.value;
        // For a control without a switch the id here is 0, and the test of m_auto below keeps it
        // from being sent.
        v4l2_control automatic{control->m_auto, 0};
        const bool isAuto =
            control->m_auto != 0 && m_calls.m_ioctl(m_fd, VIDIOC_G_CTRL, &automatic) == 0 && automatic.value != 0;
        *aFlags = isAuto ? kFlagAuto : kFlagManual;
        return S_OK;
    }

    HRESULT Set(int aId, long aValue, long aFlags) override
    {
        const auto* control = Find(aId);
        v4l2_queryctrl query{};
        if (control == nullptr || !Query(control->m_control, &query)) {
            return E_PROP_ID_UNSUPPORTED;
        }
        // The limits are asked from the driver on each call and not clamped to: a value outside
        // them is refused before anything is written.
        if (aValue < query.minimum || aValue > query.maximum) {
            return E_INVALIDARG;
        }
        // The switch goes first, since a device may refuse or ignore a manual value while its
        // automatic mode is on. A manual Set of id 7 writes 0 to V4L2_CID_AUTO_WHITE_BALANCE, then
        // the temperature.
        if (control->m_auto != 0) {
            v4l2_control automatic{control->m_auto, (aFlags & kFlagAuto) != 0 ? 1 : 0};
            m_calls.m_ioctl(m_fd, VIDIOC_S_CTRL, &automatic); // a device without it stays manual
        }
        v4l2_control value{control->m_control, static_cast<int32_t>(aValue)};
        // With kFlagAuto the value was checked against the range but is not written, as the device
        // now picks its own.
        if ((aFlags & kFlagAuto) == 0 && m_calls.m_ioctl(m_fd, VIDIOC_S_CTRL, &value) != 0) {
            return errno == ENODEV ? KW_CAMERA_E_GONE : E_FAIL;
        }
        return S_OK;
    }

private:
    static const KwV4l2Control* Find(int aId)
    {
        for (const auto& control : kControls) {
            if (control.m_id == aId) {
                return &control;
            }
        }
        return nullptr;
    }

    // Fills aQuery and tells whether the control can be used. A driver may still answer for a
    // control it has disabled, so success of the call alone is not enough.
    bool Query(uint32_t aControl, v4l2_queryctrl* aQuery) const
    {
        aQuery->id = aControl;
        return m_calls.m_ioctl(m_fd, VIDIOC_QUERYCTRL, aQuery) == 0 && (aQuery->flags & V4L2_CTRL_FLAG_DISABLED) == 0;
    }

    // A reference, not a copy: the table given to the constructor must outlive the amplifier. The
    // descriptor is borrowed too and is not closed here.
    const KwV4l2Calls& m_calls;
    int m_fd;
};

// "/dev/video0" gives "video0", the node's name under sysfs; a path without a slash comes back
// whole.
std::string Basename(const std::string& aPath)
{
    const size_t slash = aPath.rfind('/');
    return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

// Brings a sysfs id to four lower-case hex digits, so "46D" becomes "046d". Text that does not
// start with a hex number, an empty line included, gives an empty string, which DisplayName takes
// as not on USB.
std::string Hex4(const std::string& aText)
{
    unsigned value = 0;
    if (std::sscanf(aText.c_str(), "%x", &value) != 1) {
        return {};
    }
    char text[8];
    // The mask keeps the result to four digits, so it fits the buffer with its terminator.
    std::snprintf(text, sizeof(text), "%04x", value & 0xFFFFu);
    return text;
}

// "@device:pnp:\\?\usb#vid_xxxx&pid_yyyy#<bus>#{class}\global" for a USB camera (its ids from sysfs), else the
// bus and node.
std::string DisplayName(const KwV4l2Calls& aCalls, const std::string& aPath, const char* aBus)
{
    // For a USB camera the "device" link leads to the USB interface; the ids are kept by its
    // parent, the USB device, hence the "..".
    const std::string device = "/sys/class/video4linux/" + Basename(aPath) + "/device/../";
    const std::string vendor = Hex4(aCalls.m_readLine(device + "idVendor"));
    const std::string product = Hex4(aCalls.m_readLine(device + "idProduct"));
    // Both ids are needed for the USB form. aBus in the name tells apart two cameras of the same
    // model on different ports.
    if (!vendor.empty() && !product.empty()) {
        return "@device:pnp:\\\\?\\usb#vid_" + vendor + "&pid_" + product + "#" + aBus +
               "#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
    }
    return std::string("@device:pnp:\\\\?\\v4l2#") + aBus + "#" + aPath;
}

// The device's inputs (VIDIOC_ENUMINPUT) as a crossbar with one video output; routing selects the input.
class CKwV4l2Crossbar : public CKwCameraCrossbar
{
public:
    CKwV4l2Crossbar(const KwV4l2Calls& aCalls, int aFd, std::vector<Pin> aInputs)
        : CKwCameraCrossbar(std::move(aInputs), {KW_CAMERA_VIDEO_DECODER}), m_calls(aCalls), m_fd(aFd)
    {}

    HRESULT Route(int aOutput, int aInput) override
    {
        // A V4L2 device always takes one input; -1 only disconnects the model.
        if (aInput >= 0) {
            // Checked before the device is touched, so a refused route leaves both the device and
            // the model as they were.
            if (!CanRoute(aOutput, aInput)) {
                return E_INVALIDARG;
            }
            int index = aInput;
            // Pins are in VIDIOC_ENUMINPUT order, so the pin number is the driver's input index as
            // it stands.
            if (m_calls.m_ioctl(m_fd, VIDIOC_S_INPUT, &index) != 0) {
                return errno == ENODEV ? KW_CAMERA_E_GONE : E_FAIL;
            }
        }
        // The model follows only after the device has switched; on a failed ioctl it keeps the old
        // route.
        return CKwCameraCrossbar::Route(aOutput, aInput);
    }

private:
    KwV4l2Calls m_calls;
    int m_fd;
};

// Tuner 0 of the device: its range from VIDIOC_G_TUNER, frequencies set with VIDIOC_S_FREQUENCY. Channels stay
// the model's (V4L2 has no channel numbers).
class CKwV4l2Tuner : public CKwCameraTuner
{
public:
    CKwV4l2Tuner(const KwV4l2Calls& aCalls, int aFd, const Setup& aSetup, long aUnit)
        : CKwCameraTuner(aSetup), m_calls(aCalls), m_fd(aFd), m_unit(aUnit)
    {}

    HRESULT SetFrequency(long aHz) override
    {
        // The limits are those ReadInputs worked out from the tuner's range, in Hz like aHz.
        if (aHz < Describe().m_minFrequency || aHz > Describe().m_maxFrequency) {
            return E_INVALIDARG;
        }
        v4l2_frequency frequency{};
        frequency.tuner = 0;
        frequency.type = Describe().m_tv ? V4L2_TUNER_ANALOG_TV : V4L2_TUNER_RADIO;
        // The driver counts in steps, so the division drops a part step: with a unit of 62500,
        // 100000000 Hz becomes step 1600.
        frequency.frequency = static_cast<uint32_t>(aHz / m_unit);
        if (m_calls.m_ioctl(m_fd, VIDIOC_S_FREQUENCY, &frequency) != 0) {
            return errno == ENODEV ? KW_CAMERA_E_GONE : E_FAIL;
        }
        // The model keeps the frequency asked for, not one rounded to a step, and only once the
        // driver has accepted it.
        return CKwCameraTuner::SetFrequency(aHz);
    }

private:
    KwV4l2Calls m_calls;
    int m_fd;
    long m_unit; // Hz of one V4L2 frequency step
};

// V4L2 has a type for tuners but none for S-Video, so that is told by the input's name. The search
// minds upper and lower case, and whatever does not match, a camera's sensor included, counts as
// composite.
int InputType(const v4l2_input& aInput)
{
    if (aInput.type == V4L2_INPUT_TYPE_TUNER) {
        return KW_CAMERA_VIDEO_TUNER;
    }
    const char* name = reinterpret_cast<const char*>(aInput.name);
    return std::strstr(name, "S-Video") != nullptr || std::strstr(name, "SVideo") != nullptr
               ? KW_CAMERA_VIDEO_SVIDEO
               : KW_CAMERA_VIDEO_COMPOSITE;
}

} // namespace

// Returns null when the node cannot be used. aError may be null; otherwise it gets an errno value
// when opening or asking the capabilities fails, and EINVAL for a node that cannot capture by
// streaming.
std::shared_ptr<CKwV4l2Camera> CKwV4l2Camera::Open(const KwV4l2Calls& aCalls, const std::string& aPath, int* aError)
{
    int error = 0;
    const int fd = aCalls.m_open(aPath);
    if (fd < 0) {
        error = errno;
    } else {
        v4l2_capability caps{};
        if (aCalls.m_ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0) {
            error = errno;
        } else {
            // One device can have several nodes. capabilities then speaks for the whole device and
            // device_caps for this node, so a metadata node beside a camera's video node is turned
            // away here.
            const uint32_t own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
            if ((own & V4L2_CAP_VIDEO_CAPTURE) == 0 || (own & V4L2_CAP_STREAMING) == 0) {
                error = EINVAL;
            } else {
                KwCameraIdentity identity;
                // One byte longer than the driver's field and zeroed, so the text is terminated
                // even when the field is full.
                char card[sizeof(caps.card) + 1] = {};
                char bus[sizeof(caps.bus_info) + 1] = {};
                std::memcpy(card, caps.card, sizeof(caps.card));
                std::memcpy(bus, caps.bus_info, sizeof(caps.bus_info));
                identity.m_friendlyName = card;
                identity.m_displayName = DisplayName(aCalls, aPath, bus);
                // From here the camera owns fd and closes it in its destructor, so the paths below
                // must not reach m_close.
                auto camera = std::make_shared<CKwV4l2Camera>(aCalls, aPath, fd, identity);
                if (!camera->m_modes.empty()) {
                    return camera;
                }
                return nullptr; // its destructor closes the node
            }
        }
        aCalls.m_close(fd);
    }
    if (aError != nullptr) {
        *aError = error;
    }
    return nullptr;
}

CKwV4l2Camera::CKwV4l2Camera(const KwV4l2Calls& aCalls, const std::string& aPath, int aFd, KwCameraIdentity aIdentity)
    : CKwCameraDevice(std::move(aIdentity)), m_calls(aCalls), m_path(aPath), m_fd(aFd)
{
    // The modes must be read before the current format is looked up among them. The helpers use
    // m_calls and m_fd, already set by the initializer list.
    ReadModes();
    ReadControls();
    ReadInputs();
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Takes over the format the driver is set to, when it is a listed one, by native code and
    // size; the rate is the listed one.
    if (m_calls.m_ioctl(m_fd, VIDIOC_G_FMT, &format) == 0) {
        for (const Mode& mode : m_modes) {
            if (mode.m_native == format.fmt.pix.pixelformat && mode.m_format.m_width == int(format.fmt.pix.width) &&
                mode.m_format.m_height == int(format.fmt.pix.height)) {
                m_current = mode;
            }
        }
    }
    // No listed mode matched, or the driver did not answer: the first mode stands in. With no
    // modes m_current stays empty, and Open drops the camera.
    if (m_current.m_native == 0 && !m_modes.empty()) {
        m_current = m_modes.front();
    }
}

CKwV4l2Camera::~CKwV4l2Camera()
{
    // The streaming thread uses the descriptor and the mappings, so it has to end before the node
    // is closed.
    Stop();
    m_calls.m_close(m_fd);
}

// Walks formats, then sizes, then intervals, each list ending when its ioctl fails. Compressed
// modes are held back so that they can be compared with the full list of raw ones.
void CKwV4l2Camera::ReadModes()
{
    std::vector<Mode> compressed;
    for (uint32_t index = 0;; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_calls.m_ioctl(m_fd, VIDIOC_ENUM_FMT, &description) != 0) {
            break;
        }
        if (PixelOf(description.pixelformat) == KwCameraPixel::None) {
            continue;
        }
        for (uint32_t sizeIndex = 0;; ++sizeIndex) {
            v4l2_frmsizeenum size{};
            size.index = sizeIndex;
            size.pixel_format = description.pixelformat;
            if (m_calls.m_ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) {
                break;
            }
            // A stepwise range lists its largest size only.
            const bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            const int width = int(discrete ? size.discrete.width : size.stepwise.max_width);
            const int height = int(discrete ? size.discrete.height : size.stepwise.max_height);
            if (width <= 0 || height <= 0 || width > kMaxV4l2Side || height > kMaxV4l2Side) {
                continue;
            }
            int64_t period = 0;
            v4l2_frmivalenum interval{};
            interval.index = 0;
            interval.pixel_format = description.pixelformat;
            interval.width = uint32_t(width);
            interval.height = uint32_t(height);
            // An interval with a zero denominator is skipped. When the size lists no usable
            // interval the period stays 0, which SetFormat takes as unknown.
            for (; m_calls.m_ioctl(m_fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
                const v4l2_fract& fraction =
                    interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
                if (fraction.denominator == 0) {
                    continue;
                }
                // Seconds to 100-ns units, rounded down: 1/30 gives 333333. The widening to 64
                // bits comes before the multiplication, which would overflow 32 bits from a
                // numerator of 430 on.
                const int64_t each = int64_t(fraction.numerator) * 10000000 / fraction.denominator;
                if (each > 0 && (period == 0 || each < period)) {
                    period = each; // the fastest rate the size has
                }
                // A stepwise or continuous range is one entry, and its shortest interval has just
                // been taken.
                if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
                    break;
                }
            }
            Mode mode{{PixelOf(description.pixelformat), width, height, period}, description.pixelformat};
            // A size its pixel format cannot have (an odd YUYV width) is no mode.
            if (KwCameraFrameBytes(mode.m_format.m_pixel, width, height) != 0) {
                (description.pixelformat == V4L2_PIX_FMT_MJPEG ? compressed : m_modes).push_back(mode);
            }
            // A size range, too, is a single entry, so there is no next index to ask for.
            if (!discrete) {
                break;
            }
        }
    }
    // Decoded sizes only where no raw format has them.
    for (const Mode& mode : compressed) {
        // Decoded modes are I420, so just a raw I420 mode of the same size hides one, whatever its
        // rate. A 640x480 YUYV mode does not: both stay listed, as Yuy2 and I420. Modes added by
        // this loop are compared too, so a repeated Motion-JPEG size is listed once.
        bool raw = false;
        for (const Mode& other : m_modes) {
            raw = raw || other.m_format == mode.m_format ||
                  (other.m_format.m_pixel == KwCameraPixel::I420 && other.m_format.m_width == mode.m_format.m_width &&
                   other.m_format.m_height == mode.m_format.m_height);
        }
        if (!raw) {
            m_modes.push_back(mode);
        }
    }
}

void CKwV4l2Camera::ReadControls()
{
    auto amplifier = std::make_unique<CKwV4l2Amplifier>(m_calls, m_fd);
    long min, max, step, def, caps;
    bool any = false;
    for (const auto& control : kControls) {
        // One working control is enough, and the || stops asking the device after it. The numbers
        // read are thrown away, as Range asks again on each call.
        any = any || amplifier->Range(control.m_id, &min, &max, &step, &def, &caps) == S_OK;
    }
    if (any) {
        SetAmplifier(std::move(amplifier));
    }
}

void CKwV4l2Camera::ReadInputs()
{
    std::vector<CKwCameraCrossbar::Pin> pins;
    bool tunerInput = false;
    // The bound ends the loop even if a driver never reports the end of its list.
    for (uint32_t index = 0; index < 64; ++index) {
        v4l2_input input{};
        input.index = index;
        if (m_calls.m_ioctl(m_fd, VIDIOC_ENUMINPUT, &input) != 0) {
            break;
        }
        // One pin for each index without gaps, which lets Route pass a pin number to
        // VIDIOC_S_INPUT.
        pins.push_back({InputType(input), true});
        tunerInput = tunerInput || input.type == V4L2_INPUT_TYPE_TUNER;
    }
    // A camera with its one sensor has no crossbar.
    if (pins.size() > 1 || tunerInput) {
        auto crossbar = std::make_unique<CKwV4l2Crossbar>(m_calls, m_fd, pins);
        int current = 0;
        if (m_calls.m_ioctl(m_fd, VIDIOC_G_INPUT, &current) == 0 && current >= 0 && size_t(current) < pins.size()) {
            // The qualified call goes past the override, so the model learns the present input
            // without the device being switched to it again.
            crossbar->CKwCameraCrossbar::Route(0, current);
        }
        SetCrossbar(std::move(crossbar));
    }
    v4l2_tuner tuner{};
    tuner.index = 0;
    // Without a tuner input, an answer from the driver or a range wider than nothing, the camera
    // gets no tuner; a crossbar set above stays.
    if (!tunerInput || m_calls.m_ioctl(m_fd, VIDIOC_G_TUNER, &tuner) != 0 || tuner.rangehigh <= tuner.rangelow) {
        return;
    }
    // Turns driver steps into Hz. With 62500, a range of 704 to 15328 becomes 44 MHz to 958 MHz.
    const long unit = (tuner.capability & V4L2_TUNER_CAP_LOW) != 0 ? 62 : 62500; // 62.5 Hz rounded down
    CKwCameraTuner::Setup setup;
    setup.m_tv = tuner.type == V4L2_TUNER_ANALOG_TV;
    setup.m_minFrequency = long(tuner.rangelow) * unit;
    setup.m_maxFrequency = long(tuner.rangehigh) * unit;
    setup.m_granularity = unit;
    auto model = std::make_unique<CKwV4l2Tuner>(m_calls, m_fd, setup, unit);
    v4l2_frequency frequency{};
    frequency.tuner = 0;
    if (m_calls.m_ioctl(m_fd, VIDIOC_G_FREQUENCY, &frequency) == 0) {
        // Again the base method: it records the frequency the device is tuned to and sends
        // nothing.
        model->CKwCameraTuner::SetFrequency(long(frequency.frequency) * unit);
    }
    SetTuner(std::move(model));
}

// Raw modes come first in the driver's order, then the sizes that are reached by decoding
// Motion-JPEG.
std::vector<KwCameraFormat> CKwV4l2Camera::Formats() const
{
    std::vector<KwCameraFormat> formats;
    for (const Mode& mode : m_modes) {
        formats.push_back(mode.m_format);
    }
    return formats;
}

// Finds the driver's code by pixel and size; the frame period is left out, so a caller may ask for
// another rate. ReadModes keeps I420 from being both raw and decoded at one size, so the answer is
// not ambiguous. 0 means not listed.
uint32_t CKwV4l2Camera::NativeFormat(const KwCameraFormat& aFormat) const
{
    for (const Mode& mode : m_modes) {
        if (mode.m_format.m_pixel == aFormat.m_pixel && mode.m_format.m_width == aFormat.m_width &&
            mode.m_format.m_height == aFormat.m_height) {
            return mode.m_native;
        }
    }
    return 0;
}

// Reads errno, so it has to be called straight after the failing call, before any clean-up.
HRESULT CKwV4l2Camera::Failed(const char* aStep) const
{
    (void)aStep;
    return errno == ENODEV ? KW_CAMERA_E_GONE : E_FAIL;
}

HRESULT CKwV4l2Camera::SetFormat(const KwCameraFormat& aFormat)
{
    if (IsGone()) {
        return KW_CAMERA_E_GONE;
    }
    // A driver does not change format while its buffers are in use, and Loop relies on m_current
    // staying as it is.
    if (m_streaming) {
        return E_FAIL;
    }
    const uint32_t native = NativeFormat(aFormat);
    // An unlisted format is refused before the device is touched.
    if (native == 0) {
        return E_FAIL;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(aFormat.m_width);
    format.fmt.pix.height = uint32_t(aFormat.m_height);
    format.fmt.pix.pixelformat = native;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (m_calls.m_ioctl(m_fd, VIDIOC_S_FMT, &format) != 0) {
        return Failed("VIDIOC_S_FMT");
    }
    // The driver answers with the size it chose, which may not be the one asked.
    if (format.fmt.pix.pixelformat != native || int(format.fmt.pix.width) != aFormat.m_width ||
        int(format.fmt.pix.height) != aFormat.m_height) {
        return E_FAIL;
    }
    // The caller's frame period is kept if it has one; a period of 0 or less is replaced by the
    // listed one of this size.
    Mode chosen{aFormat, native};
    for (const Mode& mode : m_modes) {
        if (mode.m_native == native && mode.m_format.m_width == aFormat.m_width &&
            mode.m_format.m_height == aFormat.m_height && chosen.m_format.m_framePeriod <= 0) {
            chosen.m_format.m_framePeriod = mode.m_format.m_framePeriod;
        }
    }
    // With no period from the caller or the list, the driver's rate is left alone and the period
    // stays unknown.
    if (chosen.m_format.m_framePeriod > 0) {
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Reduces the fraction so that drivers see plain numbers: 400000 over 10000000 has the
        // divisor 400000 and is sent as 1/25, while 333333 has no common divisor and goes as
        // 333333/10000000.
        const int64_t divisor = std::gcd<int64_t, int64_t>(chosen.m_format.m_framePeriod, 10000000);
        parameters.parm.capture.timeperframe.numerator = uint32_t(chosen.m_format.m_framePeriod / divisor);
        parameters.parm.capture.timeperframe.denominator = uint32_t(10000000 / divisor);
        if (m_calls.m_ioctl(m_fd, VIDIOC_S_PARM, &parameters) == 0) {
            const v4l2_fract& taken = parameters.parm.capture.timeperframe;
            // The driver writes back the interval it really took, which may differ from the one
            // asked. A zero denominator says nothing, so the period asked for is kept.
            if (taken.denominator != 0) {
                chosen.m_format.m_framePeriod = int64_t(taken.numerator) * 10000000 / taken.denominator;
            }
        } else if (errno == ENODEV) {
            return KW_CAMERA_E_GONE;
        } else {
            // A device without frame rates keeps its own: what it says, else what it lists.
            v4l2_streamparm own{};
            own.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // Refers into own, so it shows what VIDIOC_G_PARM fills in; the && below reads the
            // denominator only after that call has succeeded.
            const v4l2_fract& taken = own.parm.capture.timeperframe;
            const bool told = m_calls.m_ioctl(m_fd, VIDIOC_G_PARM, &own) == 0 && taken.denominator != 0;
            chosen.m_format.m_framePeriod = told ? int64_t(taken.numerator) * 10000000 / taken.denominator : 0;
            for (const Mode& mode : m_modes) {
                if (!told && mode.m_native == native && mode.m_format.m_width == aFormat.m_width &&
                    mode.m_format.m_height == aFormat.m_height) {
                    chosen.m_format.m_framePeriod = mode.m_format.m_framePeriod;
                }
            }
        }
    }
    // Held only for the assignment, after the ioctls are done, so CurrentFormat in another thread
    // does not wait for the driver.
    std::lock_guard<std::mutex> guard(m_lock);
    m_current = chosen;
    return S_OK;
}

KwCameraFormat CKwV4l2Camera::CurrentFormat() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_current.m_format;
}

// Follows the order V4L2 needs: ask for buffers, map and queue them, then switch the stream on.
// The sink must stay valid until Stop has returned, as the streaming thread calls it.
HRESULT CKwV4l2Camera::Start(IKwCameraSink* aSink)
{
    if (IsGone()) {
        return KW_CAMERA_E_GONE;
    }
    if (m_streaming) {
        return E_FAIL;
    }
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (m_calls.m_ioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
        return Failed("VIDIOC_REQBUFS");
    }
    // The driver may grant more or fewer buffers than kBufferCount, and request.count now holds
    // its number.
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (m_calls.m_ioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0) {
            // The result is taken first because the ioctls and unmapping in ReleaseBuffers can
            // change errno.
            const HRESULT result = Failed("VIDIOC_QUERYBUF");
            ReleaseBuffers();
            return result;
        }
        void* address = m_calls.m_mmap(m_fd, buffer.length, long(buffer.m.offset));
        if (address == MAP_FAILED) {
            const HRESULT result = Failed("mmap");
            ReleaseBuffers();
            return result;
        }
        // Added before queueing, so a failure of VIDIOC_QBUF unmaps this one as well. The position
        // in m_buffers equals the driver's index, which Loop uses to find the data.
        m_buffers.push_back({address, buffer.length});
        if (m_calls.m_ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) {
            const HRESULT result = Failed("VIDIOC_QBUF");
            ReleaseBuffers();
            return result;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_calls.m_ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        const HRESULT result = Failed("VIDIOC_STREAMON");
        ReleaseBuffers();
        return result;
    }
    // Made before the thread starts, since Loop uses it without a test, and kept for later
    // streams.
    if (m_current.m_native == V4L2_PIX_FMT_MJPEG && !m_decoder) {
        m_decoder = std::make_unique<CKwMjpegDecoder>();
    }
    m_sink = aSink;
    // All that Loop reads is set before the thread exists; m_stop may still be true from an
    // earlier Stop and would end the loop at once.
    m_sequence = 0;
    m_stop = false;
    m_streaming = true;
    m_thread = std::thread([this] { Loop(); });
    return S_OK;
}

// Also cleans up after a Start that got only part of the way. Results are ignored, as an unplugged
// node fails these calls anyway.
void CKwV4l2Camera::ReleaseBuffers()
{
    for (const Buffer& buffer : m_buffers) {
        m_calls.m_munmap(buffer.m_address, buffer.m_length);
    }
    m_buffers.clear();
    // A count of 0 frees the driver's buffers. It comes after the unmapping because a driver can
    // refuse it with EBUSY while mappings remain.
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_calls.m_ioctl(m_fd, VIDIOC_REQBUFS, &request);
}

// May be called again or without a stream; it then finds no thread and no buffers. It must not be
// called from OnFrame, where the thread would wait for itself.
void CKwV4l2Camera::Stop()
{
    m_stop = true;
    if (m_thread.joinable()) {
        // Loop reads mapped memory, so it must have ended before anything is unmapped. An idle
        // stream notices m_stop within about kPollMs.
        m_thread.join();
    }
    // Buffers left here mean a stream to switch off, even when Loop has already ended by itself
    // after an unplug.
    if (!m_buffers.empty()) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_calls.m_ioctl(m_fd, VIDIOC_STREAMOFF, &type);
        ReleaseBuffers();
    }
    m_streaming = false;
}

bool CKwV4l2Camera::IsStreaming() const
{
    // Turns false as soon as a stop is asked for, while the thread may still be finishing a frame.
    return m_streaming && !m_stop;
}

// Only raises the flag and does not wait for the thread; joining it and freeing the buffers is
// left to Stop.
void CKwV4l2Camera::MarkGone()
{
    CKwCameraDevice::MarkGone();
    m_stop = true;
}

void CKwV4l2Camera::Loop()
{
    // A copy for the whole stream; SetFormat refuses changes while m_streaming is set.
    const Mode mode = m_current;
    // The size of the delivered picture: 614400 bytes for 640x480 YUYV, and 460800 for Motion-JPEG
    // of that size, as it is measured after decoding.
    const size_t expected = KwCameraFrameBytes(mode.m_format.m_pixel, mode.m_format.m_width, mode.m_format.m_height);
    while (!m_stop) {
        const int ready = m_calls.m_poll(m_fd, kPollMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // unplugged, or the node failed: the stream is over
        }
        // No frame in this slice of time; going round again is what lets m_stop be seen.
        if (ready == 0) {
            continue;
        }
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_calls.m_ioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) {
            // The poll can report a frame that is no longer there, or a signal can interrupt the
            // call; neither ends the stream.
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            break;
        }
        // A damaged buffer, or one that arrives after a stop, is not delivered but is still queued
        // again below, or the driver would run out of buffers.
        if (buffer.index < m_buffers.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 && !m_stop) {
            const uint8_t* data = static_cast<const uint8_t*>(m_buffers[buffer.index].m_address);
            // The byte count comes from the driver, so it is held to the mapped length.
            size_t used = std::min<size_t>(buffer.bytesused, m_buffers[buffer.index].m_length);
            bool deliver = true;
            if (mode.m_native == V4L2_PIX_FMT_MJPEG) {
                deliver = m_decoder->Decode(data, used, mode.m_format.m_width, mode.m_format.m_height, m_decoded);
                data = m_decoded.data();
                used = m_decoded.size();
            }
            // A raw frame shorter than its format is a device's fault: dropped, never read past.
            if (deliver && used >= expected && m_sink != nullptr) {
                KwCameraFrame frame;
                frame.m_format = mode.m_format;
                frame.m_data = data;
                // Padding after the picture is cut off: the sink gets exactly one frame's bytes
                // even if the driver filled more.
                frame.m_size = expected;
                frame.m_stride = KwCameraRowBytes(mode.m_format.m_pixel, mode.m_format.m_width);
                // Counts delivered frames only, so a dropped one leaves no gap in the numbers.
                frame.m_sequence = m_sequence++;
                // Milliseconds to microseconds, 1500 becoming 1500000. It is the time of delivery
                // by the platform clock, not the driver's time stamp.
                frame.m_timeUs = static_cast<int64_t>(GetTickCount64() * 1000);
                // The data lies in the mapped buffer or in m_decoded and is overwritten by later
                // frames, so the sink has to finish with it or copy it before returning. That is
                // why queueing comes after.
                m_sink->OnFrame(frame);
            }
        }
        // Other errors do not end the stream here; the next poll or dequeue decides.
        if (m_calls.m_ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0 && errno == ENODEV) {
            break;
        }
    }
    // Reached after a stop and after a device error alike. The buffers stay mapped until Stop.
    m_streaming = false;
}
