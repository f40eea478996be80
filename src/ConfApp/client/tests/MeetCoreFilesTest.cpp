#include "MeetCoreFiles.h"

#include <gtest/gtest.h>

#include "ConfManage.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwTestChild.h"

namespace {

// The folder part of a Windows-form path, with its backslash.
CKwString FolderOf(const CKwString& aPath)
{
    return aPath.substr(0, aPath.rfind('\\') + 1);
}

TEST(MeetCoreFilesTest, ResourceModuleAndMeetingFileByFullPath)
{
    char library[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(GetMeetCoreModule(), library, MAX_PATH), 0u);
    CKwString resources;
    ASSERT_EQ(0, GetResourceModulePath(resources));
    EXPECT_EQ(FolderOf(library) + "kwConfRes.dll", resources);
    EXPECT_EQ(':', resources[1]); // a full path: no search order, no current folder

    // Both libraries are where their paths say, under those names.
    CKwString richEdit;
    ASSERT_EQ(0, GetRichEditModulePath(richEdit));
    EXPECT_EQ(FolderOf(library), FolderOf(richEdit));
    for (const CKwString& path : {resources, richEdit}) {
        HMODULE module = LoadLibraryA(path.c_str());
        EXPECT_NE(nullptr, module) << path;
        FreeLibrary(module);
    }

    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    CKwString meeting;
    ASSERT_EQ(0, GetMeetingFilePath(meeting));
    EXPECT_EQ(FolderOf(program) + "Vantorel.ini", meeting);
    // Not the current folder's file, wherever the process stands.
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA("C:\\");
    CKwString again;
    GetMeetingFilePath(again);
    EXPECT_EQ(meeting, again);
    SetCurrentDirectoryA(current);
}

TEST(MeetCoreFilesTest, DISABLED_FolderWithoutDriveLetter)
{
    CKwString folder;
    EXPECT_EQ(-1, GetModuleDirectory(nullptr, folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('\\', folder.front()); // the path as cut, outside every drive
    EXPECT_EQ('\\', folder.back());
    // The files are still named from it, and it still names the program's folder.
    CKwString meeting;
    EXPECT_EQ(-1, GetMeetingFilePath(meeting));
    EXPECT_EQ(folder + "Vantorel.ini", meeting);
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    EXPECT_EQ(FolderOf(program), folder);
}

TEST(MeetCoreFilesTest, ModuleOutsideTheDriveRootGivesMinusOneAndTheCutFolder)
{
    EXPECT_EQ(0, KwTestRunChild("MeetCoreFilesTest.DISABLED_FolderWithoutDriveLetter", "KW_DRIVE_ROOT",
                                "/nonexistent-kw-drive-root"));
}

} // namespace
