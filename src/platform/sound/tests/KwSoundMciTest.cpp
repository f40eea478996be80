/*
 * Checks the lengths that MCI reports for wave and MIDI files against external tools, and the
 * error codes for unsuitable input. Each test works in its own temporary directory, where it
 * writes tones made by sox or MIDI files built byte by byte. The helper Length then opens the
 * file, sets milliseconds, asks for the length and closes the device, folding any failure into a
 * negative number. Wave lengths are compared with soxi directly, MIDI lengths with the duration of
 * what timidity renders from the same file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwSoundMci.h"
#include "KwTestChild.h"
#include "KwTestSox.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

class KwSoundMciTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = KwTestMakeTempDir("kw-mci-"); }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a failed clean-up does not end the
        // test run.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string File(const std::string& aName) const { return m_dir + "/" + aName; }
    void Write(const std::string& aName, const std::vector<unsigned char>& aBytes) const
    {
        // The stream is a temporary: it is closed at the end of the statement, so the file is
        // complete before anything reads it. An existing file of that name is replaced.
        std::ofstream(File(aName), std::ios::binary)
            .write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
    }

    // The length through the calls ReadMediaFileTimeLength makes, or the first failing command's code (negative).
    static long Length(const std::string& aPath, const char* aType)
    {
        // Has to stay a named variable, because the open parameters keep a bare pointer into it.
        const std::string element = KwPlatformFromNativePath(aPath.c_str());
        MCI_OPEN_PARMSA open{};
        open.lpstrDeviceType = aType;
        open.lpstrElementName = element.c_str();
        // No device exists yet, hence the 0; the open command writes the new id into wDeviceID,
        // which the later commands use.
        MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, DWORD_PTR(&open));
        if (error != 0)
            return -long(error);
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
        error = mciSendCommandA(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set));
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_LENGTH;
        // Skipped if the time format was refused, so that the first error is the one returned. The
        // close below runs either way, or the device would stay open.
        if (error == 0)
            error = mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status));
        MCI_GENERIC_PARMS close{};
        EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&close)), 0u);
        return error != 0 ? -long(error) : long(status.dwReturn);
    }
    // soxi's duration of a sound file in milliseconds; -1 when it cannot tell.
    static double SoxiMs(const std::string& aPath)
    {
        // The tool prints seconds as a decimal number, so 2.5 becomes 2500. Output that is no
        // number gives 0, which is why the wave test asks for more than 0.
        KwTestCommandResult result = KwTestRunCommand({"soxi", "-D", aPath});
        return result.status == 0 ? std::atof(result.output.c_str()) * 1000.0 : -1;
    }

    std::string m_dir;
};

TEST_F(KwSoundMciTest, WaveLengthsEqualSoxi)
{
    KW_TEST_REQUIRE_TOOL("soxi");
    // The mix includes a very short file, 0.01 seconds or 480 frames at 48000 Hz, and one whose
    // 0.3 seconds at 11025 Hz are not a whole number of frames. The tolerance of 1 ms leaves room
    // for rounding.
    const struct
    {
        unsigned rate, channels;
        double seconds;
    } cases[] = {{8000, 1, 2.5}, {11025, 2, 0.3}, {22050, 1, 1.0}, {44100, 2, 3.25}, {48000, 1, 0.01}, {16000, 2, 7.0}};
    for (const auto& c : cases) {
        const std::string path = File("t" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(KwTestSoxTone(path, c.rate, c.seconds, 440, 0.5, c.channels));
        const double reference = SoxiMs(path);
        ASSERT_GT(reference, 0);
        const long length = Length(path, "waveaudio");
        EXPECT_NEAR(double(length), reference, 1.0) << c.rate << " Hz, " << c.channels << " channels";
    }
}

// MIDI variable-length number: groups of seven bits, highest first, with the top bit set on all
// but the last byte. It is built from the low end by inserting at the front: 480 gives 0x60, then
// 3 is left and becomes 0x83, so the bytes are 83 60. Zero still gives one byte.
std::vector<unsigned char> Vlq(uint32_t aValue)
{
    std::vector<unsigned char> out{static_cast<unsigned char>(aValue & 0x7F)};
    while ((aValue >>= 7) != 0)
        out.insert(out.begin(), static_cast<unsigned char>((aValue & 0x7F) | 0x80));
    return out;
}

// One note per tempo segment: quarter notes of aTempos[i] microseconds, aBeats[i] of them.
std::vector<unsigned char> Midi(const std::vector<uint32_t>& aTempos, const std::vector<uint32_t>& aBeats)
{
    std::vector<unsigned char> track;
    const auto add = [&track](uint32_t aDelta, std::vector<unsigned char> aEvent) {
        std::vector<unsigned char> d = Vlq(aDelta);
        track.insert(track.end(), d.begin(), d.end());
        track.insert(track.end(), aEvent.begin(), aEvent.end());
    };
    for (size_t i = 0; i < aTempos.size(); ++i) {
        const uint32_t t = aTempos[i];
        // The tempo is a 24-bit number, high byte first: 500000 is written as 07 A1 20.
        add(0, {0xFF, 0x51, 0x03, static_cast<unsigned char>(t >> 16), static_cast<unsigned char>(t >> 8),
                static_cast<unsigned char>(t)});
        // The status byte is written out each time, since the tempo event before it cancels
        // running status. The note-off that follows can then leave it out.
        add(0, {0x90, 0x3C, 0x64});
        add(480 * aBeats[i], {0x3C, 0x00}); // running status: note on, velocity 0
    }
    add(0, {0xFF, 0x2F, 0x00});
    // Format 0 with one track and 0x01E0, or 480, ticks per quarter note, matching the factor 480
    // in the delta times above. The track length follows at offset 18, and can be filled in only
    // now that the track is complete.
    std::vector<unsigned char> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(track.size());
    out.insert(out.end(), {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// timidity renders a fixed tail after the last event, so lengths are compared against a one-beat file's.
TEST_F(KwSoundMciTest, MidiLengthsFollowTheTempoMapAsTimidityRendersThem)
{
    KW_TEST_REQUIRE_TOOL("timidity");
    KW_TEST_REQUIRE_TOOL("soxi");
    const auto render = [this](const std::string& aName) {
        const std::string wav = File(aName + ".wav");
        EXPECT_EQ(
            KwTestRunCommand({"timidity", "-c", "/etc/timidity/freepats.cfg", "-Ow", "-o", wav, File(aName + ".mid")})
                .status,
            0);
        return SoxiMs(wav);
    };
    // One beat of 500000 microseconds lasts 500 ms; whatever the rendering has beyond that is the
    // tail.
    Write("ref.mid", Midi({500000}, {1}));
    const double referenceRendered = render("ref");
    const long reference = Length(File("ref.mid"), "sequencer");
    ASSERT_EQ(reference, 500);
    // The length is the sum of beats times tempo: 2 x 600 + 4 x 250 = 2200 ms, and 1000 + 3 x 400
    // + 2 x 800 = 3800 ms.
    const struct
    {
        std::vector<uint32_t> tempos, beats;
        long ms;
    } cases[] = {{{500000}, {4}, 2000}, {{600000, 250000}, {2, 4}, 2200}, {{1000000, 400000, 800000}, {1, 3, 2}, 3800}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "m" + std::to_string(i);
        Write(name + ".mid", Midi(cases[i].tempos, cases[i].beats));
        const long length = Length(File(name + ".mid"), "sequencer");
        EXPECT_EQ(length, cases[i].ms) << name;
        // Subtracting the reference on both sides removes the tail: for the second case both
        // differences should be near 2200 - 500 = 1700 ms.
        EXPECT_NEAR(render(name) - referenceRendered, double(length - reference), 5.0) << name;
    }
}

TEST_F(KwSoundMciTest, OtherTypesAndDamagedFilesFail)
{
    KW_TEST_REQUIRE_TOOL("sox");
    const std::string wave = File("a.wav");
    ASSERT_TRUE(KwTestSoxTone(wave, 8000, 0.5, 440));
    EXPECT_EQ(Length(wave, "avivideo"), -long(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(Length(wave, "cdaudio"), -long(MCIERR_INVALID_DEVICE_NAME));
    // The type itself is known here, so the error is about the contents and not the device name.
    EXPECT_EQ(Length(wave, "sequencer"), -long(MCIERR_INVALID_FILE));
    EXPECT_EQ(Length(File("missing.wav"), "waveaudio"), -long(MCIERR_FILE_NOT_FOUND));
    // Type names are matched without regard to case; half a second gives 500.
    EXPECT_EQ(Length(wave, "WaveAudio"), 500);

    // A header cut short, a chunk claiming more than the file, and every cut of a MIDI file: never a length.
    std::vector<unsigned char> midi = Midi({600000, 250000}, {2, 4});
    for (size_t cut = 0; cut + 1 < midi.size(); ++cut) {
        Write("cut.mid", std::vector<unsigned char>(midi.begin(), midi.begin() + long(cut)));
        // Only the sign is checked, as any error will do; the cut position is printed to identify
        // a failing round.
        EXPECT_LT(Length(File("cut.mid"), "sequencer"), 0) << cut;
    }
    // Offset 18 is the high byte of the track length, after the 14-byte header and the four
    // letters of the track tag. The length then claims over two billion bytes.
    midi[18] = 0x7F; // track size far past the file
    Write("big.mid", midi);
    EXPECT_EQ(Length(File("big.mid"), "sequencer"), -long(MCIERR_INVALID_FILE));

    EXPECT_EQ(mciSendCommandA(999999, MCI_STATUS, MCI_STATUS_ITEM, 0), MCIERR_INVALID_DEVICE_ID);
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "waveaudio";
    // The type is given but the element flag is not, so there is no file to open.
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&open)), MCIERR_MISSING_PARAMETER);
    const std::string element = KwPlatformFromNativePath(wave.c_str());
    open.lpstrElementName = element.c_str();
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open)), 0u);
    MCI_SET_PARMS frames{};
    frames.dwTimeFormat = 3;
    // A refused time format leaves the device open, so the first close below succeeds. The second
    // fails because the id ended with the first.
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&frames)),
              MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

} // namespace
