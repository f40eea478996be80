// The ALSA back end on ALSA's own null and file plug-ins, named in a configuration the test writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "KwPlatformMsgQueue.h"
#include "KwSoundMixer.h"
#include "KwSoundBackend.h"
#include "KwSoundDeviceNotify.h"
#include "KwSoundTestKit.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestSox.h"
#include "KwTestTool.h"

namespace {

// Runs the wave, mixer and device-notification calls against ALSA devices that exist in a scratch
// folder, so no sound card is needed. Each test writes its own ALSA configuration through
// Configure, which points the environment at it and then resets the back end; devices are looked
// up by name after that. What ALSA or its command-line tools report, or what the plug-ins leave in
// files, is then compared with what the calls return. The environment variables outlive a test, so
// a new test has to call Configure before it touches a device.
class KwSoundAlsaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwsound-alsa");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        // Stands in for the system's device folder; Configure names it in KW_SOUND_DEVICE_FOLDER,
        // and the card test creates and removes files in it.
        std::filesystem::create_directory(m_folder + "/snd");
    }
    void TearDown() override
    {
        // The back end is reset before the folder goes, because its configuration and the
        // plug-ins' files are in there.
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_folder);
    }

    // The system's configuration, then devices of the test's own; the ALSA back end reads it from here on.
    void Configure(const std::string& aDevices)
    {
        // The stream is a temporary, so the file is written and closed when this statement ends,
        // before anything can read it. The first line includes the system's file, which keeps the
        // standard definitions in force beneath the test's own.
        std::ofstream(m_folder + "/asound.conf") << "</usr/share/alsa/alsa.conf>\n" << aDevices;
        setenv("ALSA_CONFIG_PATH", (m_folder + "/asound.conf").c_str(), 1);
        setenv("KW_SOUND_DEVICE_FOLDER", (m_folder + "/snd").c_str(), 1);
        setenv("KW_SOUND_BACKEND", "alsa", 1);
        // Comes last: the back end chosen next must find the new environment.
        KwSoundSetBackend(nullptr);
    }

    // A device on ALSA's file plug-in: what is played goes to out.raw, what is recorded comes from in.raw.
    std::string FileDevice(const std::string& aName, const std::string& aDescription)
    {
        // The null slave takes the place of hardware. The hint block with "show on" is what gets
        // the device into the name lists. aDescription may hold a line break; ALSA then has a
        // description of several lines.
        return "pcm." + aName + " {\n type file\n slave.pcm \"null\"\n file \"" + m_folder + "/" + aName +
               ".out.raw\"\n infile \"" + m_folder + "/" + aName +
               ".in.raw\"\n format \"raw\"\n hint { show on "
               "description \"" +
               aDescription + "\" }\n}\n";
    }

    // The names a tool prints with -L. Each name starts its line and its description follows on
    // indented lines, so lines beginning with a blank or a tab are left out. The tool is a child
    // process and inherits the environment set by Configure.
    static std::vector<std::string> Listed(const std::string& aTool)
    {
        std::vector<std::string> names;
        std::istringstream lines(KwTestRunCommand({aTool, "-L"}).output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
                names.push_back(line);
            }
        }
        return names;
    }

    // The ALSA names behind the wave device numbers, in number order, so that an entry's position
    // is its device number. The number itself is passed in place of a handle, which the message
    // calls accept.
    static std::vector<std::string> Ours(bool aCapture)
    {
        std::vector<std::string> names;
        UINT count = aCapture ? waveInGetNumDevs() : waveOutGetNumDevs();
        for (UINT i = 0; i < count; ++i) {
            char16_t id[256] = {};
            MMRESULT result =
                aCapture ? waveInMessage(reinterpret_cast<HWAVEIN>(static_cast<UINT_PTR>(i)),
                                         DRV_QUERYFUNCTIONINSTANCEID, reinterpret_cast<DWORD_PTR>(id), sizeof(id))
                         : waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(i)),
                                          DRV_QUERYFUNCTIONINSTANCEID, reinterpret_cast<DWORD_PTR>(id), sizeof(id));
            EXPECT_EQ(MMSYSERR_NOERROR, result);
            // Narrows each UTF-16 unit to one char, which is enough for the plain ASCII names used
            // here.
            names.emplace_back(id, id + std::char_traits<char16_t>::length(id));
        }
        return names;
    }

    // The device number of an ALSA name. A name that is not listed gives the device count, one
    // past the last number, which is why tests check the result against the count before using it.
    static UINT IndexOf(bool aCapture, const std::string& aName)
    {
        std::vector<std::string> names = Ours(aCapture);
        return static_cast<UINT>(std::find(names.begin(), names.end(), aName) - names.begin());
    }

    std::string m_folder;
};

TEST_F(KwSoundAlsaTest, TheDeviceListsAreThoseOfArecordAndAplay)
{
    KW_TEST_REQUIRE_TOOL("arecord");
    KW_TEST_REQUIRE_TOOL("aplay");
    // An empty input file, so that the device can also be opened for capture.
    std::ofstream(m_folder + "/kwfile.in.raw") << "";
    // The "!" in "pcm.!default" replaces the system's definition of that name instead of merging
    // with it.
    Configure(FileDevice("kwfile", "Test file device\nwith a second line") +
              "pcm.kwplay {\n type null\n hint { show on description \"Playback only\" }\n}\n" +
              "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" + m_folder +
              "/default.raw\"\n format \"raw\"\n hint { show on description \"The default\" }\n}\n");
    std::vector<std::string> capture = Listed("arecord");
    std::vector<std::string> playback = Listed("aplay");
    // Shows that the tool read the test's configuration; otherwise the comparisons below could
    // pass on two lists that lack the test's devices.
    ASSERT_NE(capture.end(), std::find(capture.begin(), capture.end(), "kwfile"));
    // Compares order as well as content, since the order decides the device numbers.
    EXPECT_EQ(capture, Ours(true));
    EXPECT_EQ(playback, Ours(false));

    // The description's first line names the device; the mapper stands for "default" when it is listed.
    WAVEINCAPSA caps{};
    ASSERT_EQ(MMSYSERR_NOERROR, waveInGetDevCapsA(IndexOf(true, "kwfile"), &caps, sizeof(caps)));
    EXPECT_STREQ("Test file device", caps.szPname);
    // Bits 0 to 19: five rates, each with mono and stereo at 8 and 16 bits.
    EXPECT_EQ(0xFFFFFu, caps.dwFormats); // the plug-in takes every standard format
    DWORD preferred = 0;
    DWORD flags = 0;
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutMessage(reinterpret_cast<HWAVEOUT>(WAVE_MAPPER), DRVM_MAPPER_PREFERRED_GET,
                             reinterpret_cast<DWORD_PTR>(&preferred), reinterpret_cast<DWORD_PTR>(&flags)));
    // The expected device is worked out from aplay's own list: the position of "default", or -1
    // when the tool does not show it.
    auto it = std::find(playback.begin(), playback.end(), "default");
    EXPECT_EQ(it == playback.end() ? static_cast<DWORD>(-1) : static_cast<DWORD>(it - playback.begin()), preferred);
}

TEST_F(KwSoundAlsaTest, AToneCapturedFromAFileAndPlayedToOneComesBackByteForByte)
{
    Configure(FileDevice("kwfile", "Test file device"));
    const std::string in = m_folder + "/kwfile.in.raw";
    const std::string wav = m_folder + "/tone.wav";
    if (!KwTestSoxTone(wav, 16000, 0.2, 440)) {
        GTEST_SKIP() << "sox is not installed";
    }
    std::ofstream(in, std::ios::binary) << KwTestSoxRawSamples(wav);
    const std::string tone = KwTestReadFile(in);
    // 16000 samples a second for 0.2 s at 2 bytes each. The ten buffers below take 10 * 320 = 3200
    // bytes, half of it, so the file does not run out while they are being filled.
    ASSERT_EQ(6400u, tone.size());
    const WAVEFORMATEX format = KwSoundPcmFormat(1, 16000);
    const UINT device = IndexOf(true, "kwfile");
    ASSERT_LT(device, waveInGetNumDevs());

    CKwSoundBuffers recorded(10, 320);
    HWAVEIN capture = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveInOpen(&capture, device, &format, recorded.In(), recorded.Self(), CALLBACK_FUNCTION));
    // Every buffer is queued before waveInStart, so the capture has room from the first sample on
    // and the data begins at the start of the file.
    for (size_t i = 0; i < 10; ++i) {
        ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(capture, recorded.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(capture, recorded.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(capture));
    ASSERT_TRUE(recorded.WaitReturned(10, "ten buffers from the file"));
    // Nothing may stay queued: unpreparing a header or closing the device would otherwise give
    // WAVERR_STILLPLAYING.
    ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(capture));
    std::string captured;
    for (size_t i = 0; i < 10; ++i) {
        // Joined in the order they were queued, each with the length it reports, so a short, lost
        // or swapped buffer shows in the comparison.
        captured.append(recorded.Header(i)->lpData, recorded.Header(i)->dwBytesRecorded);
        EXPECT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(capture, recorded.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(capture));
    EXPECT_EQ(tone.substr(0, 3200), captured);

    // Played back, the same bytes reach the plug-in's output file (then only silence, if anything).
    CKwSoundBuffers played(10, 320);
    HWAVEOUT playback = nullptr;
    // The number is looked up again, because capture and playback devices are numbered separately.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&playback, IndexOf(false, "kwfile"), &format, played.Out(), played.Self(),
                                            CALLBACK_FUNCTION));
    for (size_t i = 0; i < 10; ++i) {
        // Buffer i carries bytes 320 * i to 320 * i + 319 of the tone.
        std::memcpy(played.Header(i)->lpData, tone.data() + 320 * i, 320);
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(playback, played.Header(i), sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(playback, played.Header(i), sizeof(WAVEHDR)));
    }
    ASSERT_TRUE(played.WaitReturned(10, "ten buffers played"));
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(playback, played.Header(i), sizeof(WAVEHDR)));
    }
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(playback));
    // Read after the close, when the plug-in has finished with its output file.
    std::string out = KwTestReadFile(m_folder + "/kwfile.out.raw");
    // Must be fatal: the subtraction below would wrap around for a shorter file.
    ASSERT_GE(out.size(), 3200u);
    EXPECT_EQ(tone.substr(0, 3200), out.substr(0, 3200));
    EXPECT_EQ(std::string(out.size() - 3200, '\0'), out.substr(3200));

    // At half the device's volume the same buffer plays at half its level.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&playback, IndexOf(false, "kwfile"), &format, played.Out(), played.Self(),
                                            CALLBACK_FUNCTION));
    // Set before the buffer is written, so that no part of it plays at full level. Each channel
    // gets 0x8000 = 32768 of 65535.
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(playback, 0x80008000u));
    DWORD volume = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(playback, &volume));
    EXPECT_EQ(0x80008000u, volume);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(playback, played.Header(0), sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(playback, played.Header(0), sizeof(WAVEHDR)));
    // The count runs on from the first playback: ten buffers then and one now.
    ASSERT_TRUE(played.WaitReturned(11, "the buffer played at half volume"));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(playback, played.Header(0), sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(playback));
    out = KwTestReadFile(m_folder + "/kwfile.out.raw");
    ASSERT_GE(out.size(), 320u);
    // One buffer of 320 bytes is 160 samples. They are compared from offset 0, so the test relies
    // on the plug-in having started its output file afresh at the second open.
    for (size_t i = 0; i < 160; ++i) {
        int16_t written;
        int16_t heard;
        std::memcpy(&written, tone.data() + 2 * i, 2);
        std::memcpy(&heard, out.data() + 2 * i, 2);
        // The division cuts towards zero: 1000 gives 500 and -1000 gives -500. The product stays
        // within an int, as even -32768 * 32768 is only -2^30.
        ASSERT_EQ(written * 32768 / 65535, heard) << i;
    }
}

// The test plug-ins: a card's controls as "default"'s mixer, hardware that takes few formats as "kwhw".
std::string Plugins(const std::string& aState)
{
    std::string lib = KW_SOUND_ALSA_TEST_PLUGINS;
    return "ctl_type.kwtest { lib \"" + lib + "\" }\npcm_type.kwtest { lib \"" + lib + "\" }\n" +
           "ctl.!default { type kwtest state \"" + aState + "\" }\n" +
           "pcm.kwhw { type kwtest hint { show on description \"Test hardware\" } }\n";
}

TEST_F(KwSoundAlsaTest, FormatsAndChannelsComeFromTheHardwareParameters)
{
    Configure(Plugins(m_folder + "/mixer.state"));
    const UINT device = IndexOf(false, "kwhw");
    ASSERT_LT(device, waveOutGetNumDevs());
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetDevCapsA(device, &caps, sizeof(caps)));
    EXPECT_STREQ("Test hardware", caps.szPname);
    // 44.1 and 48 kHz, mono and stereo, 16 bits; no 8-bit format and no other rate.
    EXPECT_EQ(WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48M16 | WAVE_FORMAT_48S16, caps.dwFormats);
    EXPECT_EQ(2, caps.wChannels);
    DWORD channels = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutMessage(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(device)),
                                               KW_DRV_QUERYMAXCHANNELS, reinterpret_cast<DWORD_PTR>(&channels), 0));
    // The hardware's own limit, which differs from the 2 channels the capabilities give above.
    EXPECT_EQ(4u, channels);
    // Each refusal changes one thing the hardware lacks: the rate 16000, 6 channels, or 8 bits.
    // The 4-channel format is accepted although the capabilities say 2.
    struct Query
    {
        WAVEFORMATEX format;
        MMRESULT expected;
    } queries[] = {
        {KwSoundPcmFormat(1, 48000), MMSYSERR_NOERROR},    {KwSoundPcmFormat(4, 44100), MMSYSERR_NOERROR},
        {KwSoundPcmFormat(1, 16000), WAVERR_BADFORMAT},    {KwSoundPcmFormat(6, 48000), WAVERR_BADFORMAT},
        {KwSoundPcmFormat(1, 48000, 8), WAVERR_BADFORMAT},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(testing::Message() << query.format.nSamplesPerSec << " Hz, " << query.format.nChannels
                                        << " channels, " << query.format.wBitsPerSample << " bits");
        // A query opens nothing, so a null handle pointer is allowed and there is nothing to
        // close.
        EXPECT_EQ(query.expected, waveOutOpen(nullptr, device, &query.format, 0, 0, WAVE_FORMAT_QUERY));
    }
}

// Adds an open mixer on the test card to the ALSA fixture, with helpers that go from a line to its
// control and from a control to its values. Writes go through the mixer calls, and Stored reads
// the plug-in's state file, so a test sees both ends.
class KwSoundAlsaMixerTest : public KwSoundAlsaTest
{
protected:
    void SetUp() override
    {
        KwSoundAlsaTest::SetUp();
        m_state = m_folder + "/mixer.state";
        // Must come before the first mixer call, so that "default" is already the test's card when
        // the mixer is opened.
        Configure(Plugins(m_state));
        ASSERT_GE(mixerGetNumDevs(), 1u);
        ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&m_mixer, WAVE_MAPPER, 0, 0, MIXER_OBJECTF_WAVEOUT));
    }
    void TearDown() override
    {
        // Closed while the back end is still in place; the base class resets it.
        mixerClose(m_mixer);
        KwSoundAlsaTest::TearDown();
    }

    // Finds a line by its component type alone. When several lines have the type, the mixer
    // decides which one comes back, so a test that needs a certain destination must walk that
    // destination's sources itself.
    MIXERLINEA Line(DWORD aComponentType)
    {
        MIXERLINEA line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = aComponentType;
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that has a result.
        EXPECT_EQ(MMSYSERR_NOERROR,
                  mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
        return line;
    }
    // Asks for a single control of the given type on the line. The record is filled through
    // pamxctrl and returned by value, so it stays valid after the call; on failure the test is
    // marked failed and the record cannot be relied on.
    MIXERCONTROLA Control(DWORD aLine, DWORD aType)
    {
        MIXERCONTROLA control{};
        MIXERLINECONTROLSA ask{};
        ask.cbStruct = sizeof(ask);
        ask.dwLineID = aLine;
        ask.dwControlType = aType;
        ask.cControls = 1;
        ask.cbmxctrl = sizeof(control);
        ask.pamxctrl = &control;
        EXPECT_EQ(MMSYSERR_NOERROR,
                  mixerGetLineControlsA(Object(), &ask, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE))
            << std::hex << aType;
        return control;
    }
    // One channel's values: a single number for a plain control, one per item for a multiple-item
    // control such as the MUX.
    std::vector<LONG> Get(const MIXERCONTROLA& aControl)
    {
        return KwSoundMixerGet(m_mixer, aControl.dwControlID, 1, aControl.cMultipleItems);
    }
    // A plain control with a single value is written without an item count. A multiple-item
    // control needs one value for each item together with the count.
    MMRESULT Set(const MIXERCONTROLA& aControl, std::vector<LONG> aValues)
    {
        if (aControl.cMultipleItems == 0 && aValues.size() == 1) {
            return KwSoundMixerSet(m_mixer, aControl.dwControlID, aValues);
        }
        return KwSoundMixerSet(m_mixer, aControl.dwControlID, aValues, aControl.cMultipleItems);
    }
    // An element's values as the plug-in keeps them.
    std::string Stored(const std::string& aElement)
    {
        std::istringstream lines(KwTestReadFile(m_state));
        for (std::string line; std::getline(lines, line);) {
            // True for a line that starts with the name and "=". The "=" keeps a name from
            // matching a longer one; "Master Playback Volume=16,16" gives "16,16". An element
            // without a line gives an empty text.
            if (line.rfind(aElement + "=", 0) == 0) {
                return line.substr(aElement.size() + 1);
            }
        }
        return "";
    }
    // The open handle as the object argument; it goes with MIXER_OBJECTF_HMIXER in the flags.
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_mixer); }

    std::string m_state;
    HMIXER m_mixer = nullptr;
};

TEST_F(KwSoundAlsaMixerTest, ACardsElementsBecomeTheLinesAndControlsOfItsMixer)
{
    MIXERLINEA speakers = Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    MIXERLINEA wave = Line(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    MIXERLINEA recording = Line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    MIXERLINEA mic = Line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE); // the monitor path comes first
    // The microphone also feeds the recording line; this settles that the line found is the one
    // under the speakers.
    EXPECT_EQ(speakers.dwDestination, mic.dwDestination);
    EXPECT_EQ(2u, speakers.cConnections); // wave and the microphone's monitor
    EXPECT_EQ(2u, recording.cConnections); // line-in and microphone

    // Levels: ALSA's range onto 0 .. 65535 and back (52 % of 31 steps), mutes the inverse of ALSA's switches.
    EXPECT_EQ((std::vector<LONG>{33825}), Get(Control(speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME)));
    EXPECT_EQ((std::vector<LONG>{0}), Get(Control(speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE)));
    // A mute of 1 means that the card's playback switch for this element is off.
    EXPECT_EQ((std::vector<LONG>{1}), Get(Control(wave.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE)));
    EXPECT_EQ((std::vector<LONG>{0}), Get(Control(mic.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE)));
    EXPECT_EQ((std::vector<LONG>{41610}), Get(Control(recording.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME)));

    // The capture source is a MUX over the inputs, line-in on.
    MIXERCONTROLA source = Control(recording.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
    ASSERT_EQ(2u, source.cMultipleItems);
    // One text record per item; cbDetails is the size of one record, not of the whole array.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(2);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = source.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = 2;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    details.paDetails = items.data();
    ASSERT_EQ(MMSYSERR_NOERROR,
              mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT));
    std::vector<std::string> names{items[0].szName, items[1].szName};
    std::vector<LONG> on = Get(source);
    // The order of the items is not assumed: each name is looked up, and the value at the same
    // index is tested.
    size_t line = std::find(names.begin(), names.end(), "Line") - names.begin();
    size_t microphone = std::find(names.begin(), names.end(), "Mic") - names.begin();
    // A name that is missing gives index 2, which would read past the end of both lists.
    ASSERT_LT(line, 2u);
    ASSERT_LT(microphone, 2u);
    EXPECT_EQ(1, on[line]);
    EXPECT_EQ(0, on[microphone]);
}

TEST_F(KwSoundAlsaMixerTest, WritesReachTheCardsElementsAsOtherProgramsSeeThem)
{
    MIXERLINEA speakers = Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    MIXERLINEA wave = Line(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    MIXERLINEA recording = Line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    MIXERCONTROLA master = Control(speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    struct Level
    {
        LONG level;
        // The nearest step is stored, on both channels: 32768 * 31 / 65535 = 15.5002 gives 16,
        // 62258 gives 29.45 and so 29, 3276 gives 1.55 and so 2. The last entry also sets the
        // value amixer is asked for at the end of the test.
        const char* stored; // of 0 .. 31
    } levels[] = {{0, "0,0"}, {65535, "31,31"}, {32768, "16,16"}, {62258, "29,29"}, {3276, "2,2"}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.level);
        ASSERT_EQ(MMSYSERR_NOERROR, Set(master, {level.level}));
        EXPECT_EQ(level.stored, Stored("Master Playback Volume"));
    }
    // Clearing the mute turns the card's switch on, which is stored as 1.
    ASSERT_EQ(MMSYSERR_NOERROR, Set(Control(wave.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE), {0}));
    EXPECT_EQ("1,0", Stored("PCM Playback Switch"));

    // Selecting the microphone moves the card's capture source; its boost is the card's boost switch.
    MIXERCONTROLA source = Control(recording.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
    std::vector<LONG> on = Get(source);
    // With two inputs and one of them on, swapping the flags selects the other, whichever index it
    // has.
    std::vector<LONG> flipped{on[1], on[0]};
    ASSERT_EQ(MMSYSERR_NOERROR, Set(source, flipped));
    EXPECT_EQ("0,0", Stored("Capture Source")); // item 0 of the card's list: "Mic"
    MIXERLINEA mic{};
    mic.cbStruct = sizeof(mic);
    mic.dwDestination = recording.dwDestination;
    // Line() would find the microphone under the speakers, so the sources of the recording line
    // are walked instead.
    for (mic.dwSource = 0; mic.dwSource < recording.cConnections; ++mic.dwSource) {
        ASSERT_EQ(MMSYSERR_NOERROR,
                  mixerGetLineInfoA(Object(), &mic, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE));
        if (mic.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
            break;
        }
    }
    // Catches a walk that ended without a match, which leaves the last source read in mic.
    ASSERT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, mic.dwComponentType);
    ASSERT_EQ(MMSYSERR_NOERROR, Set(Control(mic.dwLineID, MIXERCONTROL_CONTROLTYPE_ONOFF), {1}));
    EXPECT_EQ("1,0", Stored("Mic Boost Capture Switch"));

    // Another program reading the card sees the same.
    if (KwTestUseTool("amixer")) {
        KwTestCommandResult shown =
            KwTestRunCommand({"amixer", "-D", "default", "cget", "name=Master Playback Volume"});
        EXPECT_NE(std::string::npos, shown.output.find(": values=2,2")) << shown.output;
    }
}

// Global because the window procedure is a plain function with no access to the test. It is not
// cleared, so a second test using it would have to empty it first.
std::vector<MSG> g_mixerChanges;
// Keeps the mixer's change messages, with the mixer handle in wParam and the control's id in
// lParam; the rest goes to the default procedure.
LRESULT CALLBACK RecordAlsaMixerChange(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == MM_MIXM_CONTROL_CHANGE) {
        g_mixerChanges.push_back(MSG{aWindow, aMessage, aWParam, aLParam, 0, {}});
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(KwSoundAlsaMixerTest, AChangeByAnotherProgramIsPostedToTheWindowsOfOpenMixers)
{
    KW_TEST_REQUIRE_TOOL("amixer");
    HWND window = KwSoundTestWindow("KwSoundAlsaMixerTest", &RecordAlsaMixerChange);
    ASSERT_NE(nullptr, window);
    HMIXER watched = nullptr;
    // A second mixer beside the fixture's. It names a window to notify; the fixture's was opened
    // without one.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&watched, WAVE_MAPPER, reinterpret_cast<DWORD_PTR>(window), 0,
                                          CALLBACK_WINDOW | MIXER_OBJECTF_WAVEOUT));
    MIXERCONTROLA master =
        Control(Line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS).dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    // The change comes from another process, so it reaches the back end through the card and not
    // through a mixer call here.
    ASSERT_EQ(0,
              KwTestRunCommand({"amixer", "-q", "-D", "default", "cset", "name=Master Playback Volume", "5,5"}).status);
    ASSERT_TRUE(KwTestPumpUntil(
        [&] {
            // Searches all messages, because a change to the card may be announced for other
            // controls too.
            return std::any_of(g_mixerChanges.begin(), g_mixerChanges.end(),
                               [&](const MSG& aMsg) { return aMsg.lParam == static_cast<LPARAM>(master.dwControlID); });
        },
        "the master level's change"));
    EXPECT_EQ(reinterpret_cast<WPARAM>(watched), g_mixerChanges.back().wParam);
    // 5 * 65535 / 31 = 10570.2, rounded to 10570. It is read through the fixture's mixer, so both
    // handles show the new level.
    EXPECT_EQ((std::vector<LONG>{10570}), Get(master)); // 5 of 31 steps
    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(watched));
    DestroyWindow(window);
}

// The event codes of the audio interface messages in order of arrival, collected by the procedure
// below. The test expects it to start empty.
std::vector<WPARAM> g_changes;
LRESULT CALLBACK RecordCardChange(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_DEVICECHANGE) {
        auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
        // Some device change messages carry no record, so the pointer is tested before its class
        // is read.
        if (record != nullptr && IsEqualGUID(record->dbcc_classguid, KSCATEGORY_AUDIO)) {
            g_changes.push_back(aWParam);
        }
        return TRUE;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

TEST_F(KwSoundAlsaTest, CardsAppearingAndGoingInTheDeviceFolderAreAnnounced)
{
    // No devices are needed here, just the folder named in the environment.
    Configure("");
    HWND window = KwSoundTestWindow("KwSoundAlsaTest", &RecordCardChange);
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_AUDIO;
    // Registered before the back end is asked for, so that the window is already listening when
    // the first change is seen.
    HDEVNOTIFY handle = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(nullptr, handle);
    ASSERT_NE(nullptr, KwSoundCurrentBackend()); // it watches from here on

    // Created before the control file: if it were taken for a card, its arrival would come first
    // and the exact comparison at the end would fail.
    std::ofstream(m_folder + "/snd/pcmC5D0p") << ""; // not a card
    std::ofstream(m_folder + "/snd/controlC5") << "";
    // The arrival is awaited before the file is removed, so that the two changes cannot cancel out
    // before they are noticed.
    ASSERT_TRUE(KwTestPumpUntil([] { return g_changes.size() >= 1; }, "the card's arrival"));
    std::filesystem::remove(m_folder + "/snd/controlC5");
    ASSERT_TRUE(KwTestPumpUntil([] { return g_changes.size() >= 2; }, "the card's removal"));
    // Exactly one arrival and one removal, in that order.
    EXPECT_EQ((std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}), g_changes);
    EXPECT_TRUE(UnregisterDeviceNotification(handle));
    DestroyWindow(window);
}

} // namespace
