// The control window: its layout, its helpers, the add-file dialog as a person answers it, the refresh of the
// slider and the information bar, and the commands of its buttons.
#include <gtest/gtest.h>

#include <fstream>

#include "CMPCtrlWnd.h"
#include "KwGdiText.h"
#include "KwPlatformLocale.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwPlatformFiles.h"
#include "KwTestLogProbe.h"
#include "KwPlatformTestPump.h"
#include "KwTestWindowGolden.h"
#include "KwControlsListView.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserPickers.h"
#include "MPTestKit.h"

// Drives the player's control strip through window messages and checks what reaches the session,
// the recording reader and renderer, and the strip's own state. The fixture's helpers measure a
// control, read its visible bit and send a button's command. Tests that meet a file picker, a menu
// or a modal dialog queue the answer first and click afterwards, because the answer is consumed
// while the command is handled. The records left behind are then compared, in the menu and dialog
// tests after a message pump. Plain helpers for times and names are called directly, and a few
// looks are compared with stored pictures.
TEST(MPCtrlHelpers, PlayTimesCommandNamesAndCharsets)
{
    struct Time
    {
        int m_value;
        int m_mode;
        const char16_t* m_text;
    };
    // In mode 0 the value is in milliseconds and is cut down to whole seconds: 3723000 is 3600 +
    // 120 + 3 seconds, so 01:02:03, and 59999 stays at 59. Hours may grow past two digits, as
    // 360000000 shows. Mode 1 prints the bare number, and mode 2 gives an empty text.
    for (const Time& t : {Time{0, 0, u"00:00:00"}, Time{3723000, 0, u"01:02:03"}, Time{59999, 0, u"00:00:59"},
                          Time{360000000, 0, u"100:00:00"}, Time{42, 1, u"42"}, Time{5, 2, u""}})
        EXPECT_EQ(FormatPlayTime(t.m_value, t.m_mode), t.m_text) << t.m_value << " " << t.m_mode;
    EXPECT_STREQ(GetCommandName(1), "Play");
    EXPECT_STREQ(GetCommandName(4), "Stop");
    // 0 and 5 lie just outside the commands 1 to 4; they yield the text "Null", not a null
    // pointer, so a caller can print the result unchecked.
    EXPECT_STREQ(GetCommandName(0), "Null");
    EXPECT_STREQ(GetCommandName(5), "Null");
    // The charset follows the default language, so the language is set before each call. The
    // second setting, 1033, stays in force when the test ends.
    KwPlatformSetDefaultLangID(1041);
    EXPECT_EQ(GetFontCharset(), 128);
    KwPlatformSetDefaultLangID(1033);
    EXPECT_EQ(GetFontCharset(), 0);
}

class MPCtrlWndTest : public CMPComponentTest
{
public:
    // Gives a control's rectangle in the client coordinates of the strip. GetWindowRect answers in
    // screen coordinates, so the screen position of the strip's client corner is subtracted from
    // all four edges; the result doesn't depend on where the window stands.
    RECT Place(int aId)
    {
        HWND control = ::GetDlgItem(Ctrl().m_hWnd, aId);
        RECT rect{};
        ::GetWindowRect(control, &rect);
        POINT origin{0, 0};
        ::ClientToScreen(Ctrl().m_hWnd, &origin);
        return RECT{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
    }
    // Reads the control's own style bit. IsWindowVisible would also ask whether the parents are
    // shown, and would say no for a strip inside a hidden window whatever the layout decided.
    bool Shown(int aId) { return (::GetWindowLongW(::GetDlgItem(Ctrl().m_hWnd, aId), GWL_STYLE) & WS_VISIBLE) != 0; }
    CMPCtrlWnd& Ctrl() { return m_session->CtrlWnd(); }
    // Sends the WM_COMMAND a button sends to its parent, with notification code 0, which is
    // BN_CLICKED. SendMessage returns only after the handler has run, so a test can look at direct
    // effects on the next line.
    void Click(int aId)
    {
        ::SendMessageW(Ctrl().m_hWnd, WM_COMMAND, MAKEWPARAM(aId, 0),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Ctrl().m_hWnd, aId)));
    }
};

TEST_F(MPCtrlWndTest, TheStripPlacesItsControlsByTheWidth)
{
    struct Row
    {
        int m_id;
        RECT m_rect;
    };
    ::MoveWindow(Ctrl().m_hWnd, 0, 0, 600, 60, TRUE);
    // At a width of 600 the slider fills the top 20 pixels. Most of the buttons stand at fixed
    // places from the left, while the playlist button hangs on the right edge: 600 - 10 = 590 is
    // its right side and 590 - 18 = 572 its left. The smaller buttons, 18 pixels wide, keep gaps
    // of 10.
    for (const Row& r : {Row{kMPCtrlPosition, {0, 0, 600, 20}}, Row{kMPCtrlPlay, {5, 25, 33, 54}},
                         Row{kMPCtrlStop, {38, 30, 59, 52}}, Row{kMPCtrlAddFile, {69, 35, 87, 49}},
                         Row{kMPCtrlQuality, {97, 35, 115, 49}}, Row{kMPCtrlTwoState, {125, 35, 143, 49}},
                         Row{kMPCtrlFullScreen, {153, 35, 171, 49}}, Row{kMPCtrlMute, {181, 35, 199, 49}},
                         Row{kMPCtrlVolume, {209, 32, 289, 52}}, Row{kMPCtrlPlaylist, {572, 35, 590, 49}}}) {
        const RECT got = Place(r.m_id);
        EXPECT_TRUE(got.left == r.m_rect.left && got.top == r.m_rect.top && got.right == r.m_rect.right &&
                    got.bottom == r.m_rect.bottom)
            << r.m_id << ": " << got.left << "," << got.top << " " << got.right << "," << got.bottom;
    }
    // The playlist button is the one that gives way when the strip gets narrow: shown at 600,
    // hidden at 389. The style bit is what changes, so the window itself still exists.
    EXPECT_TRUE(Shown(kMPCtrlPlaylist));
    ::MoveWindow(Ctrl().m_hWnd, 0, 0, 389, 60, TRUE);
    EXPECT_FALSE(Shown(kMPCtrlPlaylist));
}

TEST_F(MPCtrlWndTest, AddingFilesTakesTheDialogsNamesWithTheirFolder)
{
    Enrol();
    for (const char* name : {"a.flv", "b.wmv", "c.swf"})
        std::ofstream(m_folder + "/" + name) << "x";
    // Drops picks recorded earlier, so that the single record expected below can only come from
    // this click.
    KwPlatformPickerClearRecords();
    KwPlatformPickerAnswer three;
    // The picker hands out paths in the platform's form, with backslashes, so the native test
    // paths are converted before they are queued.
    for (const char* name : {"a.flv", "b.wmv", "c.swf"})
        three.m_Paths.push_back(KwPlatformFromNativePath((m_folder + "/" + name).c_str()));
    KwPlatformPickerPushAnswer(three);
    Click(kMPCtrlAddFile);
    const std::vector<KwPlatformPickerRecord> records = KwPlatformPickerRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Kind, static_cast<UINT>(KW_PICKER_OPEN));
    // The filter alternates a label and its patterns, separated by bars. The comparison is exact,
    // down to the spaces after two of the semicolons in the second entry.
    EXPECT_EQ(records[0].m_Filter,
              "All Files(*.*)|*.wmv;*.wma;*.avi;*.asf;*.mp3;*.mpg;*.swf;*.flv;*.wav;*.rm;*.rmvb;*.ra;*.vob;*.mpeg|"
              "MediaPlayer Files(*.wmv *.wma *.wav *.asf)|*.wmv;*.wma; *.asf; *.wav|MP3 File(*.mp3)|*.mp3|"
              "AVI File(*.avi)|*.avi|MPG File(*.mpg *.mpeg *.vob)|*.mpg;*.mpeg;*.vob|Flash Files(*.swf *.flv)|"
              "*.swf;*.flv|RealMedia Files(*.rm *.rmvb *.ra)|*.rm;*.rmvb;*.ra");
    EXPECT_NE(records[0].m_Flags & OFN_ALLOWMULTISELECT, 0u);
    ASSERT_EQ(m_session->Playlist().size(), 3u);
    const std::string folder = KwPlatformFromNativePath(m_folder.c_str());
    // The folder is joined to the bare name with a backslash; the expected text is built from the
    // converted folder so that it holds wherever the test folder lies.
    EXPECT_EQ(m_session->Playlist()[0], std::u16string(folder.begin(), folder.end()) + u"\\a.flv");
    // Adding plays the selected (last added) file.
    EXPECT_EQ(m_reader->m_calls.front(), "OpenFile");

    // One name: its whole path; cancelled: nothing.
    KwPlatformPickerAnswer one;
    // a.flv is in the list already, so the count staying at three shows two things: the single
    // path was taken whole, since a wrongly cut one would become a fourth entry, and a file
    // already listed is not added twice.
    one.m_Paths.push_back(KwPlatformFromNativePath((m_folder + "/a.flv").c_str()));
    KwPlatformPickerPushAnswer(one);
    Click(kMPCtrlAddFile);
    EXPECT_EQ(m_session->Playlist().size(), 3u);
    KwPlatformPickerAnswer cancel;
    // m_Ok set to false stands for a person closing the picker without a choice.
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    Click(kMPCtrlAddFile);
    EXPECT_EQ(m_session->Playlist().size(), 3u);
}

TEST_F(MPCtrlWndTest, WithoutThePrivilegeNothingIsAdded)
{
    // The two zeros enrol the session without the privilege that a plain Enrol() gives.
    Enrol(kOwnSid, 0, 0);
    std::ofstream(m_folder + "/a.flv") << "x";
    KwPlatformPickerAnswer one;
    one.m_Paths.push_back(KwPlatformFromNativePath((m_folder + "/a.flv").c_str()));
    // An answer is queued all the same. Without it, an empty playlist could simply mean that the
    // picker had nothing to return.
    KwPlatformPickerPushAnswer(one);
    // The probe has to exist before the click, or the line logged by the handler would be missed.
    CKwTestLogProbe log;
    Click(kMPCtrlAddFile);
    EXPECT_TRUE(m_session->Playlist().empty());
    EXPECT_EQ(log.CountContaining("MediaPlayer::CMPCtrlWnd::OnAddFile(). Have No MP Privilege"), 1u);
}

TEST_F(MPCtrlWndTest, ATickWhilePausedLeavesTheSliderAndTheButtonsDriveTheComponent)
{
    Enrol();
    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    // Play has asked the client for a channel. The test plays the conference's part: it takes the
    // recorded channel, fills in this session as owner and a channel id, and announces it back.
    CQuenChannel back = m_client.m_channels[0].m_Channel;
    back.SetOwnerId(CQuenSID(kOwnSid));
    back.SetChannelId(CQuenSID(0x01700001));
    Announce(back);
    // Sample times count units of 100 ns: 25000000 / 10000 = 2500 ms.
    StreamSample sample{kStreamSampleVideo, nullptr, 0, 25000000, 320, 240, 24, 0, 0, 0};
    m_session->OnSample(&sample); // position 2,500 of 10,000 ms
    Ctrl().Refresh();
    // The slider runs to 1000 for the whole clip: 2500 * 1000 / 10000 = 250.
    EXPECT_EQ(Ctrl().PositionSlider(), 250);
    EXPECT_FALSE(Ctrl().Info().m_idle);
    EXPECT_EQ(Ctrl().Info().m_title, u"Playing clip.flv");
    // The half second of 2500 ms is dropped, not rounded, hence 00:00:02.
    EXPECT_EQ(FormatPlayTime(Ctrl().Info().m_position, 0) + u" | " + FormatPlayTime(Ctrl().Info().m_duration, 0),
              u"00:00:02 | 00:00:10");

    Click(kMPCtrlPlay); // pause
    EXPECT_EQ(m_session->Status(), STATUS_PAUSED);
    // This sample is at 5000 ms, which would put the slider at 500. While paused, Refresh passes
    // the new position to the information but leaves the slider where it was, at 250.
    StreamSample later{kStreamSampleVideo, nullptr, 0, 50000000, 320, 240, 24, 0, 0, 0};
    m_session->OnSample(&later);
    Ctrl().Refresh();
    EXPECT_EQ(Ctrl().PositionSlider(), 250);
    EXPECT_EQ(Ctrl().Info().m_position, 5000);
    // When paused, the title is a loaded string and no longer carries the file name.
    EXPECT_EQ(Ctrl().Info().m_title, MPLoadString(6254));
    Click(kMPCtrlPlay); // resume
    EXPECT_EQ(m_session->Status(), STATUS_RUNNING);

    // The earlier state is kept and compared, so the check doesn't rely on whether the list starts
    // shown or hidden.
    const BOOL shown = Ctrl().m_listShown;
    Click(kMPCtrlPlaylist);
    EXPECT_NE(Ctrl().m_listShown, shown);
    Click(kMPCtrlTwoState);
    EXPECT_TRUE(Ctrl().m_twoState);
    Click(kMPCtrlMute);
    EXPECT_TRUE(Ctrl().IsMuted());
    // Looks at the renderer as well as the flag: muting must arrive there as a volume, not merely
    // change the button.
    EXPECT_EQ(m_render->m_volumes.back(), -10000);

    // The slider's change notice seeks to its place.
    HWND slider = ::GetDlgItem(Ctrl().m_hWnd, kMPCtrlPosition);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 750);
    ::SendMessageW(Ctrl().m_hWnd, WM_USER + 16, kMPCtrlPosition, reinterpret_cast<LPARAM>(slider));
    // The way back from slider to time: 750 * 10000 / 1000 = 7500 ms. The notice is sent by hand
    // after the slider is moved, and the seek is the reader's latest call.
    EXPECT_EQ(m_reader->m_calls.back(), "SeekTo 7500");

    Click(kMPCtrlStop);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    // The strip takes over the stopped state in Refresh, so the idle flag and the slider are read
    // after it.
    Ctrl().Refresh();
    EXPECT_TRUE(Ctrl().Info().m_idle);
    EXPECT_EQ(Ctrl().PositionSlider(), 0);
}

// Each toggling button shows the pictures of its look; the information bar cuts a title too long for it.
TEST_F(MPCtrlWndTest, TheButtonsFollowTheirLooksAndTheBarShowsWhatPlays)
{
    Enrol();
    struct Row
    {
        int m_id;
        UINT m_before;
        UINT m_after;
    };
    // The second number is the picture before the toggles, the third the one after them. Stop
    // carries the same number twice because it has no second look.
    for (const Row& r : {Row{kMPCtrlPlay, 6303, 6304}, Row{kMPCtrlMute, 6332, 6317}, Row{kMPCtrlTwoState, 6344, 6346},
                         Row{kMPCtrlPlaylist, 6508, 6505}, Row{kMPCtrlStop, 6305, 6305}})
        EXPECT_EQ(Ctrl().NormalPicture(r.m_id), r.m_before) << r.m_id;
    // The play and mute looks are set directly, with no file playing, while the other two buttons
    // are clicked. A look can thus be checked apart from playback.
    Ctrl().SetPlayLook(STATUS_RUNNING);
    Ctrl().SetMuteLook(TRUE);
    Click(kMPCtrlTwoState);
    Click(kMPCtrlPlaylist);
    for (const Row& r : {Row{kMPCtrlPlay, 6303, 6304}, Row{kMPCtrlMute, 6332, 6317}, Row{kMPCtrlTwoState, 6344, 6346},
                         Row{kMPCtrlPlaylist, 6508, 6505}, Row{kMPCtrlStop, 6305, 6305}})
        EXPECT_EQ(Ctrl().NormalPicture(r.m_id), r.m_after) << r.m_id;
    // Paused shows the same picture as not playing, since the button then offers to play again.
    Ctrl().SetPlayLook(STATUS_PAUSED);
    EXPECT_EQ(Ctrl().NormalPicture(kMPCtrlPlay), 6303u);

    // The extents below and MPCutTitle measure with the same device context, so the same font
    // applies to both and the limits can be exact to the pixel. It must be released to the same
    // window afterwards.
    HDC dc = ::GetDC(Ctrl().TitleBar().m_hWnd);
    const std::u16string title = u"A lecture on the history of the meeting room";
    SIZE whole{};
    ::GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &whole);
    SIZE one{};
    ::GetTextExtentPoint32W(dc, title.c_str(), 1, &one);
    // The limit is inclusive: a title exactly as wide as the room is left whole.
    EXPECT_EQ(MPCutTitle(dc, title, whole.cx), title);
    // At half the width the end is replaced by three dots. The part before them must still be an
    // unchanged beginning of the title.
    const std::u16string cut = MPCutTitle(dc, title, whole.cx / 2);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
    EXPECT_EQ(title.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
    // One pixel less than the first character needs gives an empty text, without even the dots.
    EXPECT_EQ(MPCutTitle(dc, title, one.cx - 1), u"");
    ::ReleaseDC(Ctrl().TitleBar().m_hWnd, dc);

    // Playing, as a person sees the strip: the title and the times in the bar.
    ::MoveWindow(m_session->m_hWnd, 0, 0, 500, 300, TRUE);
    ::ShowWindow(m_parent, SW_SHOW);
    ::ShowWindow(m_session->m_hWnd, SW_SHOW);
    // The checks above left the strip paused and muted, so both looks are set again before the
    // picture is taken.
    Ctrl().SetPlayLook(STATUS_RUNNING);
    Ctrl().SetMuteLook(FALSE);
    // 754000 ms is 12 * 60 + 34 seconds, and 3725000 ms is 3600 + 2 * 60 + 5 seconds. The title is
    // the long one measured above.
    Ctrl().TitleBar().SetPlayText(754000, 3725000, title, 0);
    EXPECT_EQ(Ctrl().TitleBar().TimeText(), u"00:12:34 | 01:02:05");
    // Handles messages still waiting from the move and the showing, so the forced redraw that
    // follows paints the final layout.
    KwPlatformPumpFor(0);
    ::RedrawWindow(Ctrl().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(KwTestWindowMatchesGolden(Ctrl().m_hWnd, "player-strip-playing"));
}

TEST_F(MPCtrlWndTest, TheWindowShowsTheVideoAreaThePlaylistAndTheStrip)
{
    Enrol();
    for (const char* name : {"holiday.flv", "lecture.wmv"})
        std::ofstream(m_folder + "/" + name) << "x";
    m_session->AddFile(u"C:\\media\\holiday.flv");
    m_session->AddFile(u"C:\\media\\lecture.wmv");
    ::MoveWindow(m_session->m_hWnd, 0, 0, 500, 300, TRUE);
    ::ShowWindow(m_parent, SW_SHOW);
    ::ShowWindow(m_session->m_hWnd, SW_SHOW);
    // Lets the pending size and paint messages run before the comparison. With a window of 500 by
    // 300, the strip's 60 pixels begin at 240.
    KwPlatformPumpFor(0);
    // The list takes the last fifth beside the separators; the strip the bottom 60 pixels.
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_session->m_hWnd, "player-window"));
}

TEST_F(MPCtrlWndTest, TheQualityMenuChecksThePresetInUseAndSetsTheOneChosen)
{
    Enrol();
    struct Case
    {
        int m_size;
        int m_rate;
        UINT m_checked; // 0: none
        UINT m_chosen;
        int m_newSize;
        int m_newRate;
    };
    // Three presets hand over to each other: choosing 6516 turns 7,4 into 3,2, which the next row
    // expects to find checked. The pair 5,2 belongs to no preset, so nothing is checked, and
    // command 0, a menu closed without a choice, leaves the pair alone.
    for (const Case& c : {Case{7, 4, 6515, 6516, 3, 2}, Case{3, 2, 6516, 6517, 2, 1}, Case{2, 1, 6517, 6515, 7, 4},
                          Case{5, 2, 0, 0, 5, 2}}) {
        m_session->SetEncodeQuality(c.m_size, c.m_rate);
        KwPlatformMenuClearRecords();
        // Queued before the click, since the menu asks for its answer while it is open.
        KwPlatformMenuPushCommand(c.m_chosen);
        Click(kMPCtrlQuality);
        // The chosen command may still be waiting in the queue when the click returns, so messages
        // are pumped before the indexes are read.
        KwPlatformPumpFor(0);
        const std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
        ASSERT_EQ(records.size(), 1u);
        // Stays 0 when no item carries the check mark, which is what the last row expects.
        UINT checked = 0;
        for (const KwPlatformMenuItemRecord& item : records[0].m_Items)
            if (item.m_State & MF_CHECKED)
                checked = item.m_Id;
        EXPECT_EQ(checked, c.m_checked) << c.m_size << "," << c.m_rate;
        EXPECT_EQ(m_session->SizeIndex(), c.m_newSize);
        EXPECT_EQ(m_session->BitrateIndex(), c.m_newRate);
    }
}

// The custom choice: the dialog shows the current pair, OK takes what the lists then show, Cancel keeps the quality.
TEST_F(MPCtrlWndTest, TheQualityDialogShowsThePairInUseAndOkSetsTheChosenOne)
{
    Enrol();
    m_session->SetEncodeQuality(7, 4);
    struct Case
    {
        int m_button;
        int m_size; // chosen in the dialog
        int m_rate;
        int m_newSize;
        int m_newRate;
    };
    // The rows share one session, so each starts from the pair left by the one before: Cancel
    // drops the 1,1 chosen in the lists and keeps 7,4, OK stores 3,8, and the last OK stores 0,0,
    // which shows that index 0 counts as a real choice.
    for (const Case& c : {Case{IDCANCEL, 1, 1, 7, 4}, Case{IDOK, 3, 8, 3, 8}, Case{IDOK, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.m_button);
        // Read before the click, because OK replaces the pair that the dialog is expected to show
        // on opening.
        const int size = m_session->SizeIndex();
        const int rate = m_session->BitrateIndex();
        // -1 is no index the session holds here, so the comparison fails if the callback never
        // ran.
        int shownSize = -1;
        int shownRate = -1;
        int sizes = 0;
        std::u16string last;
        KwPlatformDialogSteps steps;
        // The dialog is modal, so the click doesn't return while it is open; reading and changing
        // its lists has to happen in this callback. False means the dialog isn't there yet, true
        // lets the button be pressed.
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr)
                return false;
            shownSize = static_cast<int>(::SendDlgItemMessageW(dialog, 6528, CB_GETCURSEL, 0, 0));
            shownRate = static_cast<int>(::SendDlgItemMessageW(dialog, 6529, CB_GETCURSEL, 0, 0));
            sizes = static_cast<int>(::SendDlgItemMessageW(dialog, 6528, CB_GETCOUNT, 0, 0));
            // CB_GETLBTEXT is given no buffer size, so the array must have room for the whole
            // text. Index 7 is the last of the eight sizes.
            WCHAR text[64] = {};
            ::SendDlgItemMessageW(dialog, 6528, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(text));
            last = text;
            ::SendDlgItemMessageW(dialog, 6528, CB_SETCURSEL, static_cast<WPARAM>(c.m_size), 0);
            ::SendDlgItemMessageW(dialog, 6529, CB_SETCURSEL, static_cast<WPARAM>(c.m_rate), 0);
            return true;
        };
        steps.m_Button = c.m_button;
        KwPlatformDialogPushSteps(steps);
        // Command 6526 is the menu entry that opens the dialog; its steps are queued already at
        // this point.
        KwPlatformMenuPushCommand(6526);
        Click(kMPCtrlQuality);
        KwPlatformPumpFor(0);
        // Nothing left in the queue proves that the dialog appeared and used its steps.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        EXPECT_EQ(shownSize, size);
        EXPECT_EQ(shownRate, rate);
        EXPECT_EQ(sizes, 8);
        EXPECT_EQ(last, MPLoadString(6530));
        EXPECT_EQ(m_session->SizeIndex(), c.m_newSize);
        EXPECT_EQ(m_session->BitrateIndex(), c.m_newRate);
    }
}

TEST_F(MPCtrlWndTest, TheQualityDialogLooksAsDesigned)
{
    Enrol();
    // Fixes the pair the lists show, as their text is part of the stored picture.
    m_session->SetEncodeQuality(3, 2);
    ::ShowWindow(m_parent, SW_SHOW);
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "not shown";
    // The rectangles live outside the callback because the dialog is gone by the time they are
    // checked.
    RECT ok{};
    RECT cancel{};
    RECT client{};
    KwPlatformDialogSteps steps;
    steps.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr)
            return false;
        ::GetClientRect(dialog, &client);
        // Both buttons are turned from screen into dialog coordinates; the count of 2 makes
        // MapWindowPoints treat a rectangle as its two corner points.
        for (auto [id, rect] : {std::pair<int, RECT*>{IDOK, &ok}, {IDCANCEL, &cancel}}) {
            ::GetWindowRect(::GetDlgItem(dialog, id), rect);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(rect), 2);
        }
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        same = KwTestWindowMatchesGolden(dialog, "quality-dialog");
        return true;
    };
    steps.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(steps);
    KwPlatformMenuPushCommand(6526);
    Click(kMPCtrlQuality);
    KwPlatformPumpFor(0);
    EXPECT_TRUE(same);
    // The buttons are 55 wide and lie 20 apart around the middle. For a client width of 300, OK
    // spans 85 to 140 and Cancel 160 to 215. They keep 20 pixels free below them.
    const int w = client.right;
    const int h = client.bottom;
    EXPECT_EQ(ok.left, w / 2 - 65);
    EXPECT_EQ(ok.right, w / 2 - 10);
    EXPECT_EQ(cancel.left, w / 2 + 10);
    EXPECT_EQ(cancel.right, w / 2 + 65);
    EXPECT_EQ(ok.top, h - 40);
    EXPECT_EQ(cancel.bottom, h - 20);
}

TEST_F(MPCtrlWndTest, TheVideoAreaAndThePlaylistTakeKeysClicksAndTheirMenus)
{
    Enrol();
    HWND video = m_session->VideoWindow();
    // The video area's menu: fit is checked at first; own size is chosen.
    KwPlatformMenuClearRecords();
    // The right click on the video area opens the menu, which takes this queued command; display
    // mode 1 is its result.
    KwPlatformMenuPushCommand(6532);
    ::SendMessageW(video, WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    KwPlatformPumpFor(0);
    ASSERT_EQ(KwPlatformMenuRecords().size(), 1u);
    EXPECT_EQ(m_session->DisplayMode(), 1);

    // The Delete key with nothing selected removes nothing; with the played file selected it stops it first.
    HWND list = ::GetDlgItem(m_session->m_hWnd, CMPSession::kListId);
    m_session->AddFile(u"C:\\media\\clip.flv");
    m_session->AddFile(u"C:\\media\\other.flv");
    // A zero state under the LVIS_SELECTED mask clears the selection, and item -1 means the whole
    // list. This is needed because adding a file selects it.
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    ::SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(m_session->Playlist().size(), 2u);
    // Removes the record of the video area's menu, which would otherwise make the list of records
    // non-empty.
    KwPlatformMenuClearRecords();
    ::SendMessageW(list, WM_RBUTTONDOWN, 0, MAKELPARAM(300, 200));
    EXPECT_TRUE(KwPlatformMenuRecords().empty()) << "no menu without a selected item";

    ASSERT_EQ(m_session->Play(u"C:\\media\\clip.flv"), 1);
    // Selects item 0, the file being played. Only the bits named in the mask change, so mask and
    // state are both set.
    LVITEMW first{};
    first.stateMask = LVIS_SELECTED;
    first.state = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
    ::SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(m_session->Status(), STATUS_NONE);
    ASSERT_EQ(m_session->Playlist().size(), 1u);
    EXPECT_EQ(m_session->Playlist()[0], u"C:\\media\\other.flv");
}
