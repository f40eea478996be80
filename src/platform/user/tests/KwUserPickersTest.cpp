// The common pickers answered by the script and recorded: file names with their offsets, extensions, titles and
// buffers too small, several names, colours and fonts, cancel and the unscripted path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "KwPlatformCom.h"
#include "KwUserDialogs.h"
#include "KwUserPickers.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserWindows.h"
#include "KwUserScript.h"

namespace KwUserPickersCases {

// The script and the records outlive a single test, so both are emptied before each one. A test
// that leaves an answer queued on purpose has to clear the script itself, as the mismatch test
// does, or the check in TearDown fails.
class KwUserPickersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformPickerClearScript();
        KwPlatformPickerClearRecords();
    }
    // An answer still queued here means a picker was not called, or was called and did not take
    // it. The check also runs after an ASSERT has ended the body early, so one failure can bring
    // this one along.
    void TearDown() override { EXPECT_EQ(KwPlatformPickerPendingAnswers(), 0u); }
};

// Builds an answer that picks aPaths. m_Ok keeps its default, which the pickers treat as OK, so a
// cancel is built by hand with m_Ok set to false.
KwPlatformPickerAnswer Files(UINT aKind, std::vector<std::string> aPaths, DWORD aFilter = 0)
{
    KwPlatformPickerAnswer a;
    a.m_Kind = aKind;
    a.m_Paths = std::move(aPaths);
    a.m_FilterIndex = aFilter;
    return a;
}

// Each row queues one answer, calls the open or save picker on a fresh buffer, then checks three
// things: what the caller's structure holds, what the title buffer holds and what the record kept
// of the request.
TEST_F(KwUserPickersTest, FilePickersFillTheCallersBuffers)
{
    struct CKwCase
    {
        const char* m_Name;
        UINT m_Kind;
        std::vector<std::string> m_Paths;
        DWORD m_Flags;
        const char* m_DefExt;
        // Built with an explicit length so that the NULs count. "C:\Docs\notes.txt" has 17
        // characters, and the 18th compared is its terminator.
        std::string m_File; // what lpstrFile holds after, NULs kept
        // Index in lpstrFile of the first character of the file name. For "C:\Docs\notes.txt" that
        // is 8, and the extension after the dot starts at 8 + 6 = 14.
        WORD m_Offset;
        WORD m_Extension;
        const char* m_Title;
    };
    // The second row gets ".wbd" appended because its name has no extension; the third keeps
    // ".png", and the dot in its folder "a.b" does not count as one. With several names the folder
    // comes first and a NUL follows it, so the offset is 5 + 1 = 6, and the extension is 0 because
    // no single name is meant.
    const CKwCase cases[] = {
        {"open",
         KW_PICKER_OPEN,
         {"C:\\Docs\\notes.txt"},
         0,
         nullptr,
         std::string("C:\\Docs\\notes.txt\0", 18),
         8,
         14,
         "notes.txt"},
        {"save with the default extension",
         KW_PICKER_SAVE,
         {"C:\\Docs\\report"},
         OFN_OVERWRITEPROMPT,
         "wbd",
         std::string("C:\\Docs\\report.wbd\0", 19),
         8,
         15,
         "report.wbd"},
        {"a name with its own extension",
         KW_PICKER_SAVE,
         {"D:\\a.b\\c.png"},
         0,
         "wbd",
         std::string("D:\\a.b\\c.png\0", 13),
         7,
         9,
         "c.png"},
        {"several names",
         KW_PICKER_OPEN,
         {"C:\\In\\one.ppt", "C:\\In\\two.ppt"},
         OFN_ALLOWMULTISELECT | OFN_EXPLORER,
         nullptr,
         std::string("C:\\In\0one.ppt\0two.ppt\0\0", 23),
         6,
         0,
         "one.ppt"},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // The answer picks filter 2 while the structure starts at 1, so the later check shows that
        // the picker wrote the choice back.
        KwPlatformPickerPushAnswer(Files(c.m_Kind, c.m_Paths, 2));
        char file[64];
        // Filled with a visible character so that a terminator the picker fails to write shows up.
        // The list of several names needs two NULs at its end, which a zeroed buffer would supply
        // by itself.
        std::memset(file, '#', sizeof file);
        std::strcpy(file, "start.txt");
        char title[32] = {};
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        // Not a real window: without a hook the owner is just passed through to the record. The
        // hooked tests need a real one.
        ofn.hwndOwner = reinterpret_cast<HWND>(0x1234);
        // Pairs of label and pattern, each ended by a NUL. The literal's own terminator adds the
        // second NUL that closes the list, and the record shows the same list joined with '|'.
        ofn.lpstrFilter = "Text\0*.txt\0All\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrTitle = "Pick";
        ofn.Flags = c.m_Flags;
        ofn.lpstrDefExt = c.m_DefExt;
        BOOL ok = c.m_Kind == KW_PICKER_OPEN ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
        ASSERT_TRUE(ok);
        EXPECT_EQ(std::string(file, c.m_File.size()), c.m_File);
        EXPECT_EQ(ofn.nFileOffset, c.m_Offset);
        EXPECT_EQ(ofn.nFileExtension, c.m_Extension);
        EXPECT_STREQ(title, c.m_Title);
        EXPECT_EQ(ofn.nFilterIndex, 2u);
        // Kept in a local so that the reference taken from it below stays valid through the
        // checks.
        std::vector<KwPlatformPickerRecord> records = KwPlatformPickerRecords();
        ASSERT_FALSE(records.empty());
        // Records pile up over the rows, since they are cleared per test and not per row, so the
        // newest one belongs to this call.
        const KwPlatformPickerRecord& r = records.back();
        EXPECT_EQ(r.m_Kind, c.m_Kind);
        EXPECT_EQ(r.m_Owner, reinterpret_cast<HWND>(0x1234));
        EXPECT_EQ(r.m_Title, "Pick");
        EXPECT_EQ(r.m_Filter, "Text|*.txt|All|*.*");
        // The buffer is both input and output: the record must have taken its text before the
        // chosen path replaced it.
        EXPECT_EQ(r.m_InitialFile, "start.txt");
        EXPECT_EQ(r.m_Flags, c.m_Flags);
        EXPECT_TRUE(r.m_Ok);
        EXPECT_TRUE(r.m_bScripted);
    }
}

TEST_F(KwUserPickersTest, WideNamesCancelAndBuffersTooSmall)
{
    // Script texts are UTF-8, here with a two-byte u-umlaut and e-acute; the wide call has to turn
    // each into one UTF-16 unit.
    KwPlatformPickerPushAnswer(Files(KW_PICKER_SAVE, {"C:\\Users\\\xC3\xBC\\caf\xC3\xA9.txt"}));
    WCHAR file[32] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    // Counted in characters, not bytes, so sizeof would be wrong for the wide structure.
    ofn.nMaxFile = 32;
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), u"C:\\Users\\\u00fc\\caf\u00e9.txt");
    // Counts UTF-16 units: "C:\Users\" is 9, the folder's one letter and its backslash make 11.
    // Counting the UTF-8 bytes would give 12.
    EXPECT_EQ(ofn.nFileOffset, 11);

    // Too small: FALSE, the reason, and the size needed in the first two bytes.
    KwPlatformPickerPushAnswer(Files(KW_PICKER_OPEN, {"C:\\a\\long-name.txt"}));
    char small[8] = {};
    OPENFILENAMEA a{};
    a.lStructSize = sizeof a;
    a.lpstrFile = small;
    a.nMaxFile = sizeof small;
    EXPECT_FALSE(GetOpenFileNameA(&a));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // Copied out bytewise, because a char array need not be aligned for a WORD. The size includes
    // the terminator: 5 for "C:\a\", 13 for the name and 1 for the NUL make 19.
    WORD needed = 0;
    std::memcpy(&needed, small, sizeof needed);
    EXPECT_EQ(needed, 19);

    // Cancelled: FALSE and no reason; the buffer is left alone.
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_OPEN;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    std::strcpy(small, "keep");
    EXPECT_FALSE(GetOpenFileNameA(&a));
    // The call before this one left FNERR_BUFFERTOOSMALL, so zero here also shows that each call
    // resets the reason. Callers tell a cancel from a failure by it.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(small, "keep");
    EXPECT_FALSE(KwPlatformPickerRecords().back().m_Ok);

    // A record too short for the call is refused before anything is shown.
    a.lStructSize = 8;
    EXPECT_FALSE(GetOpenFileNameA(&a));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// Neither picker deals in paths: the answer carries the colour or the font fields, and the results
// land in the caller's structure and, for the font, in the LOGFONT it points to.
TEST_F(KwUserPickersTest, ColourAndFontPickers)
{
    KwPlatformPickerAnswer colour;
    colour.m_Kind = KW_PICKER_COLOR;
    colour.m_Color = RGB(0, 118, 163);
    KwPlatformPickerPushAnswer(colour);
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    // Differs from the scripted colour, so the result cannot pass by being left alone.
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 118, 163));
    EXPECT_EQ(KwPlatformPickerRecords().back().m_Flags, CC_RGBINIT | CC_FULLOPEN);

    KwPlatformPickerAnswer font;
    font.m_Kind = KW_PICKER_FONT;
    font.m_Face = "Tahoma";
    // A negative height asks for the character height without internal leading. It fits
    // m_PointSize, which is in tenths of a point: 100 is 10 points, about 13 pixels at 96 dots per
    // inch.
    font.m_Height = -13;
    font.m_Weight = 700;
    font.m_Italic = true;
    font.m_PointSize = 100;
    font.m_Color = RGB(255, 0, 0);
    KwPlatformPickerPushAnswer(font);
    LOGFONTW lf{};
    // Six units, so that the terminator is copied along with the five letters.
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT makes the LOGFONT an input as well, which is why "Arial" can be
    // expected in the record.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    ASSERT_TRUE(ChooseFontW(&cf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(cf.iPointSize, 100);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    // For a font the record's initial file field holds the face the picker started with, taken
    // before "Tahoma" replaced it.
    EXPECT_EQ(KwPlatformPickerRecords().back().m_InitialFile, "Arial");
}

// What the hooks saw, and what they answer the colour's OK with (refusing the first colour).
struct CKwHookLog
{
    std::vector<UINT> m_Messages;
    // The lParam of WM_INITDIALOG, which must be the address of the caller's own structure and not
    // of a copy.
    LPARAM m_InitParam = 0;
    HWND m_Dialog = nullptr;
    // Set when the child controls the hook looks up by their ids were all found at WM_INITDIALOG,
    // so it shows that the children exist before the hook is first called.
    bool m_bCgridThere = false;
    std::vector<COLORREF> m_Offered;
};
// Global because a hook gets no context pointer. It is replaced by a fresh log before each hooked
// call, which also resets the count that decides the refusal.
CKwHookLog g_Hook;

// Plays the part of an application's hook: it rearranges the dialog when it opens, then judges
// each colour offered. What it changes is read back from the record afterwards, since the dialog
// is gone by then.
UINT_PTR CALLBACK ColourHook(HWND aDialog, UINT aMessage, WPARAM, LPARAM aLParam)
{
    g_Hook.m_Messages.push_back(aMessage);
    if (aMessage == WM_INITDIALOG) {
        g_Hook.m_InitParam = aLParam;
        g_Hook.m_Dialog = aDialog;
        g_Hook.m_bCgridThere = GetDlgItem(aDialog, COLOR_BOX1) != nullptr && GetDlgItem(aDialog, IDOK) != nullptr &&
                               GetDlgItem(aDialog, IDCANCEL) != nullptr;
        ShowWindow(GetDlgItem(aDialog, COLOR_CUSTOM1), SW_HIDE);
        SetWindowPos(aDialog, HWND_TOPMOST, 300, 200, 0, 0, SWP_NOSIZE);
        return TRUE;
    }
    // The same name gives the same message number in the whole session, so asking again here
    // matches the number the picker sends.
    if (aMessage == RegisterWindowMessageA("commdlg_ColorOK")) {
        auto* cc = reinterpret_cast<CHOOSECOLORA*>(aLParam);
        g_Hook.m_Offered.push_back(cc->rgbResult);
        // Non-zero keeps the dialog open. The size is taken after the push, so the first colour
        // sees 1 and is refused and the second sees 2 and is accepted.
        return g_Hook.m_Offered.size() == 1 ? 1 : 0;
    }
    return 0;
}

// Covers three hooked runs on a real owner window (a colour refused and then accepted, a cancel, a
// font) and a last run with the hook flag dropped.
TEST_F(KwUserPickersTest, HookedPickersShowTheirDialogToTheHookFirst)
{
    g_Hook = CKwHookLog{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KwPickersTestOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "KwPickersTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    KwPlatformPickerAnswer colour;
    colour.m_Kind = KW_PICKER_COLOR;
    colour.m_Color = RGB(9, 9, 9);
    KwPlatformPickerPushAnswer(colour);
    // Two answers for one call: the hook refuses the first colour, and the picker must then take
    // the next answer from the script instead of returning.
    colour.m_Color = RGB(0, 128, 255);
    KwPlatformPickerPushAnswer(colour);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = RGB(1, 2, 3);
    cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    cc.lpfnHook = &ColourHook;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 128, 255));
    EXPECT_EQ(g_Hook.m_InitParam, reinterpret_cast<LPARAM>(&cc));
    EXPECT_TRUE(g_Hook.m_bCgridThere);
    EXPECT_EQ(g_Hook.m_Offered, (std::vector<COLORREF>{RGB(9, 9, 9), RGB(0, 128, 255)}));
    EXPECT_FALSE(IsWindow(g_Hook.m_Dialog)) << "the dialog goes when the picker returns";
    EXPECT_TRUE(IsWindowEnabled(owner));

    // The place and the children of the dialog can be checked just from the record, because the
    // window itself has been destroyed.
    KwPlatformPickerRecord record = KwPlatformPickerRecords().back();
    EXPECT_TRUE(record.m_bHooked);
    EXPECT_EQ(record.m_nRefused, 1);
    EXPECT_TRUE(record.m_bTopmost);
    EXPECT_EQ(record.m_DialogRect.left, 300);
    EXPECT_EQ(record.m_DialogRect.top, 200);
    std::vector<int> shown;
    std::vector<int> hidden;
    // Splits the recorded children by visibility. The hook hid one, so one hidden and seven shown
    // account for eight children in all.
    for (const KwPlatformPickerItem& item : record.m_Items)
        (item.m_bVisible ? shown : hidden).push_back(item.m_Id);
    EXPECT_EQ(hidden, (std::vector<int>{COLOR_CUSTOM1}));
    EXPECT_EQ(shown.size(), 7u);
    for (int id : {COLOR_BOX1, COLOR_MIX, IDOK, IDCANCEL, pshHelp})
        EXPECT_NE(std::find(shown.begin(), shown.end(), id), shown.end()) << id;

    // Cancelled: the hook saw its dialog; the colour stays.
    g_Hook = CKwHookLog{};
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_COLOR;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    // Reuses the structure with the colour accepted above still in it. A cancel must not offer a
    // colour to the hook, so the list of offers stays empty.
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 128, 255));
    EXPECT_NE(g_Hook.m_Dialog, nullptr);
    EXPECT_TRUE(g_Hook.m_Offered.empty());

    // The font picker's hook gets its dialog with the effects' children; without CF_ENABLEHOOK no dialog is made.
    g_Hook = CKwHookLog{};
    KwPlatformPickerAnswer font;
    font.m_Kind = KW_PICKER_FONT;
    font.m_Face = "Arial";
    font.m_Height = -21;
    KwPlatformPickerPushAnswer(font);
    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_ENABLEHOOK;
    // Captures nothing, as it must to convert to a plain function pointer, and so reports through
    // the global log like the other hook.
    cf.lpfnHook = [](HWND aDialog, UINT aMessage, WPARAM, LPARAM aLParam) -> UINT_PTR {
        if (aMessage == WM_INITDIALOG) {
            g_Hook.m_InitParam = aLParam;
            g_Hook.m_bCgridThere = GetDlgItem(aDialog, cmb1) != nullptr && GetDlgItem(aDialog, chx2) != nullptr &&
                                   GetDlgItem(aDialog, cmb4) != nullptr;
        }
        return 0;
    };
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(lf.lfHeight, -21);
    EXPECT_EQ(g_Hook.m_InitParam, reinterpret_cast<LPARAM>(&cf));
    EXPECT_TRUE(g_Hook.m_bCgridThere);
    EXPECT_TRUE(KwPlatformPickerRecords().back().m_bHooked);
    KwPlatformPickerPushAnswer(font);
    // lpfnHook is still set here: the flag decides whether the hook is used, not the pointer.
    cf.Flags = CF_SCREENFONTS;
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_FALSE(KwPlatformPickerRecords().back().m_bHooked);
    DestroyWindow(owner);
}

// Global because the handler is a plain function pointer and its lambda cannot capture a local.
std::string g_Unscripted;

TEST_F(KwUserPickersTest, UnscriptedOrMismatchedAnswerFailsThroughTheScriptPath)
{
    KwPlatformSetUnscriptedHandler([](const char* aWhat) { g_Unscripted = aWhat; });
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(g_Unscripted, "colour picker");
    // An answer for another picker is not taken.
    KwPlatformPickerPushAnswer(Files(KW_PICKER_OPEN, {"C:\\x.txt"}));
    EXPECT_FALSE(ChooseColorW(&cc));
    // The mismatched answer stays at the head of the queue, so it would still serve the picker it
    // was meant for.
    EXPECT_EQ(KwPlatformPickerPendingAnswers(), 1u);
    EXPECT_FALSE(KwPlatformPickerRecords().back().m_bScripted);
    // The answer left above would make TearDown fail, and the handler, which is not tied to the
    // fixture, would go on catching calls in later tests.
    KwPlatformPickerClearScript();
    KwPlatformSetUnscriptedHandler(nullptr);
}

TEST_F(KwUserPickersTest, FolderPickerGivesAnItemListOfTheScriptedFolder)
{
    KwPlatformPickerAnswer folder;
    folder.m_Kind = KW_PICKER_FOLDER;
    folder.m_Paths = {"C:\\Users\\Me\\Recordings \xC3\xA9t\xC3\xA9"}; // UTF-8 "été"
    KwPlatformPickerPushAnswer(folder);
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = reinterpret_cast<HWND>(0x1234);
    info.pszDisplayName = name;
    info.lpszTitle = "Choose the folder";
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    // The caller owns the returned list and gives it back with CoTaskMemFree.
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    ASSERT_NE(list, nullptr);
    // The display name is the last part of the path alone. The ANSI calls give e-acute as the
    // single byte E9 where the script has the two bytes C3 A9.
    EXPECT_STREQ(name, "Recordings \xE9t\xE9");
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_STREQ(path, "C:\\Users\\Me\\Recordings \xE9t\xE9");
    WCHAR wide[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(list, wide));
    EXPECT_EQ(std::u16string(wide), u"C:\\Users\\Me\\Recordings \u00e9t\u00e9");

    // The root of a second picker is the first one's folder; cancelled, it gives no list.
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_FOLDER;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    BROWSEINFOW infoW{};
    // The list is still in use as the root here, so it is freed after this call and not before.
    infoW.pidlRoot = list;
    infoW.lpszTitle = u"Again";
    EXPECT_EQ(SHBrowseForFolderW(&infoW), nullptr);
    CoTaskMemFree(list);

    std::vector<KwPlatformPickerRecord> records = KwPlatformPickerRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_Kind, static_cast<UINT>(KW_PICKER_FOLDER));
    EXPECT_EQ(records[0].m_Owner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(records[0].m_Title, "Choose the folder");
    EXPECT_EQ(records[0].m_Flags, BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS);
    EXPECT_TRUE(records[0].m_Ok);
    EXPECT_EQ(records[1].m_InitialDir, "C:\\Users\\Me\\Recordings \xC3\xA9t\xC3\xA9");
    EXPECT_FALSE(records[1].m_Ok);

    // A list that is not ours, or a path too long for MAX_PATH, gives FALSE and an empty text.
    const BYTE foreign[] = {6, 0, 'a', 'b', 'c', 'd', 0, 0};
    path[0] = 'x';
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign), path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    // 3 + 300 = 303 characters, beyond the 260 of MAX_PATH. The picker still returns a list; the
    // limit applies when the path is read from it.
    folder.m_Paths = {"C:\\" + std::string(300, 'a')};
    KwPlatformPickerPushAnswer(folder);
    BROWSEINFOA plain{};
    list = SHBrowseForFolderA(&plain);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));
    CoTaskMemFree(list);
}

namespace {

struct CKwFileHookLog
{
    HWND m_Dialog = nullptr;
    LPARAM m_InitParam = 0;
    std::vector<std::string> m_Offered;
    // Compared with the number of names offered so far, so a fresh log refuses one name again.
    size_t m_nRefuse = 1; // the first names offered are refused
};
CKwFileHookLog g_FileHook;

// Places the dialog when it opens and refuses the first m_nRefuse names offered with CDN_FILEOK.
// Other messages get 0, which leaves them to the dialog.
UINT_PTR CALLBACK FileHook(HWND aDialog, UINT aMessage, WPARAM, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        g_FileHook.m_Dialog = aDialog;
        g_FileHook.m_InitParam = aLParam;
        SetWindowPos(aDialog, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
    // The message is tested first, because lParam points to an OFNOTIFY just for WM_NOTIFY and
    // must not be read as one otherwise.
    if (aMessage == WM_NOTIFY && reinterpret_cast<const OFNOTIFYA*>(aLParam)->hdr.code == CDN_FILEOK) {
        const auto* note = reinterpret_cast<const OFNOTIFYA*>(aLParam);
        // Copied into a string at once, since the same buffer holds the next name when this one is
        // refused.
        g_FileHook.m_Offered.push_back(note->lpOFN->lpstrFile);
        if (g_FileHook.m_Offered.size() <= g_FileHook.m_nRefuse) {
            // A dialog passes a notification's result through DWLP_MSGRESULT, and the non-zero
            // return says that it was set. With 1 refused: the first name gives 1 <= 1 and stays
            // out, the second gives 2 <= 1 and passes.
            SetWindowLongPtrW(aDialog, DWLP_MSGRESULT, 1);
            return 1;
        }
    }
    return 0;
}

} // namespace

TEST_F(KwUserPickersTest, AHookedFilePickerOffersEachNameToItsHookWhichMayRefuseIt)
{
    g_FileHook = CKwFileHookLog{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KwPickersTestFileOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "KwPickersTestFileOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    KwPlatformPickerAnswer save;
    save.m_Kind = KW_PICKER_SAVE;
    save.m_Paths = {"C:\\out\\taken.jpg"};
    KwPlatformPickerPushAnswer(save);
    save.m_Paths = {"C:\\out\\free.jpg"};
    KwPlatformPickerPushAnswer(save);
    char path[260] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    ofn.lpfnHook = &FileHook;
    // One call uses both answers: "taken.jpg" is refused by the hook and "free.jpg" ends the
    // dialog.
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(path, "C:\\out\\free.jpg");
    EXPECT_EQ(g_FileHook.m_InitParam, reinterpret_cast<LPARAM>(&ofn));
    EXPECT_EQ(g_FileHook.m_Offered, (std::vector<std::string>{"C:\\out\\taken.jpg", "C:\\out\\free.jpg"}));
    EXPECT_FALSE(IsWindow(g_FileHook.m_Dialog)) << "the dialog goes when the picker returns";
    EXPECT_TRUE(IsWindowEnabled(owner));
    KwPlatformPickerRecord record = KwPlatformPickerRecords().back();
    EXPECT_TRUE(record.m_bHooked);
    EXPECT_EQ(record.m_nRefused, 1);
    EXPECT_EQ(record.m_DialogRect.left, 300);
    EXPECT_EQ(record.m_DialogRect.top, 300);
    bool nameBox = false;
    for (const KwPlatformPickerItem& item : record.m_Items)
        nameBox = nameBox || item.m_Id == edt1;
    EXPECT_TRUE(nameBox);

    // Refused, then cancelled: nothing chosen.
    g_FileHook = CKwFileHookLog{};
    save.m_Paths = {"C:\\out\\taken.jpg"};
    KwPlatformPickerPushAnswer(save);
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_SAVE;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    // One offer, not two: the refused name reached the hook, while the cancel that followed
    // offered nothing.
    EXPECT_EQ(g_FileHook.m_Offered.size(), 1u);
    EXPECT_FALSE(IsWindow(g_FileHook.m_Dialog));

    // Without the hook flag no dialog is made and the hook hears nothing.
    g_FileHook = CKwFileHookLog{};
    save.m_Paths = {"C:\\out\\plain.jpg"};
    KwPlatformPickerPushAnswer(save);
    // lpfnHook still points to FileHook, so the empty log shows that the flag alone turns the hook
    // on.
    ofn.Flags = OFN_EXPLORER;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(g_FileHook.m_Dialog, nullptr);
    EXPECT_TRUE(g_FileHook.m_Offered.empty());
    DestroyWindow(owner);
}
} // namespace KwUserPickersCases
