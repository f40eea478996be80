/*
 * Runs the file streams against real files in the test folder and compares the results with a
 * known byte pattern. The input tests write the pattern, read it back through the mapped window
 * or, once mapping is made to fail, through the handle, and expect the same bytes either way. The
 * output tests look at the file on disk between calls to see when the buffer is written. Both
 * groups also check that a stream takes over the handle it is built from. A test that makes
 * mapping fail sets the hook back to -1 before its checks.
 */
#include "ZrFileStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformFileMapping.h"
#include "ZrTestFiles.h"
#include "ZrTestLogCapture.h"

namespace {

constexpr DWORD kWindow = ZrFileInputStream::kWindowSize;

class ZrFileInputStreamTest : public ZrTestFolder
{
protected:
    // Writes to the same input.bin on each call, and m_bytes follows the latest call only.
    std::string MakeFile(size_t aSize)
    {
        m_bytes = Pattern(aSize);
        std::string path = PathOf("input.bin");
        WriteWhole(path, m_bytes);
        return path;
    }
    std::string ReadAll(ZrFileInputStream& aStream, DWORD aChunk)
    {
        std::string out;
        std::vector<char> chunk(aChunk);
        for (;;) {
            // A short read is not the end: a window that could not be mapped ends a read early.
            DWORD got = aStream.Read(chunk.data(), aChunk);
            // Only a read of 0 bytes ends the loop, so got may be 0 here and the append then adds
            // nothing.
            out.append(chunk.data(), got);
            if (got == 0)
                return out;
        }
    }

    // What the last MakeFile wrote; the tests compare against it.
    std::string m_bytes;
};

TEST_F(ZrFileInputStreamTest, AnEmptyFileIsAtItsEndAtOnce)
{
    ZrFileInputStream stream(ZrStringA(MakeFile(0).c_str()));
    EXPECT_EQ(stream.IsValid(), 1);
    EXPECT_EQ(stream.IsEOS(), 1);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_EQ(stream.GetSize(), 0u);
    // 77 is a marker: GetBuffer has to leave the count alone when it returns null.
    DWORD got = 77;
    EXPECT_EQ(stream.GetBuffer(10, got), nullptr);
    EXPECT_EQ(got, 77u);
}

TEST_F(ZrFileInputStreamTest, ReadsCrossWindowsInOrder)
{
    // Sizes around the window: within one, exactly one, one byte more, several and a tail.
    for (size_t size : {size_t(1000), size_t(kWindow), size_t(kWindow) + 1, size_t(3) * kWindow + 12345}) {
        // A full read of kWindow + 1 bytes has to cross a window border wherever it starts. The
        // odd 700001 makes reads start at changing offsets within a window.
        for (DWORD chunk : {DWORD(4096), DWORD(kWindow + 1), DWORD(700001)}) {
            ZrFileInputStream stream(ZrStringA(MakeFile(size).c_str()));
            EXPECT_EQ(stream.GetSize(), size);
            // Compared inside EXPECT_TRUE, so a mismatch prints the size and chunk and not the
            // whole content.
            EXPECT_TRUE(ReadAll(stream, chunk) == m_bytes) << "size " << size << " chunk " << chunk;
            EXPECT_EQ(stream.IsEOS(), 1);
            EXPECT_EQ(stream.GetCurrentPos(), size);
        }
    }
}

TEST_F(ZrFileInputStreamTest, AReadPastAWholeWindowFileGivesTheWindow)
{
    ZrFileInputStream stream(ZrStringA(MakeFile(kWindow).c_str()));
    std::vector<char> out(kWindow + 1);
    // The request is one byte longer than the file, whose end falls on the window border, so no
    // further window is there to map. The read has to return the bytes it has.
    EXPECT_EQ(stream.Read(out.data(), kWindow + 1), kWindow);
    EXPECT_EQ(stream.IsEOS(), 1);
    EXPECT_EQ(std::memcmp(out.data(), m_bytes.data(), kWindow), 0);
}

// One seek: the stream is first placed at m_start, then moved by m_offset from m_origin.
struct SeekCase
{
    LONGLONG m_start;
    LONGLONG m_offset;
    tagSTREAM_SEEK m_origin;
    // What Seek returns, 1 or 0. A refused seek leaves the position at m_start.
    int m_result;
    LONGLONG m_position; // -1: the file size
};

TEST_F(ZrFileInputStreamTest, SeeksLandWhereTheOriginSaysOrFail)
{
    // Two whole windows and 500 bytes, so that 500 back from the end lands exactly on a window
    // border.
    const LONGLONG size = 2 * kWindow + 500;
    // An absolute position outside 0 to size is refused, while a relative one is clamped: from 5,
    // a step of -10 gives 0, and 10 past the end gives the size. In the last row the cast has to
    // come before the minus, because negating the unsigned kWindow would give a large positive
    // step.
    const SeekCase rows[] = {
        {0, size, STREAM_SEEK_SET, 1, -1},
        {0, size + 1, STREAM_SEEK_SET, 0, 0},
        {7, -1, STREAM_SEEK_SET, 0, 7},
        {5, -10, STREAM_SEEK_CUR, 1, 0},
        {0, 10, STREAM_SEEK_END, 1, -1},
        {0, -500, STREAM_SEEK_END, 1, 2 * kWindow},
        {100, kWindow, STREAM_SEEK_CUR, 1, kWindow + 100},
        {0, 3, static_cast<tagSTREAM_SEEK>(3), 0, 0},
        {kWindow + 9, -(LONGLONG)kWindow, STREAM_SEEK_CUR, 1, 9},
    };
    MakeFile(static_cast<size_t>(size));
    for (bool mapped : {true, false}) {
        for (const SeekCase& row : rows) {
            if (!mapped)
                KwPlatformMapViewFailForTesting(0, 1000); // the stream reads through the handle
            ZrFileInputStream stream(ZrStringA(PathOf("input.bin").c_str()));
            // The failures cover the constructor only; the seeks and reads below run with the hook
            // off.
            KwPlatformMapViewFailForTesting(-1);
            ASSERT_EQ(stream.Seek(row.m_start, STREAM_SEEK_SET), 1);
            EXPECT_EQ(stream.Seek(row.m_offset, row.m_origin), row.m_result) << row.m_start << " " << row.m_offset;
            LONGLONG want = row.m_position < 0 ? size : row.m_position;
            EXPECT_EQ(stream.GetCurrentPos(), static_cast<ULONGLONG>(want)) << row.m_start << " " << row.m_offset;
            EXPECT_EQ(stream.IsEOS(), want == size ? 1 : 0);
            char bytes[600];
            // 600 is more than the 500 byte tail: from 2 * kWindow the read gives min(600, 500) =
            // 500 bytes, and from the end it gives 0.
            DWORD got = stream.Read(bytes, sizeof(bytes));
            // Fatal, because got is the length of the comparison below.
            ASSERT_EQ(got, std::min<LONGLONG>(600, size - want));
            EXPECT_EQ(std::memcmp(bytes, m_bytes.data() + want, got), 0) << "mapped " << mapped;
        }
    }
}

TEST_F(ZrFileInputStreamTest, AWindowThatCannotBeMappedLeavesReadingToTheHandle)
{
    MakeFile(3 * kWindow);
    ZrTestLogCapture log;
    ZrFileInputStream stream(ZrStringA(PathOf("input.bin").c_str()));
    // Set after the constructor has run, so the failure hits when the window has to move and not
    // when it is first mapped.
    KwPlatformMapViewFailForTesting(0, 1);
    std::string out = ReadAll(stream, 100000);
    KwPlatformMapViewFailForTesting(-1);
    EXPECT_TRUE(out == m_bytes) << "bytes lost or repeated where the window could not move";
    // One message for the whole file, although it spans three windows.
    EXPECT_EQ(log.Count("'MapViewOfFileEx' failed"), 1u);
}

TEST_F(ZrFileInputStreamTest, MappingFailuresAtConstructionAreLoggedNotThrown)
{
    std::string path = MakeFile(5000);
    ZrTestLogCapture log;
    KwPlatformMapViewFailForTesting(0, 1);
    ZrFileInputStream stream(ZrStringA(path.c_str()));
    KwPlatformMapViewFailForTesting(-1);
    // The logged text names the constructor together with the path it was given.
    EXPECT_EQ(log.Count(std::string("'ZrFileInputStream::ZrFileInputStream(") + path + "): MapViewOfFileEx' failed"),
              1u);
    // No byte may be missing, even though the mapping failed before the first read.
    EXPECT_TRUE(ReadAll(stream, 999) == m_bytes);
}

TEST_F(ZrFileInputStreamTest, ConstructionFailuresThrowAndStreamsMove)
{
    EXPECT_THROW(ZrFileInputStream(ZrStringA(PathOf("missing").c_str())), ZrException);
    ZrFile none;
    // The braces matter: with parentheses the statement would declare a new variable called none
    // instead of building a stream from the one above.
    EXPECT_THROW(ZrFileInputStream{none}, ZrException);

    ZrFile file;
    ASSERT_EQ(file.Open(MakeFile(kWindow + 10).c_str(), ZR_FILE_READ), 0);
    ZrFileInputStream first(file);
    EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE) << "the stream takes the handle";
    char head[5];
    ASSERT_EQ(first.Read(head, 5), 5u);
    // Copying from a stream moves it: second takes the file and the position 5, and first is left
    // invalid, reading 0 bytes.
    ZrFileInputStream second(first);
    EXPECT_EQ(first.IsValid(), 0);
    EXPECT_EQ(first.Read(head, 5), 0u);
    EXPECT_EQ(second.GetCurrentPos(), 5u);
    // This rewrites input.bin with 10 bytes and gives third a file of its own, which the
    // assignment below has to replace.
    ZrFileInputStream third(ZrStringA(MakeFile(10).c_str()));
    third = second;
    EXPECT_EQ(second.IsValid(), 0);
    // The name input.bin now stands for 10 bytes, but third must answer for the file it took over
    // from second.
    EXPECT_EQ(third.GetSize(), kWindow + 10u);
}

class ZrFileOutputStreamTest : public ZrTestFolder
{};

TEST_F(ZrFileOutputStreamTest, SmallWritesWaitInTheBufferLargeOnesGoStraightThrough)
{
    std::string path = PathOf("out.bin");
    // Exactly one buffer full, the smallest size shown here to bypass the buffer.
    std::string big = Pattern(ZrFileOutputStream::kBufferSize);
    {
        ZrFileOutputStream stream(ZrStringA(path.c_str()), 0);
        EXPECT_EQ(stream.Write(big.data(), ZrFileOutputStream::kBufferSize - 1), ZrFileOutputStream::kBufferSize - 1);
        EXPECT_EQ(ReadWhole(path).size(), 0u) << "kept in the buffer";
        // This byte would fill the buffer exactly. The stream writes out the waiting kBufferSize -
        // 1 bytes first and keeps only the x.
        EXPECT_EQ(stream.Write("x", 1), 1u);
        EXPECT_EQ(ReadWhole(path).size(), ZrFileOutputStream::kBufferSize - 1) << "the full buffer went first";
        EXPECT_EQ(stream.Flush(), 1);
        EXPECT_EQ(ReadWhole(path).size(), ZrFileOutputStream::kBufferSize);
        EXPECT_EQ(stream.Flush(), 1) << "nothing left to flush is no failure";
        EXPECT_EQ(stream.Write(big.data(), ZrFileOutputStream::kBufferSize), ZrFileOutputStream::kBufferSize);
        EXPECT_EQ(ReadWhole(path).size(), 2 * ZrFileOutputStream::kBufferSize) << "written directly";
        EXPECT_EQ(stream.GetPosition(), 2ull * ZrFileOutputStream::kBufferSize);
        // Never flushed by the test: closing the stream at the end of the block has to write it.
        EXPECT_EQ(stream.Write("tail", 4), 4u);
    }
    std::string whole = ReadWhole(path);
    EXPECT_TRUE(whole == big.substr(0, big.size() - 1) + "x" + big + "tail");
}

TEST_F(ZrFileOutputStreamTest, SetPositionWritesTheBufferFirst)
{
    std::string path = PathOf("pos.bin");
    {
        ZrFileOutputStream stream(ZrStringA(path.c_str()), 0);
        stream.Write("0123456789", 10);
        // The position counts buffered bytes too, so after ten of them 10 is the current place.
        EXPECT_EQ(stream.SetPosition(10), 1) << "already there";
        // The ten waiting bytes belong at 0 to 9 and have to reach the file before the position
        // moves. The "ab" below then replaces "23".
        EXPECT_EQ(stream.SetPosition(2), 1);
        EXPECT_EQ(stream.GetPosition(), 2u);
        stream.Write("ab", 2);
        // A negative position is refused and changes nothing: the position stays at 2 + 2 = 4.
        EXPECT_EQ(stream.SetPosition(-1), 0);
        EXPECT_EQ(stream.GetPosition(), 4u);
    }
    EXPECT_EQ(ReadWhole(path), "01ab456789");
}

TEST_F(ZrFileOutputStreamTest, HandlesAndNamesOpenWhereTheAppendFlagSays)
{
    std::string path = PathOf("existing.bin");
    struct Row
    {
        bool m_byName;
        int m_append;
        const char* m_want;
    } rows[] = {
        {false, 0, "NEW content"}, // overwrites from the start, keeps the tail
        {false, 1, "old contentNEW"}, // position at the old size
        {true, 0, "NEW"}, // truncated when opened
        {true, 1, "old contentNEW"},
    };
    for (const Row& row : rows) {
        // Each row starts from the same 11 bytes, since the row before has changed the file.
        WriteWhole(path, "old content");
        if (row.m_byName) {
            ZrFileOutputStream stream(ZrStringA(path.c_str()), row.m_append);
            stream.Write("NEW", 3);
        } else {
            ZrFile file;
            ASSERT_EQ(file.Open(path.c_str(), ZR_FILE_READWRITE), 0);
            ZrFileOutputStream stream(file, row.m_append);
            EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);
            // 11 is the length of "old content". Without the append flag writing starts at 0, so
            // NEW replaces just "old".
            EXPECT_EQ(stream.GetPosition(), row.m_append ? 11u : 0u);
            stream.Write("NEW", 3);
        }
        EXPECT_EQ(ReadWhole(path), row.m_want) << row.m_byName << row.m_append;
    }
}

TEST_F(ZrFileOutputStreamTest, AHandleThatCannotWriteIsRefusedWithoutTouchingTheFile)
{
    std::string path = PathOf("readonly-handle.bin");
    WriteWhole(path, "unchanged");
    ZrFile file;
    ASSERT_EQ(file.Open(path.c_str(), ZR_FILE_READ), 0);
    // The append flag is set and the file can be opened, so the refusal has to come from the
    // missing write access.
    EXPECT_THROW(ZrFileOutputStream(file, 1), ZrException);
    EXPECT_EQ(ReadWhole(path), "unchanged");
    ZrFile none;
    EXPECT_THROW(ZrFileOutputStream(none, 0), ZrException);
    EXPECT_THROW(ZrFileOutputStream(ZrStringA(PathOf("no/such/folder").c_str()), 0), ZrException);
}

TEST_F(ZrFileOutputStreamTest, AReadOnlyFileOpenedForAppendingLosesTheAttribute)
{
    std::string path = PathOf("readonly.bin");
    WriteWhole(path, "head");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    {
        // Opening by name has to clear the read-only attribute before the file can be written.
        ZrFileOutputStream stream(ZrStringA(path.c_str()), 1);
        stream.Write("+tail", 5);
    }
    EXPECT_EQ(ReadWhole(path), "head+tail");
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(ZrFileOutputStreamTest, AShortWriteKeepsTheBytesAndFailsTheStream)
{
    // A file system that is full: /dev/full takes no byte.
    ZrFile file;
    ASSERT_EQ(file.Open("/dev/full", ZR_FILE_WRITE), 0);
    // Created before the stream and outside its block, so that it also catches what closing the
    // stream logs.
    ZrTestLogCapture log;
    {
        ZrFileOutputStream stream(file, 0);
        // Succeeds because the three bytes only go into the buffer; the device refuses them at the
        // Flush below.
        EXPECT_EQ(stream.Write("abc", 3), 3u);
        EXPECT_EQ(stream.Flush(), 0);
        EXPECT_EQ(stream.HasFailed(), 1);
        EXPECT_EQ(stream.Write("more", 4), 0u) << "a failed stream takes no more";
        EXPECT_EQ(stream.Flush(), 0) << "the failure stays reported";
    }
    // The count is 3 and not 7: "abc" is still held, while "more" was never accepted.
    EXPECT_EQ(log.Count("Error: ZrFileOutputStream: 3 bytes could not be written before closing"), 1u);
}

} // namespace
