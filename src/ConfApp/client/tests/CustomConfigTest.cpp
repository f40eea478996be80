// The branding folder: texts and switches from "custom.ini" (edited by crudini), pictures made by ImageMagick and an
// icon by icotool, and what the frame takes from them when it is created.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "AboutDlg.h"
#include "CustomConfig.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwTestMeetingHost.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserMenus.h"
#include "KwUserWindows.h"
#include "MainFrame.h"

namespace {

// Fills a temporary branding folder with command-line tools and checks what the CCustomConfig
// singleton, the main frame and the about box take from it. The fixture's tests write through Set,
// Picture or Icon and point the singleton at the folder with InitIn. Settings and pictures may
// also change after InitIn, and several checks rely on that. The singleton outlives each test, so
// TearDown hands it an empty folder name before the folder is removed.
bool RunTool(const std::string& aCommand)
{
    // Only exit status zero counts as success; a tool the shell cannot find ends with a non-zero
    // status and so gives false as well.
    return std::system((aCommand + " >/dev/null 2>&1").c_str()) == 0;
}

class CustomConfigTest : public ::testing::Test
{
protected:
    // The slash is part of the stored name because file names are appended to it directly, as in
    // m_Folder + "custom.ini".
    void SetUp() override { m_Folder = KwTestMakeTempDir("kwcustom") + "/"; }
    void TearDown() override
    {
        CCustomConfig::Instance().InitIn(CKwString());
        KwTestRemoveTree(m_Folder);
    }
    // The first call in a fresh folder also brings custom.ini into being. The single quotes keep a
    // value such as Acme Meet one argument, so a value must not hold a single quote itself. A
    // failed assertion leaves only this helper; the calling test runs on with the failure
    // recorded.
    void Set(const char* aSection, const char* aKey, const char* aValue)
    {
        ASSERT_TRUE(
            RunTool("crudini --set '" + m_Folder + "custom.ini' " + aSection + " " + aKey + " '" + aValue + "'"));
    }
    // The 24 by 12 size is what the first test reads back. The BMP3 prefix fixes the output format
    // whatever the file name ends in.
    void Picture(const char* aName, const char* aColour)
    {
        ASSERT_TRUE(RunTool("convert -size 24x12 xc:" + std::string(aColour) + " BMP3:'" + m_Folder + aName + "'"));
    }
    // The order matters: icotool packs the PNG that convert has just written, so the icon holds
    // one 32 by 32 image.
    void Icon()
    {
        ASSERT_TRUE(RunTool("convert -size 32x32 xc:blue PNG32:'" + m_Folder + "icon.png'"));
        ASSERT_TRUE(RunTool("icotool -c -o '" + m_Folder + "MeetCore.ico' '" + m_Folder + "icon.png'"));
    }

    std::string m_Folder;
};

} // namespace

TEST_F(CustomConfigTest, PicturesWorkWithoutTheFileAndTextsStayBuiltIn)
{
    KW_TEST_REQUIRE_TOOL("convert");
    Picture("about.bmp", "red");
    CCustomConfig& custom = CCustomConfig::Instance();
    custom.InitIn(m_Folder);
    EXPECT_FALSE(custom.FileExists());
    HBITMAP about = custom.GetAboutBitmap();
    ASSERT_NE(about, nullptr);
    // The same handle must come back on a second call, so a caller that deleted it would leave the
    // next caller with a dead bitmap.
    EXPECT_EQ(custom.GetAboutBitmap(), about) << "kept";
    BITMAP info{};
    // GetObjectA returns the number of bytes it stored, and 0 when the handle is no bitmap, so
    // info is worth reading only after this check.
    ASSERT_NE(GetObjectA(about, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 24);
    EXPECT_EQ(info.bmHeight, 12);
    EXPECT_EQ(custom.GetAboutProductBitmap(), nullptr);
    // Filled beforehand, so that the test can tell a missing entry that leaves the text alone from
    // one that empties it.
    CKwString untouched = "built-in";
    EXPECT_EQ(custom.GetString("Custom_About", "about_label", untouched), 0);
    EXPECT_EQ(untouched, "built-in");
    EXPECT_TRUE(custom.GetAboutCopyright().empty());
    EXPECT_EQ(custom.GetAboutItem(), CCustomConfig::kAboutItemKept);
    // A picture that arrives later loads on the next call.
    Picture("about_product.bmp", "green");
    EXPECT_NE(custom.GetAboutProductBitmap(), nullptr);
}

TEST_F(CustomConfigTest, ValuesReadAsTheyStandAndNullIsAWordOnlyWhereItEmpties)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    Set("Custom_Define", "click_url", "NULL");
    Set("Custom_About", "about_copyright", "null");
    Set("Custom_About", "about_url", "https://example.org/a");
    // The 300 nines come back as kValueRoom - 1 characters: an overlong value is cut to fit, not
    // refused.
    Set("Custom_About", "about_version", std::string(300, '9').c_str());
    CCustomConfig& custom = CCustomConfig::Instance();
    custom.InitIn(m_Folder);
    EXPECT_TRUE(custom.FileExists());
    // The getter hands out the word as it was written and IsNull judges it afterwards. Both NULL
    // and null count, while nul, one letter short, does not.
    EXPECT_TRUE(CCustomConfig::IsNull(custom.GetClickUrl())) << "any case";
    EXPECT_TRUE(CCustomConfig::IsNull("null"));
    EXPECT_FALSE(CCustomConfig::IsNull("nul"));
    EXPECT_EQ(custom.GetAboutCopyright(), "null");
    EXPECT_EQ(custom.GetAboutUrl(), "https://example.org/a");
    EXPECT_EQ(custom.GetAboutVersion().size(), CCustomConfig::kValueRoom - 1);
    // Unlike the null word, these are matched with their case: "Disable" falls back to kept, just
    // as an empty value does.
    const struct
    {
        const char* m_pszValue;
        int m_nItem;
    } items[] = {{"disable", CCustomConfig::kAboutItemDisabled},
                 {"remove", CCustomConfig::kAboutItemRemoved},
                 {"Disable", CCustomConfig::kAboutItemKept},
                 {"", CCustomConfig::kAboutItemKept}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.m_pszValue);
        // The file changes after InitIn and InitIn is not called again, so GetAboutItem has to
        // read the value anew in each round.
        Set("Custom_About", "about_item", item.m_pszValue);
        EXPECT_EQ(custom.GetAboutItem(), item.m_nItem);
    }
}

TEST_F(CustomConfigTest, TheFrameTakesItsCaptionIconAndAboutItem)
{
    KW_TEST_REQUIRE_TOOL("crudini");
    KW_TEST_REQUIRE_TOOL("convert");
    KW_TEST_REQUIRE_TOOL("icotool");
    Set("Custom_Define", "app_title", "Acme Meet");
    Set("Custom_About", "about_item", "disable");
    Icon();
    CCustomConfig::Instance().InitIn(m_Folder);
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingHost::CParticipant& who = host.OpenInFrame(host.MeetingKeys(98));
    char caption[64] = {};
    GetWindowTextA(who.m_hFrame, caption, sizeof(caption));
    EXPECT_STREQ(caption, "Acme Meet");
    HICON icon = CCustomConfig::Instance().GetIcon();
    ASSERT_NE(icon, nullptr);
    // One handle serves both sizes: the frame must answer for the big and the small icon with the
    // very handle GetIcon returns.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(who.m_hFrame, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(who.m_hFrame, WM_GETICON, ICON_SMALL, 0)), icon);
    HMENU menu = who.m_pFrame->GetMenuHandle();
    EXPECT_NE(GetMenuState(menu, 40040, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST(CustomConfigVersionTest, TheVersionFollowsTheFirstColonAndBlank)
{
    // The text up to and including the first colon and blank stays, and the rest gives way to the
    // new version. "Build: 7: x" with "8" is therefore cut after "Build: " and becomes "Build: 8",
    // the second colon going with the old version. Without a colon and blank, or with an empty
    // version, the text comes back unchanged.
    EXPECT_EQ(CCustomConfig::ApplyVersion("Version: 4.1", "5.0"), "Version: 5.0");
    EXPECT_EQ(CCustomConfig::ApplyVersion("Build: 7: x", "8"), "Build: 8");
    EXPECT_EQ(CCustomConfig::ApplyVersion("Version 4.1", "5.0"), "Version 4.1");
    EXPECT_EQ(CCustomConfig::ApplyVersion("Version: 4.1", ""), "Version: 4.1") << "nothing given";
}

TEST_F(CustomConfigTest, TheAboutBoxTakesTheBrandingOrKeepsItsOwn)
{
    KW_TEST_REQUIRE_TOOL("convert");
    KW_TEST_REQUIRE_TOOL("crudini");
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingHost::CParticipant& who = host.OpenInFrame(host.MeetingKeys(99));
    // The picture handles are read while the box is up, since its controls are gone once it has
    // closed.
    struct CSeen
    {
        HANDLE m_hPicture = nullptr;
        HANDLE m_hProduct = nullptr;
    };
    // Opens the about box once, answers it with OK and returns its texts by control id. The
    // handles go to aSeen by reference, so it must live until the box has closed.
    auto open = [&](CSeen& aSeen) {
        KwPlatformDialogSteps look;
        look.m_Ready = [&aSeen] {
            HWND dialog = KwPlatformModalDialog();
            // False means the box is not up yet; the handles can be asked for only once there is a
            // dialog window.
            if (dialog == nullptr) {
                return false;
            }
            aSeen.m_hPicture = reinterpret_cast<HANDLE>(
                SendDlgItemMessageA(dialog, CAboutDlg::kPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
            aSeen.m_hProduct = reinterpret_cast<HANDLE>(
                SendDlgItemMessageA(dialog, CAboutDlg::kProductPictureId, STM_GETIMAGE, IMAGE_BITMAP, 0));
            return true;
        };
        look.m_Button = IDOK;
        // Clearing comes before pushing, so that a step left from an earlier dialog cannot answer
        // this one.
        KwPlatformDialogClearSteps();
        KwPlatformDialogPushSteps(look);
        // SendMessageA returns only after the modal box has closed, so the script has to be in
        // place before it and the record can be read right after it.
        SendMessageA(who.m_hFrame, WM_COMMAND, 40040, 0);
        const std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
        // The last record is the box just closed. With no record the map is empty, and the lookups
        // below then give empty texts that fail the checks.
        return records.empty() ? std::map<int, std::string>() : records.back().m_Texts;
    };

    // Only a picture: it shows and every text stays built-in.
    Picture("about.bmp", "red");
    CCustomConfig::Instance().InitIn(m_Folder);
    CSeen seen;
    std::map<int, std::string> texts = open(seen);
    EXPECT_EQ(seen.m_hPicture, CCustomConfig::Instance().GetAboutBitmap());
    EXPECT_EQ(seen.m_hProduct, nullptr);
    const std::string builtInVersion = texts[CAboutDlg::kVersionId];
    const std::string builtInCopyright = texts[CAboutDlg::kCopyrightId];
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(builtInVersion.rfind("Version: ", 0), 0u);
    EXPECT_FALSE(builtInCopyright.empty());

    Set("Custom_About", "about_copyright", "null");
    Set("Custom_About", "about_version", "5.0");
    Set("Custom_About", "about_url", "NULL");
    CCustomConfig::Instance().InitIn(m_Folder);
    texts = open(seen);
    EXPECT_EQ(texts[CAboutDlg::kCopyrightId], "null");
    // Only the part after the colon and blank is replaced, so the built-in label stays in front of
    // the 5.0 from the file.
    EXPECT_EQ(texts[CAboutDlg::kVersionId], "Version: 5.0");
}
