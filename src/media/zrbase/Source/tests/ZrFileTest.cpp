/*
 * Checks opening files, the life of a temporary file and file mappings, all against real files in
 * the test folder. A table of flag words drives the open tests, and failures are compared as
 * HRESULT values that carry the system error code. Temporary files go through Create, HandsOff,
 * HandsOn and Close, where the path outlives the released handle and Close moves the file to its
 * target or deletes it. The mapping tests cover views of files and named memory shared between
 * several mapping objects.
 */
#include "ZrFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ZrResults.h"
#include "ZrTestFiles.h"

namespace {

// System error 2, file not found, in HRESULT form: 0x80070000 plus the code. The cast is needed
// because the value does not fit a positive 32-bit signed number.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);

// One open call, with the state of the file before and after it.
struct OpenCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* m_name;
    DWORD m_flags;
    bool m_exists;
    HRESULT m_result;
    // An empty string means that the file exists with no content, which is not the same as
    // nullptr.
    const char* m_contentAfter; // nullptr: no file
};

class ZrFileOpenTest : public ZrTestFolder, public ::testing::WithParamInterface<OpenCase>
{};

TEST_P(ZrFileOpenTest, CreationFlagsDecideBetweenOpeningCreatingAndTruncating)
{
    const OpenCase& row = GetParam();
    std::string path = PathOf("file.bin");
    if (row.m_exists)
        WriteWhole(path, "old content");
    ZrFile file;
    EXPECT_EQ(file.Open(path.c_str(), row.m_flags), row.m_result);
    // The handle is valid exactly when Open returned 0.
    EXPECT_EQ(file.handle != INVALID_HANDLE_VALUE, row.m_result == 0);
    // Also runs after a failed open, when there is no handle to close.
    file.Close();
    if (row.m_contentAfter == nullptr)
        EXPECT_FALSE(Exists(path));
    else
        EXPECT_EQ(ReadWhole(path), row.m_contentAfter);
}

// The rows show two bits at work: 0x1000 lets a missing file be made, and 0x2000 keeps the content
// of an existing one. 0x3001 has both, so it never fails for a missing file and never truncates;
// 0x1001 truncates.
INSTANTIATE_TEST_SUITE_P(Rows, ZrFileOpenTest,
                         ::testing::Values(OpenCase{"CreateTruncatesExisting", 0x1001, true, 0, ""},
                                           OpenCase{"CreateMakesMissing", 0x1001, false, 0, ""},
                                           OpenCase{"OpenAlwaysKeepsExisting", 0x3001, true, 0, "old content"},
                                           OpenCase{"OpenAlwaysMakesMissing", 0x3001, false, 0, ""},
                                           OpenCase{"KeepAloneOpensExisting", 0x2001, true, 0, "old content"},
                                           OpenCase{"KeepAloneNeedsTheFile", 0x2001, false, kFileNotFound, nullptr},
                                           OpenCase{"ReadNeedsTheFile", 0x8000, false, kFileNotFound, nullptr},
                                           OpenCase{"ReadOpensExisting", 0x8000, true, 0, "old content"}),
                         [](const ::testing::TestParamInfo<OpenCase>& aInfo) {
                             return std::string(aInfo.param.m_name);
                         });

class ZrFileTest : public ZrTestFolder
{};

TEST_F(ZrFileTest, AccessFollowsTheFlagWordAndAFailedOpenKeepsTheHandle)
{
    std::string path = PathOf("access.bin");
    ZrFile file;
    ASSERT_EQ(file.Open(path.c_str(), ZR_FILE_WRITE | ZR_FILE_CREATE | ZR_FILE_NOINHERIT | ZR_FILE_WRITE_THROUGH), 0);
    DWORD done = 0;
    EXPECT_TRUE(::WriteFile(file.handle, "abc", 3, &done, nullptr));
    char byte;
    // The handle is good, as the write above shows, so the read fails for lack of access.
    EXPECT_FALSE(::ReadFile(file.handle, &byte, 1, &done, nullptr)) << "opened for writing only";
    HANDLE before = file.handle;
    // System error 3, path not found: here the folder is missing and not just the file, which
    // would give error 2.
    EXPECT_EQ(file.Open(PathOf("missing/x").c_str(), ZR_FILE_READ), static_cast<HRESULT>(0x80070003u));
    // Open on an object that already holds a file must not drop that file when the new one cannot
    // be opened.
    EXPECT_EQ(file.handle, before);
    file.Close();

    ZrFile reader;
    // The two access hints contradict each other, yet giving both must not make the open fail.
    ASSERT_EQ(reader.Open(path.c_str(), ZR_FILE_READ | ZR_FILE_SEQUENTIAL_SCAN | ZR_FILE_RANDOM_ACCESS), 0);
    // Zeroed and one byte longer than the text, so the three bytes read end in a null for the
    // string comparison.
    char text[4] = {};
    EXPECT_TRUE(::ReadFile(reader.handle, text, 3, &done, nullptr));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(::WriteFile(reader.handle, "x", 1, &done, nullptr)) << "opened for reading only";
}

class ZrTemporaryFileTest : public ZrTestFolder
{
protected:
    // Writes at the handle's current position without seeking, so the text lands at the end only
    // if the handle already stands there. The test of HandsOn relies on this.
    void Append(ZrTemporaryFile& aFile, const char* aText)
    {
        DWORD done = 0;
        ASSERT_TRUE(::WriteFile(aFile.handle, aText, static_cast<DWORD>(std::strlen(aText)), &done, nullptr));
    }
};

TEST_F(ZrTemporaryFileTest, AFolderTooLongForTheNameBufferIsRefused)
{
    ZrTemporaryFile file;
    // 260 letters already equal MAX_PATH, before any file name is added.
    EXPECT_EQ(file.Create(ZrStringA(std::string(260, 'd').c_str()), GENERIC_READ | GENERIC_WRITE),
              ZR_DISP_E_BUFFERTOOSMALL);
    EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);
    // Failing HRESULT values are negative, so this accepts whichever error the system reports.
    EXPECT_LT(file.Create(ZrStringA(PathOf("no-such-folder").c_str()), GENERIC_WRITE), 0);
}

TEST_F(ZrTemporaryFileTest, AnEmptyFolderIsTheSystemsTemporaryFolder)
{
    const char* old = std::getenv("TMPDIR");
    // A copy is needed because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", m_dir.c_str(), 1);
    ZrTemporaryFile file;
    HRESULT hr = file.Create(ZrStringA(""), GENERIC_READ | GENERIC_WRITE);
    // TMPDIR is put back before the first assertion, so that a failure here does not change the
    // temporary folder for later tests.
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_EQ(hr, 0);
    std::string name = file.path.c_str();
    std::string native = KwPlatformToNativePath(name.c_str());
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(native.rfind(m_dir + "/TFR", 0), 0u) << native;
    EXPECT_TRUE(Exists(native));
    file.Close(ZrStringA(""));
    EXPECT_FALSE(Exists(native)) << "an empty target deletes the file";
}

TEST_F(ZrTemporaryFileTest, ReleasedFilesReopenAtTheirEndAndMoveToTheirTarget)
{
    for (bool targetExists : {true, false}) {
        std::string target = PathOf(targetExists ? "existing.txt" : "new.txt");
        // Longer than the new content, so bytes left over from the old target would show in the
        // comparison.
        if (targetExists)
            WriteWhole(target, "the old target, longer than the new one");
        ZrTemporaryFile file;
        ASSERT_EQ(file.Create(ZrStringA(m_dir.c_str()), GENERIC_READ | GENERIC_WRITE), 0);
        Append(file, "first ");
        // Gives up the handle but keeps the path, which HandsOn and Close need later.
        EXPECT_EQ(file.HandsOff(), 0);
        EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(file.HandsOff(), 0) << "twice is harmless";
        // The file grows while it is released. HandsOn has to go to the new end; returning to the
        // old position 6, after "first ", would overwrite part of the edit.
        WriteWhole(KwPlatformToNativePath(file.path.c_str()), "first, edited by another party ");
        ASSERT_EQ(file.HandsOn(), 0);
        Append(file, "second");
        // Taken before Close, to check afterwards that nothing is left under the temporary name.
        std::string temporary = KwPlatformToNativePath(file.path.c_str());
        EXPECT_EQ(file.Close(ZrStringA(target.c_str())), 0);
        EXPECT_EQ(ReadWhole(target), "first, edited by another party second");
        EXPECT_FALSE(Exists(temporary));
    }
}

TEST_F(ZrTemporaryFileTest, AFailedMoveKeepsTheOldTarget)
{
    std::string target = PathOf("kept.txt");
    WriteWhole(target, "precious");
    ZrTemporaryFile file;
    ASSERT_EQ(file.Create(ZrStringA(m_dir.c_str()), GENERIC_WRITE), 0);
    std::string temporary = KwPlatformToNativePath(file.path.c_str());
    file.HandsOff();
    // With the temporary file gone the move in Close has no source and must fail before it touches
    // the target.
    ASSERT_EQ(std::remove(temporary.c_str()), 0);
    EXPECT_EQ(file.Close(ZrStringA(target.c_str())), kFileNotFound);
    EXPECT_EQ(ReadWhole(target), "precious") << "the old target was deleted before a rename that failed";
    EXPECT_EQ(file.HandsOn(), kFileNotFound);
}

class ZrFileMappingTest : public ZrTestFolder
{};

TEST_F(ZrFileMappingTest, SizeZeroMapsFromTheOffsetToTheEnd)
{
    std::string path = PathOf("mapped.bin");
    std::string bytes = Pattern(3 * 65536 + 100);
    WriteWhole(path, bytes);
    ZrFile file;
    ASSERT_EQ(file.Open(path.c_str(), ZR_FILE_READ), 0);
    ZrFileMapping mapping;
    ASSERT_EQ(mapping.MapFile(file.handle, 0, PAGE_READONLY, FILE_MAP_READ, 65536), 0);
    // From offset 65536 to the end are 2 * 65536 + 100 = 131172 bytes.
    EXPECT_EQ(mapping.viewSize, bytes.size() - 65536);
    EXPECT_EQ(mapping.offsetLow, 65536u);
    EXPECT_EQ(std::memcmp(mapping.GetView(), bytes.data() + 65536, mapping.viewSize), 0);
    EXPECT_EQ(mapping.Unmap(), 0);
    EXPECT_EQ(mapping.GetView(), nullptr);
    EXPECT_EQ(mapping.Unmap(), 0) << "an empty object";
}

TEST_F(ZrFileMappingTest, ALargerSizeGrowsAWritableFile)
{
    std::string path = PathOf("grown.bin");
    WriteWhole(path, "12345");
    ZrFile file;
    ASSERT_EQ(file.Open(path.c_str(), ZR_FILE_READWRITE), 0);
    {
        ZrFileMapping mapping;
        // Asking for 8192 bytes of a 5 byte file extends the file itself to that size.
        ASSERT_EQ(mapping.MapFile(file.handle, 8192, PAGE_READWRITE, FILE_MAP_WRITE, 0), 0);
        EXPECT_EQ(mapping.viewSize, 8192u);
        // The last byte of the view; finding it in the file shows that the whole grown range is
        // backed by it.
        static_cast<char*>(mapping.GetView())[8191] = 'Z';
    }
    file.Close();
    std::string grown = ReadWhole(path);
    ASSERT_EQ(grown.size(), 8192u);
    EXPECT_EQ(grown.substr(0, 5), "12345");
    EXPECT_EQ(grown.back(), 'Z');

    ZrFile reader;
    ASSERT_EQ(reader.Open(path.c_str(), ZR_FILE_READ), 0);
    ZrFileMapping refused;
    // System error 5, access denied: a handle opened for reading cannot carry a writable mapping.
    EXPECT_EQ(refused.MapFile(reader.handle, 0, PAGE_READWRITE, FILE_MAP_WRITE, 0), static_cast<HRESULT>(0x80070005u));
    EXPECT_EQ(refused.mapping, nullptr);
    // System error 1132, a badly aligned mapping: 100 is no multiple of the 65536 byte
    // granularity.
    EXPECT_EQ(refused.MapFile(reader.handle, 0, PAGE_READONLY, FILE_MAP_READ, 100), static_cast<HRESULT>(0x8007046Cu))
        << "an offset off the granularity";
    EXPECT_EQ(refused.mapping, nullptr) << "a failed view closes its mapping object";
}

TEST_F(ZrFileMappingTest, NamedMemoryIsSharedAndTellsWhetherItExisted)
{
    ZrFileMapping first;
    // Neither 0 nor 1, so the check below fails if MapSharedMem does not set it.
    int existed = -1;
    ASSERT_EQ(first.MapSharedMem(4096, "zr-test-shared", &existed, nullptr, PAGE_READWRITE, FILE_MAP_ALL_ACCESS), 0);
    EXPECT_EQ(existed, 0);
    // Six bytes, so the closing null is shared too and the other views can be compared as strings.
    std::memcpy(first.GetView(), "hello", 6);
    ZrFileMapping second;
    ASSERT_EQ(second.MapSharedMem(4096, "zr-test-shared", &existed, nullptr, PAGE_READWRITE, FILE_MAP_ALL_ACCESS), 0);
    EXPECT_EQ(existed, 1);
    EXPECT_STREQ(static_cast<char*>(second.GetView()), "hello");
    ZrFileMapping opened;
    ASSERT_EQ(opened.OpenMapping("zr-test-shared", 4096, FILE_MAP_READ, 0), 0);
    EXPECT_STREQ(static_cast<char*>(opened.GetView()), "hello");
    EXPECT_EQ(opened.viewSize, 4096u);

    ZrFileMapping missing;
    EXPECT_EQ(missing.OpenMapping("zr-test-no-such-name", 4096, FILE_MAP_READ, 0), kFileNotFound);
    EXPECT_EQ(missing.mapping, nullptr);
    // The name lives as long as one of the three still uses the memory, so all have to unmap
    // before the lookup below can fail.
    first.Unmap();
    second.Unmap();
    opened.Unmap();
    EXPECT_EQ(missing.OpenMapping("zr-test-shared", 4096, FILE_MAP_READ, 0), kFileNotFound)
        << "the memory goes with its last user";
}

} // namespace
