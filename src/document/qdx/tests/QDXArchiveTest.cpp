#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include "QDXTestSupport.h"
#include "records/QDXShapeKinds.h"
#include "engine/QDXArrayBase.h"
#include "engine/QDXFileArchive.h"
#include "engine/QDXMemArchive.h"
#include "util/QDXUtil.h"

TEST(QDXArrayBaseTest, AddFindAndRemoveKeepTheOrder)
{
    int a = 0, b = 0, c = 0;
    CQDXArrayBase<void*, 16> array;
    EXPECT_EQ(array.Add(&a, 1), 1);
    EXPECT_EQ(array.Add(&a, 1), 0);
    EXPECT_EQ(array.GetCount(), 1);
    array.Add(&b, 1);
    array.Add(&c, 1);
    EXPECT_EQ(array.RemoveAt(3), 0);
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_EQ(array.RemoveAt(0), 1);
    EXPECT_EQ(array.GetAt(0), &b);
    EXPECT_EQ(array.GetAt(1), &c);
    EXPECT_EQ(array.Find(&a), -1);
    EXPECT_EQ(array.Remove(&c), 1);
    EXPECT_EQ(array.Remove(&c), 0);
    for (int i = 0; i < 17; ++i)
        array.Add(&a, 0);
    EXPECT_EQ(array.GetCapacity(), 32);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
}

TEST(QDXArchiveTest, RectanglesAndColoursHaveTheirByteOrder)
{
    CQDXMemArchive archive;
    archive.WriteRect(QDXRect{1, 2, 3, 4}).WriteColor(0x00112233);
    EXPECT_EQ(QDXArchiveBytes(archive), QDXHex("01000000 03000000 02000000 04000000 00332211"));
    archive.Seek(0, 0);
    QDXRect rect{};
    DWORD color = 0;
    archive.ReadRect(rect).ReadColor(color);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(color, 0x00112233u);
}

TEST(QDXArchiveTest, AWriteBeyondAGivenBufferMovesToItsOwn)
{
    BYTE* given = static_cast<BYTE*>(QDXAlloc(10));
    std::memset(given, 7, 10);
    CQDXMemArchive archive(given, 10, true);
    BYTE twelve[12];
    std::memset(twelve, 9, sizeof(twelve));
    EXPECT_EQ(archive.Write(twelve, 12), 12u);
    EXPECT_EQ(archive.GetLength(), 12u);
    EXPECT_TRUE(archive.UsesOwnBuffer());
    EXPECT_EQ(archive.GetBuffer()[11], 9);
}

TEST(QDXArchiveTest, AGrowableArchiveGrowsInStepsOf4096)
{
    CQDXMemArchive archive;
    std::vector<BYTE> bytes(5000, 1);
    archive.Write(bytes.data(), DWORD(bytes.size()));
    EXPECT_EQ(archive.GetCapacity(), 8192u);
    // A seek past the end of a growable archive reads back zeros.
    archive.Seek(0, 6000);
    archive.WriteByte(5);
    archive.Seek(0, 5500);
    BYTE b = 1;
    archive.ReadByte(b);
    EXPECT_EQ(b, 0);
}

// A view over given bytes never claims more than it holds: a seek past its end stops there and reads nothing.
TEST(QDXArchiveTest, SeekPastAGivenBufferNeitherExtendsItNorReadsBeyond)
{
    BYTE given[4] = {1, 2, 3, 4};
    CQDXMemArchive archive(given, 4, false);
    EXPECT_EQ(archive.Seek(0, 100), 4u);
    EXPECT_EQ(archive.GetLength(), 4u);
    BYTE out[8] = {};
    EXPECT_EQ(archive.Read(out, 8), 0u);
    EXPECT_EQ(archive.Seek(1, -10), 0u);
    EXPECT_EQ(archive.Read(out, 8), 4u);
}

TEST(QDXArchiveTest, ReadObjectPeeksAShortShapeRecordWithinItsBytes)
{
    // A shape head (kind 81, length 12) with kind byte 1: the auto-shape bytes at 41, 42 lie outside it, in what
    // follows, which says freeform there.
    std::vector<unsigned char> bytes = QDXHex("51 0c000000 01000000 01 0000");
    bytes.resize(50, 0);
    bytes[41] = 202;
    CQDXMemArchive archive(bytes.data(), DWORD(bytes.size()), false);
    DWORD length = 0;
    std::unique_ptr<CQDXObject> object(archive.ReadObject(&length));
    EXPECT_NE(dynamic_cast<CQDXShapeAutoBoxedShape*>(object.get()), nullptr);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(archive.GetPosition(), 0u);
}

class CQDXFileArchiveTest : public CQDXTestFolder
{};

TEST_F(CQDXFileArchiveTest, SeekToTheEndGivesTheSize)
{
    WriteBytes(NativePath("f.bin"), std::vector<unsigned char>(37, 1));
    CQDXFileArchive file;
    ASSERT_TRUE(file.OpenFile(Path("f.bin").c_str(), OPEN_EXISTING));
    EXPECT_FALSE(file.OpenFile(Path("f.bin").c_str(), OPEN_EXISTING));
    EXPECT_EQ(file.Seek(2, 0), 37u);
    EXPECT_EQ(file.GetLength(), 37u);
    EXPECT_EQ(file.Seek(7, 0), 0u);
    file.CloseFile();
    EXPECT_FALSE(file.OpenFile(Path("missing.bin").c_str(), OPEN_EXISTING));
}
