// The capture driver's device controls: crossbar sources, tuner, dialogs and property pages, "Crossbar.ini".
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwUserWindows.h"
#include "VDCaptureDriverDS.h"
#include "VDCaptureSystemDS.h"
#include "ZrLog.h"

namespace {

// The capture pin's page that the engine never shows.
const char* const kExcludedCapturePage = "{05EA6F6B-3B1E-4958-A68D-A37F0B6A2995}";

ZrStringA NameOf(long aType)
{
    return ZrStringA(GetConnectorName(aType));
}

} // namespace

std::string VDCaptureDriverDS::DefaultCrossbarFile()
{
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, length);
    // Both separators are searched: "C:\app\cam.exe" gives "C:\app/Crossbar.ini". If the module
    // name cannot be had, length is 0 and the path becomes "./Crossbar.ini".
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/Crossbar.ini";
}

// Finds the crossbar outputs that feed the video and audio decoders, then lists the inputs that
// can reach them. It also has an effect on the device, because EnumerateCrossbarSources may change
// the routing.
void VDCaptureDriverDS::DiscoverCrossbars()
{
    m_videoCrossbar = m_audioCrossbar = nullptr;
    m_videoOutput = m_audioOutput = -1;
    const bool audio = m_audioCapture || m_audioAnalysis || m_audioPlayback;
    // The device's own crossbar is searched before the upstream one and the first matching output
    // wins, so an upstream output is used only where the nearer crossbar has none. Video and audio
    // may end up on different crossbars.
    for (CKwCameraCrossbar* crossbar : {m_device->Crossbar(), m_device->UpstreamCrossbar()}) {
        if (crossbar == nullptr) {
            continue;
        }
        for (int output = 0; output < crossbar->OutputCount(); ++output) {
            int type = 0;
            if (!crossbar->OutputType(output, &type)) {
                continue;
            }
            // The audio decoder is looked for only while capture, analysis or playback of audio is
            // on; otherwise m_audioCrossbar stays null and SetAudioSource fails.
            if (audio && m_audioCrossbar == nullptr && type == KW_CAMERA_AUDIO_DECODER) {
                m_audioCrossbar = crossbar;
                m_audioOutput = output;
            }
            if (m_videoCrossbar == nullptr && type == KW_CAMERA_VIDEO_DECODER) {
                m_videoCrossbar = crossbar;
                m_videoOutput = output;
            }
        }
    }
    m_videoSource = m_audioSource = -1;
    m_videoSources.clear();
    m_audioSources.clear();
    if (m_audioCrossbar != nullptr) {
        m_audioSource = EnumerateCrossbarSources(m_audioSources, m_audioCrossbar, m_audioOutput);
    }
    if (m_videoCrossbar != nullptr) {
        m_videoSource = EnumerateCrossbarSources(m_videoSources, m_videoCrossbar, m_videoOutput);
    }
}

// Appends the inputs that can be routed to aOutput and returns the list index of the selected one,
// or -1. The index is a position in aList, not a pin number: if only pins 0 and 2 can be routed,
// pin 2 has index 1.
int VDCaptureDriverDS::EnumerateCrossbarSources(std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar,
                                                int aOutput)
{
    const int inputs = aCrossbar->InputCount();
    int routed = -1;
    // A failed query is treated like an output with nothing routed, which leads to the fallback at
    // the end.
    if (FAILED(aCrossbar->Routed(aOutput, &routed))) {
        routed = -1;
    }
    int routedType = 0;
    // True if the present input has a known type that is neither composite nor S-Video. Example:
    // with a tuner on pin 0 routed and composite on pin 1, the loop moves the routing to pin 1.
    // Without a composite input the old routing stays and the result is -1.
    const bool preferComposite = routed >= 0 && aCrossbar->InputType(routed, &routedType) &&
                                 routedType != KW_CAMERA_VIDEO_COMPOSITE && routedType != KW_CAMERA_VIDEO_SVIDEO;
    int result = -1;
    for (int input = 0; input < inputs; ++input) {
        int type = 0;
        if (!aCrossbar->InputType(input, &type) || !aCrossbar->CanRoute(aOutput, input)) {
            continue;
        }
        const ZrStringA name = NameOf(type);
        if (!preferComposite && input == routed) {
            aCrossbar->Route(aOutput, input);
            // Taken before the push_back below, so the present size is the index this input is
            // about to get.
            result = static_cast<int>(aList.size());
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VDCaptureDriverDS::EnumerateCrossbarSources: curr crossbar input type:%s. B", name.c_str());
        } else if (preferComposite && type == KW_CAMERA_VIDEO_COMPOSITE) {
            // The loop does not stop here: with several composite inputs the last one stays routed
            // and is the one returned.
            aCrossbar->Route(aOutput, input);
            result = static_cast<int>(aList.size());
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VDCaptureDriverDS::EnumerateCrossbarSources: curr crossbar input type:%s. A", name.c_str());
        }
        aList.push_back({input, type, name});
    }
    // Nothing was routed: the output is first disconnected explicitly, then the first listed
    // source is tried. If that fails or the list is empty, result is still -1, as neither branch
    // of the loop could set it.
    if (routed == -1) {
        aCrossbar->Route(aOutput, -1);
    }
    if (routed >= 0) {
        return result;
    }
    if (!aList.empty() && SUCCEEDED(aCrossbar->Route(aOutput, aList.front().m_pin))) {
        return 0;
    }
    return result;
}

// Translates the crossbar's present pin into an index of aList. -1 covers a failed query, an
// unrouted output and a pin that is not in the list; the unrouted output is a normal state and is
// not logged.
int VDCaptureDriverDS::GetRoutedSourceIndex(const std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar,
                                            int aOutput)
{
    int routed = -1;
    if (FAILED(aCrossbar->Routed(aOutput, &routed))) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CapDShow: Unable to retrieve crossbar output pin routing.");
        return -1;
    }
    if (routed == -1) {
        return -1;
    }
    for (size_t i = 0; i < aList.size(); ++i) {
        if (aList[i].m_pin == routed) {
            return static_cast<int>(i);
        }
    }
    ZR_LOG_WRITE_A(ZrLogLevelError, "CapDShow: Current crossbar pin does not correspond to a known source.");
    return -1;
}

void VDCaptureDriverDS::RouteRememberedInput()
{
    CKwCameraCrossbar* crossbar = m_device->Crossbar();
    if (crossbar == nullptr) {
        return;
    }
    // Without a remembered input the choice of the source enumeration stands (input 0 would undo it).
    const long input =
        static_cast<long>(static_cast<INT>(GetPrivateProfileIntA("CROSSBAR", "VINPUTIDX", -1, m_crossbarFile.c_str())));
    // The stored value is a pin number of the device's own crossbar, not a source index. A missing
    // entry and a stored -1 both end here and leave the routing alone.
    if (input < 0) {
        return;
    }
    // Output 0 is the one whose routing DisplayDriverDialog saves, so the two must stay in step. A
    // failure is only logged, and m_videoSource is not changed here.
    if (FAILED(crossbar->Route(0, static_cast<int>(input)))) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShow Init: Crossbar route failed,InputPinIndex=%ld", input);
    }
}

int VDCaptureDriverDS::GetVideoSourceCount() const
{
    return static_cast<int>(m_videoSources.size());
}

const char* VDCaptureDriverDS::GetVideoSourceName(int aIndex) const
{
    // The pointer refers to text inside m_videoSources, which DiscoverCrossbars clears; callers
    // must not keep it beyond that.
    return aIndex >= 0 && aIndex < GetVideoSourceCount() ? m_videoSources[aIndex].m_name.c_str() : nullptr;
}

// Shared by SetVideoSource and SetAudioSource. Index -1 disconnects the output. A null crossbar,
// which is what DiscoverCrossbars leaves when it finds no decoder output, makes any request fail.
bool VDCaptureDriverDS::SetSource(std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar, int aOutput,
                                  int* aCurrent, int aIndex)
{
    if (aCrossbar == nullptr || (aIndex != -1 && (aIndex < 0 || aIndex >= static_cast<int>(aList.size())))) {
        return false;
    }
    if (aIndex == *aCurrent) {
        return true;
    }
    // The list index is turned into a pin here. *aCurrent changes only after the route succeeded,
    // so it does not claim a source that the crossbar refused.
    if (FAILED(aCrossbar->Route(aOutput, aIndex == -1 ? -1 : aList[aIndex].m_pin))) {
        return false;
    }
    *aCurrent = aIndex;
    return true;
}

bool VDCaptureDriverDS::SetVideoSource(int aIndex)
{
    return SetSource(m_videoSources, m_videoCrossbar, m_videoOutput, &m_videoSource, aIndex);
}

int VDCaptureDriverDS::GetAudioSourceCount() const
{
    return static_cast<int>(m_audioSources.size());
}

const char* VDCaptureDriverDS::GetAudioSourceName(int aIndex) const
{
    return aIndex >= 0 && aIndex < GetAudioSourceCount() ? m_audioSources[aIndex].m_name.c_str() : nullptr;
}

bool VDCaptureDriverDS::SetAudioSource(int aIndex)
{
    return SetSource(m_audioSources, m_audioCrossbar, m_audioOutput, &m_audioSource, aIndex);
}

// Finds the audio source that belongs to a video source by connector type. -1 in gives -1 out; -2
// means an index outside the list, a type without a counterpart, or a counterpart this device does
// not offer.
int VDCaptureDriverDS::GetAudioSourceForVideoSource(int aIndex) const
{
    if (aIndex == -1) {
        return -1;
    }
    if (aIndex < 0 || aIndex >= GetVideoSourceCount()) {
        return -2;
    }
    int audio;
    // Video types 2 and 3 share one audio type. Example: type 3 asks for 4097, and the first entry
    // of m_audioSources with that type is returned.
    switch (m_videoSources[aIndex].m_type) {
    case 1:
        audio = 4096; // tuner
        break;
    case 2:
    case 3:
        audio = 4097; // line
        break;
    case 8:
        audio = 4101;
        break;
    case 9:
        audio = 4102;
        break;
    case 10:
        audio = 4103;
        break;
    case 11:
        audio = 4104;
        break;
    default:
        return -2;
    }
    for (size_t i = 0; i < m_audioSources.size(); ++i) {
        if (m_audioSources[i].m_type == audio) {
            return static_cast<int>(i);
        }
    }
    return -2;
}

void VDCaptureDriverDS::SetAudioCaptureOn(bool aOn)
{
    if (aOn != m_audioCapture) {
        m_audioCapture = aOn;
        // The graph restarts only if analysis is on as well; otherwise the new flag is just
        // stored. SetAudioAnalysisOn mirrors this with the capture flag.
        if (m_audioAnalysis) {
            Restart();
        }
    }
}

void VDCaptureDriverDS::SetAudioAnalysisOn(bool aOn)
{
    if (aOn != m_audioAnalysis) {
        m_audioAnalysis = aOn;
        if (m_audioCapture) {
            Restart();
        }
    }
}

bool VDCaptureDriverDS::SetTunerChannel(long aChannel)
{
    CKwCameraTuner* tuner = m_device->Tuner();
    return tuner != nullptr && SUCCEEDED(tuner->SetChannel(aChannel));
}

long VDCaptureDriverDS::GetTunerChannel() const
{
    CKwCameraTuner* tuner = m_device->Tuner();
    return tuner != nullptr ? tuner->Channel() : -1;
}

bool VDCaptureDriverDS::GetTunerChannelRange(long* aMin, long* aMax) const
{
    CKwCameraTuner* tuner = m_device->Tuner();
    // Without a tuner the two outputs are left unwritten, so the result must be tested before they
    // are used.
    if (tuner == nullptr) {
        return false;
    }
    *aMin = tuner->Describe().m_minChannel;
    *aMax = tuner->Describe().m_maxChannel;
    return true;
}

int VDCaptureDriverDS::GetTunerGranularity() const
{
    CKwCameraTuner* tuner = m_device->Tuner();
    return tuner != nullptr ? static_cast<int>(tuner->Describe().m_granularity) : 0;
}

int VDCaptureDriverDS::GetTunerFrequency() const
{
    CKwCameraTuner* tuner = m_device->Tuner();
    return tuner != nullptr ? static_cast<int>(tuner->Frequency()) : 0;
}

bool VDCaptureDriverDS::SetTunerFrequency(int aHz)
{
    CKwCameraTuner* tuner = m_device->Tuner();
    // Outside the TV mode's range the tuner is not touched.
    if (tuner == nullptr || aHz < tuner->Describe().m_minFrequency || aHz > tuner->Describe().m_maxFrequency) {
        return false;
    }
    return SUCCEEDED(tuner->SetFrequency(aHz));
}

// 0 stands for no tuner or one without TV, 2 for cable and 1 for the other TV input.
int VDCaptureDriverDS::GetTunerInputType() const
{
    CKwCameraTuner* tuner = m_device->Tuner();
    if (tuner == nullptr || !tuner->Describe().m_tv) {
        return 0;
    }
    return tuner->Cable() ? 2 : 1;
}

void VDCaptureDriverDS::SetTunerInputType(int aType)
{
    if (CKwCameraTuner* tuner = m_device->Tuner()) {
        // Any value other than 2 switches cable off, 0 included.
        tuner->SetCable(aType == 2);
    }
}

std::vector<std::string> VDCaptureDriverDS::PagesOf(int aType) const
{
    static const char* const kObjects[] = {"capture pin", "preview pin",       "capture filter",
                                           "crossbar",    "upstream crossbar", "tuner"};
    // Types 3 to 8 map to kObjects by subtracting 3, so 6 is the crossbar. This check keeps the
    // index inside the array; the types 0 to 2 are the VfW dialogs and have no pages.
    if (aType < 3 || aType > 8) {
        return {};
    }
    if ((aType == 6 && m_device->Crossbar() == nullptr) || (aType == 7 && m_device->UpstreamCrossbar() == nullptr) ||
        (aType == 8 && m_device->Tuner() == nullptr)) {
        return {};
    }
    std::vector<std::string> pages = m_device->Dialogs().Pages(kObjects[aType - 3]);
    if (aType == 3) {
        // The excluded page is removed before anyone counts the pages, so a capture pin that
        // offers nothing else is reported as having no dialog.
        pages.erase(std::remove(pages.begin(), pages.end(), kExcludedCapturePage), pages.end());
    }
    return pages;
}

bool VDCaptureDriverDS::IsDriverDialogSupported(int aType) const
{
    if (aType >= 0 && aType <= 2) {
        return m_device->Dialogs().HasVfwDialog(aType);
    }
    return !PagesOf(aType).empty();
}

bool VDCaptureDriverDS::ShowPropertyPages(int aType, HWND aWindow)
{
    static const char* const kObjects[] = {"capture pin", "preview pin",       "capture filter",
                                           "crossbar",    "upstream crossbar", "tuner"};
    // Also guards the array access below, as PagesOf returns an empty list for types outside 3 to
    // 8. The table must keep the same order as the one in PagesOf.
    if (PagesOf(aType).empty()) {
        return false;
    }
    // Without a window nothing is shown; true then only says that pages exist.
    if (aWindow == nullptr) {
        return true;
    }
    return SUCCEEDED(m_device->Dialogs().Show(std::string("pages of ") + kObjects[aType - 3]));
}

void VDCaptureDriverDS::DisplayDriverDialog(HWND aWindow, int aType)
{
    // Read before the graph is stopped or torn down, so that the branches below can tell whether
    // to start it again.
    const bool wasRunning = m_graphActive;
    if (aType >= 0 && aType <= 2 && m_device->Dialogs().HasVfwDialog(aType)) {
        static const char* const kVfw[] = {"vfw source", "vfw format", "vfw display"};
        // EnableWindow returns nonzero if the window was already disabled. The flag is thus true
        // only if this call disabled it, and a window that someone else had disabled is not
        // enabled at the end.
        const bool disabled = aWindow != nullptr && IsWindowEnabled(aWindow) && !EnableWindow(aWindow, FALSE);
        StopGraph();
        // The graph is only stopped for these dialogs. It is built anew just for the result that
        // says the pins no longer connect, for instance after a change of format.
        if (m_device->Dialogs().Show(kVfw[aType]) == VFW_E_CANNOT_CONNECT) {
            Build();
        }
        if (wasRunning) {
            StartGraph();
        }
        if (disabled) {
            EnableWindow(aWindow, TRUE);
        }
    } else if (aType == 3 || aType == 4) {
        // For the two pins the whole graph is taken down before the pages appear and is built
        // again afterwards, whether or not the pages could be shown.
        TearDownGraph();
        ShowPropertyPages(aType, aWindow);
        Build();
        if (wasRunning) {
            StartGraph();
        }
    } else if (aType == 5 || aType == 7 || aType == 8) {
        // These pages open without touching the graph, so a running capture goes on.
        ShowPropertyPages(aType, aWindow);
    } else if (aType == 6) {
        ShowPropertyPages(aType, aWindow);
        // Written even when nothing changed: the routing the user leaves is the one remembered.
        int routed = -1;
        CKwCameraCrossbar* crossbar = m_device->Crossbar();
        if (crossbar == nullptr || FAILED(crossbar->Routed(0, &routed))) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "VDCaptureDriverDS::DisplayDriverDialog: Get crossbar routed info failed,hr=%08lx",
                           static_cast<unsigned long>(E_FAIL));
        } else {
            char text[24];
            // The pin number is written as text for RouteRememberedInput. If the user leaves the
            // output unrouted, -1 is stored, which that method treats as nothing remembered.
            std::snprintf(text, sizeof(text), "%ld", static_cast<long>(routed));
            if (!WritePrivateProfileStringA("CROSSBAR", "VINPUTIDX", text, m_crossbarFile.c_str())) {
                ZR_LOG_WRITE_A(ZrLogLevelWarning,
                               "VDCaptureDriverDS::DisplayDriverDialog: Writing crossbar info failed,VINPUTIDX=%ld",
                               static_cast<long>(routed));
            }
        }
    }
    // Runs for every type, even one that showed nothing, because a dialog may have changed the
    // routing or the format behind the driver's stored state.
    UpdateSourcesAndFormat();
}
