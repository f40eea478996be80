/*
 * Checks mapped file views, moves that replace a file, and the chunked multimedia file calls, all
 * on files in one scratch folder. Put and Get move whole files in and out without the calls under
 * test. A mapping goes from file handle to mapping handle to view, and each stage may ask for no
 * more access than the one before it granted. The chunk test first writes a form with two
 * odd-sized chunks and then walks it again, so its offsets follow from the sizes written.
 */
#include "KwPlatformFileMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformFilesExtra.h"
#include "KwPlatformMmio.h"
#include "KwTestTempDir.h"

namespace {

class KwPlatformFileMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwmapping");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }

    std::string Put(const std::string& aName, const std::string& aBytes)
    {
        std::string path = m_dir + "/" + aName;
        // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << aBytes;
        return path;
    }
    static std::string Get(const std::string& aPath) { return KwTestReadFile(aPath); }

    std::string m_dir;
};

TEST_F(KwPlatformFileMappingTest, ViewsKeepTheirObjectAndRefuseWhatTheMappingDoesNotAllow)
{
    // More than 65536 bytes, so that a view can start at the second aligned offset and still have
    // 70000 - 65536 = 4464 bytes to show.
    std::string path = Put("data.bin", std::string(70000, 'q'));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(KwPlatformFileAccess(file), GENERIC_READ);
    // A handle opened for reading only can't back a mapping that allows writes.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // 4096 is a page boundary on common machines, but view offsets must be multiples of 65536.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // The offset is inside the file, yet 65536 + 70000 = 135536 reaches past its 70000 bytes.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 70000), nullptr) << "beyond the mapping";
    // A length of 0 asks for everything from the offset to the end of the mapping.
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_NE(view, nullptr);
    // Both handles are closed before the view is read: the view has to keep the mapping alive by
    // itself.
    EXPECT_TRUE(CloseHandle(mapping));
    CloseHandle(file);
    // Index 4463, the last byte of the 4464 that the view covers.
    EXPECT_EQ(view[70000 - 65536 - 1], 'q') << "the view outlives the handles";
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(KwPlatformFileMappingTest, MovingOverAnExistingFileReplacesItInOneStep)
{
    std::string from = Put("from.txt", "new");
    std::string to = Put("to.txt", "old");
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0)) << "without the flag nothing is replaced";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Get(to), "new");
    // The earlier move took the source away, so the same call now fails for want of a file to
    // move.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::string other = Put("other.txt", "x");
    EXPECT_FALSE(MoveFileExA(other.c_str(), m_dir.c_str(), MOVEFILE_REPLACE_EXISTING)) << "a folder is not replaced";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(KwPlatformFileMappingTest, RiffChunksAreFoundWithinTheirParentAndPadded)
{
    std::string path = m_dir + "/form.riff";
    HMMIO out = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    ASSERT_NE(out, nullptr);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioCreateChunk(out, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    // Three bytes per chunk make each length odd, which forces the padding.
    for (const char* id : {"aaaa", "bbbb"}) {
        MMCKINFO chunk{};
        chunk.ckid = mmioFOURCC(id[0], id[1], id[2], id[3]);
        ASSERT_EQ(mmioCreateChunk(out, &chunk, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioWrite(out, "odd", 3), 3);
        // Ascending finishes the chunk: the length is settled and the pad byte added. The chunk's
        // cksize still says 3, as the pad is not counted.
        ASSERT_EQ(mmioAscend(out, &chunk, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(chunk.cksize, 3u);
    }
    ASSERT_EQ(mmioAscend(out, &form, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioClose(out, 0), MMSYSERR_NOERROR);
    std::string bytes = Get(path);
    // 12 bytes of RIFF id, size and form type, then for each chunk 8 bytes of header, 3 of data
    // and 1 of padding: 36 in all.
    ASSERT_EQ(bytes.size(), 12u + 2 * 12u) << "each odd chunk carries a pad byte";
    // The first chunk's data starts at 12 + 8 = 20. The length 4 is given because the string
    // constructor would otherwise stop at the pad byte.
    EXPECT_EQ(bytes.substr(20, 4), std::string("odd\0", 4));

    HMMIO in = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(in, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioDescend(in, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    // The size field leaves out the id and itself, so it is 36 - 8 = 28.
    EXPECT_EQ(riff.cksize, bytes.size() - 8);
    MMCKINFO second{};
    second.ckid = mmioFOURCC('b', 'b', 'b', 'b');
    ASSERT_EQ(mmioDescend(in, &second, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    // 12 for the form header, 12 for the whole first chunk and 8 for the second one's header make
    // 32.
    EXPECT_EQ(second.dwDataOffset, 32u);
    char text[4] = {};
    EXPECT_EQ(mmioRead(in, text, 3), 3);
    EXPECT_STREQ(text, "odd");
    MMCKINFO missing{};
    missing.ckid = mmioFOURCC('a', 'a', 'a', 'a');
    EXPECT_EQ(mmioDescend(in, &missing, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << "searches go forward only";
    // Offset 12 is the first chunk's header, just behind the form type, so the search that failed
    // above now succeeds.
    EXPECT_EQ(mmioSeek(in, 12, SEEK_SET), 12);
    EXPECT_EQ(mmioDescend(in, &missing, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioClose(in, 0), MMSYSERR_NOERROR);
}

} // namespace
