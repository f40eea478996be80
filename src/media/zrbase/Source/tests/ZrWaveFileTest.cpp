/*
 * Tests the wave file class by writing files and taking their bytes apart, by feeding it files
 * built by hand, and by exchanging files with outside audio tools. Small builders put together
 * RIFF bytes, including headers that lie about their size, and a chunk walker reads back what the
 * class wrote. Errors are judged by the result code and by one expected log line, and an injection
 * hook makes a chosen multimedia call fail after a given number of successes. Since the sizes in
 * the headers are right only after Close, the files are examined once the writer has closed or
 * been destroyed.
 */
#include "ZrWaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTool.h"
#include "ZrResults.h"
#include "ZrTestFiles.h"
#include "ZrTestLogCapture.h"

namespace {

// Copies the bytes because a chunk field may lie at an unaligned offset. The value is taken in the
// machine's byte order, which must be little-endian as in RIFF, and the caller makes sure that
// four bytes are there.
DWORD Dword(const std::string& aBytes, size_t aAt)
{
    DWORD value = 0;
    std::memcpy(&value, aBytes.data() + aAt, 4);
    return value;
}

// The chunks of a RIFF form in file order: identifier, data offset, size.
struct ZrTestChunk
{
    std::string m_id;
    size_t m_offset;
    DWORD m_size;
};

std::vector<ZrTestChunk> ChunksOf(const std::string& aBytes)
{
    std::vector<ZrTestChunk> chunks;
    // The chunks begin after the 12 bytes of identifier, size and form. A chunk has a header of 8
    // bytes and is padded to an even length that its size does not count: 3 bytes of data at 12
    // put the next chunk at 12 + 8 + 3 + 1 = 24.
    for (size_t at = 12; at + 8 <= aBytes.size();) {
        DWORD size = Dword(aBytes, at + 4);
        chunks.push_back({aBytes.substr(at, 4), at + 8, size});
        at += 8 + size + (size & 1);
    }
    return chunks;
}

std::string Riff(const std::string& aBody, const char* aForm = "WAVE", const char* aId = "RIFF")
{
    std::string bytes = std::string(aId, 4);
    // The RIFF size counts the form and the body but not the 8 bytes before them, so an empty body
    // gives 4.
    DWORD size = static_cast<DWORD>(aBody.size() + 4);
    bytes.append(reinterpret_cast<const char*>(&size), 4);
    return bytes + std::string(aForm, 4) + aBody;
}

// Gives one chunk with its header. aClaimed writes a false size for the tests of broken files; the
// default 0xFFFFFFFF means the true size and so cannot itself be claimed. The padding follows the
// real data, not the claim.
std::string Chunk(const char* aId, const std::string& aData, DWORD aClaimed = 0xFFFFFFFFu)
{
    DWORD size = aClaimed != 0xFFFFFFFFu ? aClaimed : static_cast<DWORD>(aData.size());
    std::string bytes = std::string(aId, 4);
    bytes.append(reinterpret_cast<const char*>(&size), 4);
    bytes += aData;
    if (aData.size() & 1)
        bytes += '\0';
    return bytes;
}

// Builds the body of a format chunk. A negative aExtra gives the 16 bytes without the extra-size
// word, 0 gives 18 bytes with a zero word, and 2 gives 20 bytes, the word being 2 and two filler
// bytes following.
std::string Fmt(WORD aTag, WORD aChannels, DWORD aRate, WORD aBits, int aExtra = -1)
{
    WAVEFORMATEX format;
    Zr_SetWaveFormat(&format, aChannels, static_cast<int>(aRate), aBits);
    // Set after the helper has run, because Zr_SetWaveFormat writes the PCM tag.
    format.wFormatTag = aTag;
    std::string bytes(reinterpret_cast<const char*>(&format), aExtra < 0 ? 16 : 18);
    if (aExtra > 0) {
        WORD extra = static_cast<WORD>(aExtra);
        std::memcpy(&bytes[16], &extra, 2);
        bytes += std::string(static_cast<size_t>(aExtra), '\x5a');
    }
    return bytes;
}

class ZrWaveFileTest : public ZrTestFolder
{
protected:
    // Writes a file with the format and the bytes, in pieces of aPiece bytes.
    void WriteWave(const std::string& aPath, WAVEFORMATEX* aFormat, const std::string& aData, size_t aPiece = 1000)
    {
        ZrWaveFile wave;
        ASSERT_EQ(wave.Open(aPath.c_str(), aFormat, ZrWaveFile::ZR_WAVE_OPEN_WRITE), 0);
        // Writing in pieces checks that the class carries its position from call to call. The last
        // piece is the rest: 4001 bytes in pieces of 333 are twelve full ones and one of 5.
        for (size_t at = 0; at < aData.size(); at += aPiece) {
            size_t piece = std::min(aPiece, aData.size() - at);
            DWORD written = 0;
            ASSERT_EQ(wave.Write(static_cast<DWORD>(piece), reinterpret_cast<const unsigned char*>(aData.data() + at),
                                 &written),
                      0);
            ASSERT_EQ(written, piece);
        }
        // Closed by hand and not left to the destructor, so that a failure to complete the sizes
        // is seen.
        ASSERT_EQ(wave.Close(), 0);
    }
    std::string ReadData(ZrWaveFile& aWave, DWORD aPiece = 777)
    {
        std::string out;
        std::vector<unsigned char> piece(aPiece);
        // The end of the data is a successful read of 0 bytes. The odd piece size of 777 makes
        // reads end inside sample frames, and 40000 bytes end with a short piece of 373.
        for (;;) {
            DWORD got = 0;
            EXPECT_EQ(aWave.Read(piece.data(), aPiece, &got), 0);
            out.append(reinterpret_cast<char*>(piece.data()), got);
            if (got == 0)
                return out;
        }
    }
    std::string Run(const std::vector<std::string>& aArgv)
    {
        KwTestCommandResult result = KwTestRunCommand(aArgv);
        EXPECT_EQ(result.status, 0) << aArgv[0];
        return result.output;
    }
};

TEST_F(ZrWaveFileTest, WrittenFilesHaveTheirChunksSizesAndSampleCount)
{
    // The expected format sizes are 16 for PCM, which has no extra-size word, 18 for another tag
    // with no extra bytes, and 18 + 2 = 20 with two of them.
    struct
    {
        const char* m_name;
        WORD m_tag;
        int m_extra;
        DWORD m_fmtSize;
        size_t m_bytes;
    } rows[] = {{"pcm", WAVE_FORMAT_PCM, 0, 16, 4001}, {"alaw", 6, 0, 18, 3000}, {"extra", 0x55, 2, 20, 501}};
    for (const auto& row : rows) {
        // Room for the record and two bytes behind it, since the writer reads cbSize bytes past
        // the end of WAVEFORMATEX.
        std::vector<unsigned char> record(sizeof(WAVEFORMATEX) + 2, 0);
        WAVEFORMATEX* format = reinterpret_cast<WAVEFORMATEX*>(record.data());
        Zr_SetWaveFormat(format, 1, 8000, row.m_tag == WAVE_FORMAT_PCM ? 8 : 8);
        format->wFormatTag = row.m_tag;
        format->cbSize = static_cast<WORD>(row.m_extra);
        std::string path = PathOf(std::string(row.m_name) + ".wav");
        WriteWave(path, format, Pattern(row.m_bytes), 333);
        std::string bytes = ReadWhole(path);
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 4), "WAVE");
        EXPECT_EQ(Dword(bytes, 4), bytes.size() - 8) << row.m_name;
        std::vector<ZrTestChunk> chunks = ChunksOf(bytes);
        ASSERT_EQ(chunks.size(), 3u) << row.m_name;
        EXPECT_EQ(chunks[0].m_id, "fmt ");
        EXPECT_EQ(chunks[0].m_size, row.m_fmtSize) << row.m_name;
        EXPECT_EQ(chunks[1].m_id, "fact");
        // The fact chunk counts frames, not bytes. With one channel of 8 bits a frame is one byte,
        // so both numbers agree here.
        EXPECT_EQ(Dword(bytes, chunks[1].m_offset), row.m_bytes) << "one frame per byte here, not 0";
        EXPECT_EQ(chunks[2].m_id, "data");
        EXPECT_EQ(chunks[2].m_size, row.m_bytes);
        // The odd sizes 4001 and 501 bring one byte of padding and 3000 brings none. The data
        // chunk's own size leaves the padding out.
        EXPECT_EQ(bytes.size(), chunks[2].m_offset + row.m_bytes + (row.m_bytes & 1)) << "the pad byte";
        EXPECT_TRUE(bytes.substr(chunks[2].m_offset, row.m_bytes) == Pattern(row.m_bytes));
    }
}

TEST_F(ZrWaveFileTest, ReadsStopAtTheDataEndAndResetStartsAgain)
{
    WAVEFORMATEX format;
    Zr_SetWaveFormat(&format, 2, 22050, 16);
    std::string path = PathOf("read.wav");
    std::string data = Pattern(40000);
    WriteWave(path, &format, data, 4096);
    ZrWaveFile wave;
    ASSERT_EQ(wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ), 0);
    EXPECT_EQ(wave.IsValid(), 1);
    EXPECT_EQ(wave.GetSize(), 40000u);
    ASSERT_NE(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetFormat()->nBlockAlign, 4);
    // A PCM format chunk of 16 bytes holds no extra-size word, so the reader has to set this field
    // itself.
    EXPECT_EQ(wave.GetFormat()->cbSize, 0);
    std::vector<unsigned char> all(50000);
    DWORD got = 0;
    // Asks for more than there is: the call succeeds and gives the 40000 bytes left, and the next
    // one succeeds with 0.
    EXPECT_EQ(wave.Read(all.data(), 50000, &got), 0);
    EXPECT_EQ(got, 40000u);
    EXPECT_EQ(std::memcmp(all.data(), data.data(), 40000), 0);
    EXPECT_EQ(wave.Read(all.data(), 10, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(wave.ResetFile(), 0);
    EXPECT_TRUE(ReadData(wave) == data);
    EXPECT_EQ(wave.Read(nullptr, 1, &got), E_INVALIDARG);
    DWORD written = 0;
    EXPECT_EQ(wave.Write(1, all.data(), &written), static_cast<HRESULT>(0x80070005u)) << "opened for reading";
    EXPECT_EQ(wave.Close(), 0);
    // Close works once; after it both Close and Read report an object that is not open.
    EXPECT_EQ(wave.Close(), ZR_CO_E_NOTINITIALIZED);
    EXPECT_EQ(wave.Read(all.data(), 1, &got), ZR_CO_E_NOTINITIALIZED);
    EXPECT_EQ(wave.Open(nullptr, nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ), E_INVALIDARG);
}

TEST_F(ZrWaveFileTest, MemoryModeReadsTheCallersBytes)
{
    unsigned char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    WAVEFORMATEX format;
    Zr_SetWaveFormat(&format, 1, 8000, 8);
    ZrWaveFile wave;
    EXPECT_EQ(wave.OpenFromMemory(data, 10, &format, ZrWaveFile::ZR_WAVE_OPEN_WRITE), E_NOTIMPL);
    ASSERT_EQ(wave.OpenFromMemory(data, 10, &format, ZrWaveFile::ZR_WAVE_OPEN_READ), 0);
    // The same pointer comes back, not a copy, so in memory mode the caller's format must live as
    // long as it is used.
    EXPECT_EQ(wave.GetFormat(), &format);
    // IsValid speaks for an open file, so it stays 0 here although reads work.
    EXPECT_EQ(wave.IsValid(), 0);
    unsigned char out[6];
    DWORD got = 0;
    // Ten bytes in reads of 6 come as 6, 4 and 0.
    EXPECT_EQ(wave.Read(out, 6, &got), 0);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(wave.Read(out, 6, &got), 0);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(wave.Read(out, 6, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(wave.ResetFile(), 0);
    EXPECT_EQ(wave.Read(out, 1, &got), 0);
    EXPECT_EQ(out[0], 1);
    DWORD written;
    EXPECT_EQ(wave.Write(1, out, &written), E_NOTIMPL);
    // No file was opened, so Close answers as it does for an object that was never opened.
    EXPECT_EQ(wave.Close(), ZR_CO_E_NOTINITIALIZED);
}

TEST(ZrSetWaveFormatTest, FillsAPcmRecord)
{
    // The sample width is rounded up to whole bytes: 12 bits take 2, so 8000 frames make 16000
    // bytes per second. Six channels of 24 bits give 6 * 3 = 18 bytes a frame and 18 * 48000 =
    // 864000 a second.
    struct
    {
        int m_channels, m_rate, m_bits;
        WORD m_align;
        DWORD m_perSecond;
    } rows[] = {{2, 44100, 16, 4, 176400}, {1, 8000, 12, 2, 16000}, {1, 8000, 8, 1, 8000}, {6, 48000, 24, 18, 864000}};
    for (const auto& row : rows) {
        WAVEFORMATEX format;
        // Filled with ones beforehand, so a field that the function forgot would not pass for 0.
        std::memset(&format, 0xFF, sizeof(format));
        EXPECT_EQ(Zr_SetWaveFormat(&format, row.m_channels, row.m_rate, row.m_bits), 1);
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nBlockAlign, row.m_align);
        EXPECT_EQ(format.nAvgBytesPerSec, row.m_perSecond);
        EXPECT_EQ(format.cbSize, 0);
    }
    EXPECT_EQ(Zr_SetWaveFormat(nullptr, 1, 8000, 8), 0);
}

// One broken file. m_opens marks a fault that lies beyond the headers, so that Open succeeds and
// the first read fails.
struct BadFileCase
{
    const char* m_name;
    std::string m_bytes;
    const char* m_line; // logged at open, or by the first read
    bool m_opens;
};

class ZrWaveFileBadTest : public ZrWaveFileTest, public ::testing::WithParamInterface<BadFileCase>
{};

TEST_P(ZrWaveFileBadTest, BrokenHeadersGetTheirErrorNeverACrash)
{
    const BadFileCase& row = GetParam();
    std::string path = PathOf("bad.wav");
    WriteWhole(path, row.m_bytes);
    ZrTestLogCapture log;
    ZrWaveFile wave;
    HRESULT hr = wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ);
    if (!row.m_opens) {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(wave.IsValid(), 0);
    } else {
        ASSERT_EQ(hr, 0);
        // The claimed data size can be 1 << 30, so the buffer is limited to 100000 bytes instead
        // of following the header.
        std::vector<unsigned char> out(wave.GetSize() < 100000 ? wave.GetSize() : 100000);
        DWORD got = 0;
        EXPECT_EQ(wave.Read(out.data(), static_cast<DWORD>(out.size()), &got), E_FAIL);
        // A failed read still reports how many bytes it delivered before the file ended.
        EXPECT_EQ(got, 4u) << "the bytes that were there";
    }
    EXPECT_EQ(log.Count(std::string("Error: ") + row.m_line), 1u) << row.m_name;
}

// CutInFmt gives its literal a length of 7, because the zero bytes in it would otherwise end the
// string; its chunk claims 16 bytes and has 3. ExtraBeyondChunk names 255 extra bytes in a chunk
// that ends right after the word. HugeChunkBeforeData must not lead the search past the end of the
// file and back to a chunk. DataLongerThanTheFile is the one that opens: its headers are sound,
// but only 4 of the claimed bytes exist.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZrWaveFileBadTest,
    ::testing::Values(
        BadFileCase{"NotRiff", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)), "WAVE", "RIFX"),
                    "ZrWaveFile::ReadMMIO: mmioFOURCC failed", false},
        BadFileCase{"NotWave", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)), "AVI "),
                    "ZrWaveFile::ReadMMIO: mmioFOURCC failed", false},
        BadFileCase{"Empty", "", "ZrWaveFile::ReadMMIO: mmioDescend failed", false},
        BadFileCase{"NoFmt", Riff(Chunk("data", "abc")), "ZrWaveFile::ReadMMIO: mmioDescend failed", false},
        BadFileCase{"ShortFmt", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8).substr(0, 14)) + Chunk("data", "abc")),
                    "ZrWaveFile::ReadMMIO: ckIn.cksize(14) < sizeof(PCMWAVEFORMAT)", false},
        BadFileCase{"CutInFmt",
                    Riff("").substr(0, 12) + Chunk("fmt ", "").substr(0, 4) + std::string("\x10\0\0\0abc", 7),
                    "ZrWaveFile::ReadMMIO: mmioDescend failed", false},
        BadFileCase{
            "ExtraBeyondChunk",
            Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4).substr(0, 16) + std::string("\xff\x00", 2)) + Chunk("data", "abc")),
            "ZrWaveFile::ReadMMIO: mmioRead failed", false},
        BadFileCase{"NoData", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("LIST", "INFOxxxx")),
                    "ZrWaveFile::ResetFile: mmioDescend failed", false},
        BadFileCase{"HugeChunkBeforeData",
                    Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("junk", "", 0xFFFFFFF0u) + Chunk("data", "abc")),
                    "ZrWaveFile::ResetFile: mmioDescend failed", false},
        BadFileCase{"DataLongerThanTheFile", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", "abcd", 1u << 30)),
                    "ZrWaveFile::Read: mmioinfoIn.pchNext == mmioinfoIn.pchEndRead", true}),
    [](const ::testing::TestParamInfo<BadFileCase>& aInfo) { return std::string(aInfo.param.m_name); });

TEST_F(ZrWaveFileTest, AShortNonPcmFormatHasNoExtraBytes)
{
    std::string path = PathOf("short-fmt.wav");
    // The format chunk has 16 bytes although its tag is not PCM. Reading the extra-size word
    // regardless would take the first two letters of the data chunk's identifier as a count.
    WriteWhole(path, Riff(Chunk("fmt ", Fmt(6, 1, 8000, 8)) + Chunk("data", "abcd")));
    ZrWaveFile wave;
    ASSERT_EQ(wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ), 0);
    EXPECT_EQ(wave.GetFormat()->wFormatTag, 6);
    EXPECT_EQ(wave.GetFormat()->cbSize, 0) << "the extra-size word was read from the next chunk";
    EXPECT_EQ(ReadData(wave), "abcd");
}

// Names a call to fail, how many calls of that name succeed first, whether the file is written or
// read, and the line that the failure has to log.
struct InjectedCase
{
    const char* m_call;
    int m_succeedFirst;
    bool m_writing;
    const char* m_line;
};

class ZrWaveFileInjectedTest : public ZrWaveFileTest, public ::testing::WithParamInterface<InjectedCase>
{
protected:
    void TearDown() override
    {
        // Ends the injection even if the test stopped at a failed assertion, before the base class
        // cleans up the folder.
        KwPlatformMmioFailForTesting(nullptr, 0);
        ZrWaveFileTest::TearDown();
    }
};

TEST_P(ZrWaveFileInjectedTest, EachFailedCallLogsItsTextOnce)
{
    const InjectedCase& row = GetParam();
    std::string path = PathOf("injected.wav");
    WAVEFORMATEX format;
    Zr_SetWaveFormat(&format, 1, 8000, 8);
    std::string data = Pattern(20000);
    // A row for reading needs a sound file, so it is written before the failure is armed and
    // before the log is captured.
    if (!row.m_writing)
        WriteWave(path, &format, data);
    ZrTestLogCapture log;
    KwPlatformMmioFailForTesting(row.m_call, row.m_succeedFirst);
    ZrWaveFile wave;
    HRESULT hr = wave.Open(path.c_str(), &format,
                           row.m_writing ? ZrWaveFile::ZR_WAVE_OPEN_WRITE : ZrWaveFile::ZR_WAVE_OPEN_READ);
    // Goes on to the transfer and then to Close only while nothing has failed, so hr ends as the
    // result of the step that the row is aimed at. The 20000 bytes are enough to make Write and
    // Read call mmioAdvance, which two rows need.
    if (hr == 0) {
        DWORD done = 0;
        std::vector<unsigned char> buffer(data.size());
        hr = row.m_writing ? wave.Write(static_cast<DWORD>(data.size()),
                                        reinterpret_cast<const unsigned char*>(data.data()), &done)
                           : wave.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &done);
        if (hr == 0)
            hr = wave.Close();
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(log.Count(std::string("Error: ") + row.m_line), 1u) << row.m_call << " " << row.m_succeedFirst;
    // Disarmed before wave is destroyed, so that its destructor can close the file.
    KwPlatformMmioFailForTesting(nullptr, 0);
}

// The count picks the place when a call is made in several: mmioCreateChunk fails in WriteMMIO at
// 0 and in ResetFile at 3, and mmioAscend fails in WriteMMIO at 1 and in Close at 2 when writing.
// A call of the same name added to or removed from the class therefore shifts these numbers.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZrWaveFileInjectedTest,
    ::testing::Values(InjectedCase{"mmioOpen", 0, true, "ZrWaveFile::Open: mmioOpen failed"},
                      InjectedCase{"mmioCreateChunk", 0, true, "ZrWaveFile::WriteMMIO: mmioCreateChunk failed"},
                      InjectedCase{"mmioWrite", 0, true, "ZrWaveFile::WriteMMIO: mmioWrite failed"},
                      InjectedCase{"mmioAscend", 1, true, "ZrWaveFile::WriteMMIO: mmioAscend failed"},
                      InjectedCase{"mmioCreateChunk", 3, true, "ZrWaveFile::ResetFile: mmioCreateChunk failed"},
                      InjectedCase{"mmioGetInfo", 0, true, "ZrWaveFile::ResetFile: mmioGetInfo failed"},
                      InjectedCase{"mmioAdvance", 0, true, "ZrWaveFile::Write: mmioAdvance failed"},
                      InjectedCase{"mmioSetInfo", 0, true, "ZrWaveFile::Close: mmioSetInfo failed"},
                      InjectedCase{"mmioAscend", 2, true, "ZrWaveFile::Close: mmioAscend failed"},
                      InjectedCase{"mmioDescend", 0, true, "ZrWaveFile::Close: mmioDescend failed"},
                      InjectedCase{"mmioDescend", 0, false, "ZrWaveFile::ReadMMIO: mmioDescend failed"},
                      InjectedCase{"mmioRead", 0, false, "ZrWaveFile::ReadMMIO: mmioRead failed"},
                      InjectedCase{"mmioAscend", 0, false, "ZrWaveFile::ReadMMIO: mmioAscend failed"},
                      InjectedCase{"mmioSeek", 0, false, "ZrWaveFile::ResetFile: mmioSeek failed"},
                      InjectedCase{"mmioDescend", 2, false, "ZrWaveFile::ResetFile: mmioDescend failed"},
                      InjectedCase{"mmioGetInfo", 0, false, "ZrWaveFile::Read: mmioGetInfo failed"},
                      InjectedCase{"mmioAdvance", 0, false, "ZrWaveFile::Read: mmioAdvance failed"},
                      InjectedCase{"mmioSetInfo", 0, false, "ZrWaveFile::Read: mmioSetInfo failed"}));

TEST_F(ZrWaveFileTest, ACloseThatFailedIsFinishedByTheNextOne)
{
    // These are three separate steps of Close. Whichever one fails, the next attempt must complete
    // the file without spoiling what was already done.
    for (const char* call : {"mmioSetInfo", "mmioDescend", "mmioAscend"}) {
        WAVEFORMATEX format;
        Zr_SetWaveFormat(&format, 1, 8000, 8);
        std::string path = PathOf(std::string(call) + ".wav");
        // An odd length, so the padding byte is part of what the second attempt has to get right.
        std::string data = Pattern(10001);
        {
            ZrWaveFile wave;
            ASSERT_EQ(wave.Open(path.c_str(), &format, ZrWaveFile::ZR_WAVE_OPEN_WRITE), 0);
            DWORD written = 0;
            ASSERT_EQ(wave.Write(10001, reinterpret_cast<const unsigned char*>(data.data()), &written), 0);
            // Armed only after the write, so that the failure falls in Close.
            KwPlatformMmioFailForTesting(call, 0);
            EXPECT_EQ(wave.Close(), E_FAIL) << call;
            EXPECT_EQ(wave.IsValid(), 1) << "left open for another try";
            // Must happen inside this block: the destructor at its end makes the second attempt,
            // which has to succeed.
            KwPlatformMmioFailForTesting(nullptr, 0);
        } // the destructor closes it
        ZrWaveFile wave;
        ASSERT_EQ(wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ), 0) << call;
        EXPECT_EQ(wave.GetSize(), 10001u) << call;
        EXPECT_TRUE(ReadData(wave) == data) << call;
        std::string bytes = ReadWhole(path);
        // The data could be read back even with a wrong outer size, so that one is checked on its
        // own.
        EXPECT_EQ(Dword(bytes, 4), bytes.size() - 8) << call;
    }
}

// Files we write, as the outside tools read them.
TEST_F(ZrWaveFileTest, OutsideToolsReadTheFilesWeWrite)
{
    // The row u8odd has 777 bytes of data and so a padding byte, which no tool may count as a
    // frame. The row s16 has 1001 frames of 4 bytes, 4004 in all.
    struct
    {
        const char* m_name;
        WORD m_tag;
        int m_channels, m_rate, m_bits;
        size_t m_frames;
        const char* m_soxEncoding;
        const char* m_ffCodec;
    } rows[] = {{"s16", WAVE_FORMAT_PCM, 2, 44100, 16, 1001, "Signed Integer PCM", "pcm_s16le"},
                {"u8odd", WAVE_FORMAT_PCM, 1, 8000, 8, 777, "Unsigned Integer PCM", "pcm_u8"},
                {"alaw", 6, 1, 8000, 8, 1600, "A-law", "pcm_alaw"}};
    for (const auto& row : rows) {
        WAVEFORMATEX format;
        Zr_SetWaveFormat(&format, row.m_channels, row.m_rate, row.m_bits);
        format.wFormatTag = row.m_tag;
        std::string path = PathOf(std::string(row.m_name) + ".wav");
        WriteWave(path, &format, Pattern(row.m_frames * format.nBlockAlign));
        std::string frames = std::to_string(row.m_frames);
        // The tools are asked for one by one, so a missing one drops its own checks and leaves the
        // others.
        if (KwTestUseTool("soxi")) {
            EXPECT_EQ(Run({"soxi", "-r", path}), std::to_string(row.m_rate) + "\n") << row.m_name;
            EXPECT_EQ(Run({"soxi", "-c", path}), std::to_string(row.m_channels) + "\n") << row.m_name;
            EXPECT_EQ(Run({"soxi", "-s", path}), frames + "\n") << row.m_name;
            EXPECT_EQ(Run({"soxi", "-e", path}), std::string(row.m_soxEncoding) + "\n") << row.m_name;
        }
        if (KwTestUseTool("sndfile-info")) {
            std::string info = Run({"sndfile-info", path});
            EXPECT_NE(info.find("Sample Rate : " + std::to_string(row.m_rate)), std::string::npos) << info;
            EXPECT_NE(info.find("Channels    : " + std::to_string(row.m_channels)), std::string::npos) << info;
            EXPECT_NE(info.find("Frames      : " + frames), std::string::npos) << info;
        }
        if (KwTestUseTool("ffprobe")) {
            // The duration is given in ticks of the stream's time base, which for these files is
            // one sample period, so it equals the number of frames.
            std::string probe =
                Run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts",
                     "-of", "default=noprint_wrappers=1", path});
            EXPECT_EQ(probe, std::string("codec_name=") + row.m_ffCodec +
                                 "\nsample_rate=" + std::to_string(row.m_rate) +
                                 "\nchannels=" + std::to_string(row.m_channels) + "\nduration_ts=" + frames + "\n")
                << row.m_name;
        }
        // Python's wave module does not accept A-law, so that row is left out. It gives the sample
        // width in bytes, hence the division by 8.
        if (row.m_tag == WAVE_FORMAT_PCM && KwTestUseTool("python3")) {
            std::string seen = Run({"python3", "-c",
                                    "import sys, wave\nw = wave.open(sys.argv[1])\n"
                                    "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())",
                                    path});
            EXPECT_EQ(seen, std::to_string(row.m_channels) + " " + std::to_string(row.m_rate) + " " +
                                std::to_string(row.m_bits / 8) + " " + frames + "\n")
                << row.m_name;
        }
    }
}

// Files the outside tools write, as we read them.
TEST_F(ZrWaveFileTest, FilesMadeBySoxAndFfmpegReadCorrectly)
{
    // Both programs are needed here, as they make the files and not just check them.
    KW_TEST_REQUIRE_TOOL("sox");
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // The values after a command are what the reader should find: tag, channels, rate and bits.
    // m_rawMatches is false for the ADPCM and A-law rows, whose data is encoded and would differ
    // from decoded samples.
    struct
    {
        const char* m_name;
        std::vector<std::string> m_make; // "OUT" stands for the file
        WORD m_tag;
        WORD m_channels;
        DWORD m_rate;
        WORD m_bits;
        bool m_rawMatches; // the data is the tool's own raw PCM output
    } rows[] = {
        {"sox-s16",
         {"sox", "-n", "-r", "16000", "-c", "2", "-b", "16", "-e", "signed", "OUT", "synth", "1001s", "sine", "440"},
         1,
         2,
         16000,
         16,
         true},
        {"sox-u8-odd",
         {"sox", "-n", "-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned", "OUT", "synth", "333s", "sine", "300"},
         1,
         1,
         8000,
         8,
         true},
        {"sox-ima",
         {"sox", "-n", "-r", "8000", "-c", "1", "-e", "ima-adpcm", "OUT", "synth", "2000s", "sine", "500"},
         0x11,
         1,
         8000,
         4,
         false},
        {"sox-alaw",
         {"sox", "-n", "-r", "8000", "-c", "1", "-e", "a-law", "OUT", "synth", "1000s", "sine", "500"},
         6,
         1,
         8000,
         8,
         false},
        {"ffmpeg-extensible",
         {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.05", "-ac", "6",
          "-c:a", "pcm_s16le", "-y", "OUT"},
         0xFFFE,
         6,
         8000,
         16,
         true},
        {"ffmpeg-list",
         {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=11025:duration=0.05", "-c:a",
          "pcm_s16le", "-metadata", "title=zr", "-y", "OUT"},
         1,
         1,
         11025,
         16,
         true},
    };
    for (const auto& row : rows) {
        std::string path = PathOf(std::string(row.m_name) + ".wav");
        // A copy, because the rows are read only here and the place holder has to give way to the
        // real path.
        std::vector<std::string> make = row.m_make;
        for (std::string& arg : make)
            if (arg == "OUT")
                arg = path;
        ASSERT_EQ(KwTestRunCommand(make).status, 0) << row.m_name;
        // Makes sure of the row's premise: without a LIST chunk in the file, reading it would not
        // show that the class copes with one.
        if (std::string(row.m_name) == "ffmpeg-list") {
            std::vector<ZrTestChunk> chunks = ChunksOf(ReadWhole(path));
            bool list = false;
            for (const ZrTestChunk& chunk : chunks)
                list = list || chunk.m_id == "LIST";
            EXPECT_TRUE(list) << "the file should carry a LIST chunk";
        }
        ZrWaveFile wave;
        ASSERT_EQ(wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ), 0) << row.m_name;
        const WAVEFORMATEX* format = wave.GetFormat();
        EXPECT_EQ(format->wFormatTag, row.m_tag) << row.m_name;
        EXPECT_EQ(format->nChannels, row.m_channels) << row.m_name;
        EXPECT_EQ(format->nSamplesPerSec, row.m_rate) << row.m_name;
        EXPECT_EQ(format->wBitsPerSample, row.m_bits) << row.m_name;
        if (row.m_tag == 0xFFFE) {
            // The extensible record has 22 bytes beyond the 18 of WAVEFORMATEX, so the reader has
            // to keep the extra bytes and their count.
            EXPECT_EQ(format->cbSize, 22) << "the extensible record";
        }
        std::string data = ReadData(wave);
        // The padding byte must not come out as data: sox-u8-odd has 333 samples of one byte and
        // has to give exactly 333 bytes.
        EXPECT_EQ(data.size(), wave.GetSize()) << row.m_name;
        if (row.m_rawMatches) {
            std::string raw = PathOf(std::string(row.m_name) + ".raw");
            // Wave files hold 8-bit samples unsigned and 16-bit ones signed, so with the matching
            // raw format ffmpeg changes no sample and its output can be compared byte for byte.
            std::string codec = row.m_bits == 8 ? "pcm_u8" : "pcm_s16le";
            ASSERT_EQ(KwTestRunCommand({"ffmpeg", "-v", "error", "-i", path, "-f", row.m_bits == 8 ? "u8" : "s16le",
                                        "-c:a", codec, "-y", raw})
                          .status,
                      0);
            EXPECT_TRUE(data == ReadWhole(raw)) << row.m_name << ": the samples differ from the tool's";
        } else if (KwTestUseTool("soxi")) {
            EXPECT_EQ(Run({"soxi", "-r", path}), std::to_string(row.m_rate) + "\n");
            // Encoded data has no raw output to compare with, so it is enough that some of it was
            // read.
            EXPECT_GT(data.size(), 0u);
        }
    }
}

} // namespace
