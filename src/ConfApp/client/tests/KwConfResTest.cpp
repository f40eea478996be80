// The client's resource module as the frame and the layout read it: the menu positions the frame cuts, the
// accelerators, the texts it shows and the splitter pictures' sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KwGdiObjects.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"

namespace {

class KwConfResTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hRes = LoadLibraryA("kwConfRes.dll");
        ASSERT_NE(m_hRes, nullptr);
    }
    void TearDown() override
    {
        if (m_hRes != nullptr) {
            FreeLibrary(m_hRes);
        }
    }
    HINSTANCE m_hRes = nullptr;
};

// The commands of a popup, 0 for a separator, -1 for a nested popup.
std::vector<int> Commands(HMENU aMenu)
{
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(aMenu); ++i) {
        if (GetSubMenu(aMenu, i) != nullptr) {
            ids.push_back(-1);
        } else {
            ids.push_back(static_cast<int>(GetMenuItemID(aMenu, i)));
        }
    }
    return ids;
}

bool Holds(const std::vector<int>& aIds, int aId)
{
    for (int id : aIds) {
        if (id == aId) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(KwConfResTest, MenuKeepsThePositionsTheFrameCuts)
{
    HMENU menu = LoadMenuA(m_hRes, MAKEINTRESOURCEA(101));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(GetSubMenu(menu, i), nullptr) << i;
    }
    // Each command the frame deletes, greys or removes by command lies in the menu the frame names.
    struct
    {
        int m_nMenu;
        std::vector<int> m_Ids;
    } const kHomes[] = {
        {2, {40051, 40081, 40108, 40115, 40122, 40119, 40102}},
        {3, {40106, 40107}},
        {4, {40104, 40100, 40101, 40109, 40117, 40124, 40118, 40127, 40129}},
        {5, {40040}},
    };
    for (const auto& home : kHomes) {
        std::vector<int> ids = Commands(GetSubMenu(menu, home.m_nMenu));
        for (int id : home.m_Ids) {
            EXPECT_TRUE(Holds(ids, id)) << "menu " << home.m_nMenu << " lacks " << id;
        }
    }
    // The positions cut by number: the third menu's 11 and the fifth's 2 (once its host commands are gone) are
    // separators, and the last menu ends with a separator and About.
    EXPECT_EQ(Commands(GetSubMenu(menu, 2))[11], 0);
    EXPECT_EQ(Commands(GetSubMenu(menu, 4))[2], 0);
    std::vector<int> last = Commands(GetSubMenu(menu, 5));
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(last[2], 40040);
    // The commands the layout and the frame's update map name each appear once.
    for (int id : {40088, 40089, 40090, 40091, 40092, 40093, 40094, 40095, 59392, 59393, 40074, 40053, 40085}) {
        int count = 0;
        for (int m = 0; m < 6; ++m) {
            for (int got : Commands(GetSubMenu(menu, m))) {
                count += got == id ? 1 : 0;
            }
        }
        EXPECT_EQ(count, 1) << id;
    }
    DestroyMenu(menu);
}

TEST_F(KwConfResTest, AcceleratorsAndTextsTheFrameReads)
{
    HACCEL accel = LoadAcceleratorsA(m_hRes, MAKEINTRESOURCEA(101));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[8]{};
    int n = CopyAcceleratorTableA(accel, entries, 8);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(entries[0].key, 0x70); // F1: help
    EXPECT_EQ(entries[0].cmd, 40085);
    EXPECT_EQ(entries[1].key, 'Q');
    EXPECT_EQ(entries[1].cmd, 40053);
    EXPECT_NE(entries[1].fVirt & FCONTROL, 0);
    DestroyAcceleratorTable(accel);

    // Window texts, the exit questions, the connect failure, the other-client notice and the font.
    for (UINT id : {6u, 11u, 12u, 40u, 41u, 64u, 92u, 93u, 101u, 8557u, 8565u, 74u, 75u}) {
        char text[260] = {};
        EXPECT_GT(LoadStringA(m_hRes, id, text, sizeof(text)), 0) << id;
    }
    char size[16] = {};
    LoadStringA(m_hRes, 75, size, sizeof(size));
    EXPECT_GT(std::atoi(size), 0); // tenths of a point
}

TEST_F(KwConfResTest, SplitterPicturesFitTheButtonRegions)
{
    // Vertical bars' buttons are 12 wide and 76 high around the centre, horizontal ones the other way round.
    struct
    {
        UINT m_nId;
        LONG m_nWidth;
        LONG m_nHeight;
    } const kPictures[] = {{120, 76, 12}, {121, 12, 76}, {122, 12, 76}, {123, 76, 12}, {210, 76, 12}, {101, 64, 16}};
    for (const auto& picture : kPictures) {
        HBITMAP bitmap = LoadBitmapA(m_hRes, MAKEINTRESOURCEA(picture.m_nId));
        ASSERT_NE(bitmap, nullptr) << picture.m_nId;
        BITMAP info{};
        GetObjectA(bitmap, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, picture.m_nWidth) << picture.m_nId;
        EXPECT_EQ(info.bmHeight, picture.m_nHeight) << picture.m_nId;
        DeleteObject(bitmap);
    }
}
