/*
 * Checks the clipboard rules that callers rely on: text set in one form can be read in the other,
 * the thread that has the clipboard open is the one that changes it, viewers hear of changes, and
 * a metafile picture takes its metafile with it. Data goes in as global memory made by Text,
 * between OpenClipboard and CloseClipboard. The clipboard outlives a single test, so the tests
 * that set data empty it right after opening it. What viewers receive is read back from the shared
 * window log, which is cleared between steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwPlatformTestPump.h"
#include "KwTestWindowLog.h"
#include "KwUserClipboard.h"
#include "KwUserWindows.h"

namespace KwUserClipboardCases {

// Copies the bytes into movable memory, the kind SetClipboardData takes. The size is passed
// exactly, since the text test compares the whole of GlobalSize and not just the part up to the
// NUL.
HGLOBAL Text(const void* aBytes, size_t aSize)
{
    HGLOBAL memory = GlobalAlloc(GHND, aSize);
    std::memcpy(GlobalLock(memory), aBytes, aSize);
    GlobalUnlock(memory);
    return memory;
}

TEST(KwUserClipboardTest, EachTextFormatStandsInForTheOther)
{
    struct CKwCase
    {
        const char* m_Name;
        UINT m_Set;
        std::string m_Bytes; // with the NUL
        UINT m_Asked;
        std::string m_Expected;
    };
    const std::u16string wide = u"caf\u00e9 \u20ac";
    // The NUL is counted in: six characters and the NUL make 7 units, so 14 bytes. The 1252 form
    // of the same text has 7 bytes, with E9 for the accented letter and 80 for the euro sign.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2);
    const std::vector<CKwCase> cases = {
        {"W to A", CF_UNICODETEXT, wideBytes, CF_TEXT, std::string("caf\xe9 \x80", 7)},
        {"A to W", CF_TEXT, std::string("caf\xe9 \x80", 7), CF_UNICODETEXT, wideBytes},
        {"as set", CF_TEXT, std::string("plain", 6), CF_TEXT, std::string("plain", 6)},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_NE(SetClipboardData(c.m_Set, Text(c.m_Bytes.data(), c.m_Bytes.size())), nullptr);
        ASSERT_TRUE(CloseClipboard());
        EXPECT_TRUE(IsClipboardFormatAvailable(c.m_Asked));
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
        EXPECT_EQ(GetClipboardData(c.m_Asked), nullptr); // closed
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(c.m_Asked);
        ASSERT_NE(data, nullptr);
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        EXPECT_EQ(std::string(bytes, GlobalSize(data)), c.m_Expected);
        GlobalUnlock(data);
        // The converted form is offered but not counted: one format was set, and the count stays 1
        // even after the other one was read.
        EXPECT_EQ(CountClipboardFormats(), 1);
        CloseClipboard();
    }
}

TEST(KwUserClipboardTest, OnlyTheOpenerChangesIt)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Both flags start as true, so the expectations below hold only if the thread really ran and
    // was refused.
    bool otherOpened = true;
    bool otherSet = true;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr) != FALSE;
        otherSet = SetClipboardData(CF_TEXT, Text("x", 2)) != nullptr;
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherSet);
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, Text("y", 2)), nullptr); // not open any more
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    // A registered name is one format whatever its letter case and whether it came through the A
    // or the W call.
    EXPECT_EQ(RegisterClipboardFormatA("Kw Private"), RegisterClipboardFormatW(u"kw private"));
    // A request for 2^40 bytes has to come back as NULL. GlobalFree reports failure by returning
    // the handle it was given, as it does here for one that names no block.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, (SIZE_T(1) << 40)), nullptr);
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(12345))),
              reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(12345)));
}

// The viewer chain: the new first viewer hears at once and after each changing close; removing one tells the first,
// and the next becomes first when the first goes. A notice from the display is posted.
TEST(KwUserClipboardTest, TheViewerChainHearsOfChangesAndOfViewersLeaving)
{
    const char* cls = CKwTestWindowLog::RegisterClass("KwClipViewer");
    auto make = [cls] {
        return CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    };
    HWND first = make(), second = make();
    CKwTestWindowLog& log = CKwTestWindowLog::Instance();
    log.Clear();
    // The call returns the viewer that was first until now: NULL for an empty chain, then the
    // window that had joined before.
    EXPECT_EQ(SetClipboardViewer(first), nullptr);
    EXPECT_EQ(SetClipboardViewer(second), first);
    EXPECT_EQ(GetClipboardViewer(), second);
    EXPECT_EQ(log.Pairs({WM_DRAWCLIPBOARD}),
              (std::vector<std::pair<HWND, UINT>>{{first, WM_DRAWCLIPBOARD}, {second, WM_DRAWCLIPBOARD}}));
    log.Clear();
    // A close that changed nothing is no change.
    ASSERT_TRUE(OpenClipboard(first));
    CloseClipboard();
    EXPECT_TRUE(log.Messages(nullptr, {WM_DRAWCLIPBOARD}).empty());
    ASSERT_TRUE(OpenClipboard(first));
    // Emptying is enough to make this close a changing one. The layer tells the first viewer
    // alone; passing the message down the chain is that window's own task, so the log shows
    // nothing for the other.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(log.Pairs({WM_DRAWCLIPBOARD}), (std::vector<std::pair<HWND, UINT>>{{second, WM_DRAWCLIPBOARD}}));
    log.Clear();
    KwPlatformClipboardChangedOutside();
    EXPECT_TRUE(log.Messages(nullptr, {WM_DRAWCLIPBOARD}).empty()) << "posted, not sent";
    // A posted message reaches the window once this thread's queue runs, hence the pumping until
    // the log shows it.
    KwPlatformPumpUntil([&] { return !log.Messages(second, {WM_DRAWCLIPBOARD}).empty(); }, 5000);
    EXPECT_EQ(log.Pairs({WM_DRAWCLIPBOARD}), (std::vector<std::pair<HWND, UINT>>{{second, WM_DRAWCLIPBOARD}}));
    log.Clear();
    // The window that leaves is the first viewer itself, so it is also the one told: wParam names
    // the viewer going, lParam the one after it.
    EXPECT_TRUE(ChangeClipboardChain(second, first));
    EXPECT_EQ(GetClipboardViewer(), first);
    const std::vector<CKwLogged> all = log.All();
    ASSERT_EQ(log.Messages(nullptr, {WM_CHANGECBCHAIN}).size(), 1u);
    for (const CKwLogged& e : all) {
        if (e.m_Message == WM_CHANGECBCHAIN) {
            EXPECT_EQ(e.m_Window, second);
            EXPECT_EQ(e.m_WParam, reinterpret_cast<WPARAM>(second));
            EXPECT_EQ(e.m_LParam, reinterpret_cast<LPARAM>(first));
        }
    }
    EXPECT_TRUE(ChangeClipboardChain(first, nullptr));
    EXPECT_EQ(GetClipboardViewer(), nullptr);
    // The window is no longer in the chain, so a second removal fails.
    EXPECT_FALSE(ChangeClipboardChain(first, nullptr));
    EXPECT_EQ(SetClipboardViewer(nullptr), nullptr);
    DestroyWindow(first);
    DestroyWindow(second);
}

// A metafile picture's metafile goes with it when the clipboard lets the picture go (emptied or replaced).
TEST(KwUserClipboardTest, MetafilePicturesTakeTheirMetafileWithThem)
{
    const BYTE header[18] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<BYTE> bytes(header, header + 18);
    bytes.insert(bytes.end(), {3, 0, 0, 0, 0, 0}); // the end record
    // Makes a picture and also hands out its metafile handle, so that the test can ask about the
    // metafile after the clipboard has taken the picture.
    const auto picture = [&bytes](HMETAFILE* aMetafile) {
        *aMetafile = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
        const METAFILEPICT pict{MM_ANISOTROPIC, 1000, 1000, *aMetafile};
        return Text(&pict, sizeof(pict));
    };
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HMETAFILE first = nullptr, second = nullptr;
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, picture(&first)), nullptr);
    ASSERT_NE(first, nullptr);
    // With no buffer the call returns the size of the metafile, and 0 once the handle is gone,
    // which makes it a test of whether the metafile still exists.
    EXPECT_EQ(GetMetaFileBitsEx(first, 0, nullptr), bytes.size());
    // Setting the same format again within one opening replaces the picture: the first metafile
    // goes at once, the second stays.
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, picture(&second)), nullptr);
    EXPECT_EQ(GetMetaFileBitsEx(first, 0, nullptr), 0u);
    EXPECT_EQ(GetMetaFileBitsEx(second, 0, nullptr), bytes.size());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard()); // not open: the picture stays
    EXPECT_EQ(GetMetaFileBitsEx(second, 0, nullptr), bytes.size());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetMetaFileBitsEx(second, 0, nullptr), 0u);
    EXPECT_TRUE(CloseClipboard());
}

} // namespace KwUserClipboardCases
