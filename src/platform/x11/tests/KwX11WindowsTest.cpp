/*
 * Runs the window layer against a private Xvfb server and checks that what the server holds agrees
 * with the layer: pixels, properties, geometry, stacking, icons and attention hints. A test
 * usually makes windows through the Win32-style calls, settles so that paints and X requests are
 * finished, then asks the server through an X tool or a second connection and compares the answer
 * with fixed text or the layer's own state. MakeFrame and PaintProc supply the windows, and g_Fill
 * is the colour they share. The last two tests cover running headless, either from the start or
 * after the server has died.
 */
#include <atomic>
#include <cerrno>
#include <string>

#include "KwControls.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwTestWindowLog.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"
#include "KwX11TestFixture.h"

namespace KwX11WindowsCases {

// Read at paint time, so a new value shows only where a window is invalidated and painted
// afterwards; pixels already drawn keep the old colour.
std::atomic<COLORREF> g_Fill{RGB(40, 120, 200)};

// A frame whose client area is one colour with a line of text, so pictures show both.
LRESULT CALLBACK PaintProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_PAINT) {
        // BeginPaint also validates the update region. Without the BeginPaint and EndPaint pair
        // the region would stay dirty and WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        HBRUSH brush = CreateSolidBrush(g_Fill.load());
        // Only the invalid rectangle is filled, and the DC is clipped to the update region, so a
        // partial paint leaves the rest of the client area, text included, as it was.
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 10, 10, u"Presented", 9);
        EndPaint(aWindow, &ps);
        return 0;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

// aRect holds edges in screen coordinates and is turned into a size here: {20, 20, 340, 260} makes
// a 320x240 window, frame included. The owner goes in the parent argument, which means owner for a
// window without WS_CHILD.
HWND MakeFrame(const char16_t* aTitle, DWORD aStyle, RECT aRect, HWND aOwner = nullptr, DWORD aExStyle = 0)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &PaintProc;
    cls.lpszClassName = u"KwX11TestFrame";
    // Repeated on each call. Once the class exists, registering it again fails, and the result is
    // ignored because the existing class serves just as well.
    RegisterClassW(&cls);
    return CreateWindowExW(aExStyle, u"KwX11TestFrame", aTitle, aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aOwner, nullptr, nullptr, nullptr);
}

INT_PTR CALLBACK QuietDialog(HWND, UINT aMessage, WPARAM, LPARAM)
{
    // TRUE at WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the rest
    // leaves the message to its default handling.
    return aMessage == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(KwX11Test, FrameAndDialogShowAsTheirSurfacesAlsoAfterPartialPaintAndResize)
{
    HWND frame = MakeFrame(u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{20, 20, 340, 260});
    HMODULE res = LoadLibraryA("KwX11TestRes.dll");
    ASSERT_NE(res, nullptr);
    // The control classes have to be registered before the dialog is made, since a template naming
    // an unknown class makes the creation fail.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateDialogParamW(res, reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(100)), frame, &QuietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // Shows that the template's controls were really created, so the picture compared below is not
    // that of an empty dialog.
    ASSERT_NE(GetDlgItem(dialog, 1002), nullptr);
    SetWindowPos(dialog, nullptr, 400, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    // At depth 24 the display holds the surface's pixels exactly.
    EXPECT_EQ(Differs(frame, "frame"), 0);
    EXPECT_EQ(Differs(dialog, "dialog"), 0);

    // Part of the client area painted again in another colour: only that part goes out, and the window matches.
    g_Fill = RGB(220, 60, 30);
    // In client coordinates, 100x50 pixels. The rest keeps the earlier colour, so a wrong offset
    // or size in the transfer would show up as differing pixels.
    RECT part{30, 40, 130, 90};
    InvalidateRect(frame, &part, TRUE);
    UpdateWindow(frame);
    EXPECT_EQ(Differs(frame, "partial"), 0);

    SetWindowPos(frame, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Differs(frame, "resized"), 0);
    RECT shown{};
    // Asks the server itself for the size, because equal pictures alone do not say how large the X
    // window is. It has to match the whole window rectangle, not the client area.
    std::string geometry = Tool({"xwininfo", "-id", std::to_string(Presenter().XWindowOf(frame))});
    EXPECT_NE(geometry.find("Width: 420"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 300"), std::string::npos) << geometry;
    (void)shown;
    // The dialog goes first: destroying the frame would destroy its owned windows with it and
    // leave this handle stale.
    DestroyWindow(dialog);
    DestroyWindow(frame);
}

TEST_F(KwX11Test, WindowsCarryTitlesOwnersAndKindsAndHiddenOnesHaveNone)
{
    HWND frame = MakeFrame(u"Caf\u00e9 \u4e2d\u6587", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 300, 200});
    HWND owned = MakeFrame(u"Owned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{320, 10, 520, 150}, frame);
    HWND bare = MakeFrame(u"Bare", WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{320, 200, 420, 260}, frame);
    HWND top =
        MakeFrame(u"Top", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, RECT{10, 300, 200, 400}, nullptr, WS_EX_TOPMOST);
    HWND hidden = MakeFrame(u"Hidden", WS_OVERLAPPEDWINDOW, RECT{500, 300, 600, 400});
    Settle();
    xcb_window_t frameId = Presenter().XWindowOf(frame);
    ASSERT_NE(frameId, 0u);
    std::string props = Tool({"xprop", "-id", std::to_string(frameId), "_NET_WM_NAME", "WM_NAME"});
    // The title must arrive as UTF-8: U+00E9 becomes the bytes c3 a9, and the two Chinese
    // characters take three bytes each.
    EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\""), std::string::npos)
        << props;
    std::string transient =
        Tool({"xprop", "-id", std::to_string(Presenter().XWindowOf(owned)), "WM_TRANSIENT_FOR", "WM_NAME"});
    char hex[32];
    // xprop prints window ids in hexadecimal, while the ids handed to the tools on the command
    // line are decimal.
    std::snprintf(hex, sizeof hex, "0x%x", frameId);
    EXPECT_NE(transient.find(std::string("window id # ") + hex), std::string::npos) << transient;
    EXPECT_NE(transient.find("\"Owned\""), std::string::npos) << transient;
    // A popup with a border but no caption bypasses the window manager through override redirect;
    // the overlapped frame checked next must not.
    std::string bareInfo = Tool({"xwininfo", "-id", std::to_string(Presenter().XWindowOf(bare))});
    EXPECT_NE(bareInfo.find("Override Redirect State: yes"), std::string::npos) << bareInfo;
    std::string frameInfo = Tool({"xwininfo", "-id", std::to_string(frameId)});
    EXPECT_NE(frameInfo.find("Override Redirect State: no"), std::string::npos) << frameInfo;
    EXPECT_NE(frameInfo.find("Absolute upper-left X:  10"), std::string::npos) << frameInfo;
    std::string above = Tool({"xprop", "-id", std::to_string(Presenter().XWindowOf(top)), "_NET_WM_STATE"});
    EXPECT_NE(above.find("_NET_WM_STATE_ABOVE"), std::string::npos) << above;

    // Hidden: no X window at all, and one goes when its window is hidden.
    EXPECT_EQ(Presenter().XWindowOf(hidden), 0u);
    std::string tree = Tool({"xwininfo", "-root", "-tree"});
    EXPECT_EQ(tree.find("\"Hidden\""), std::string::npos) << tree;
    // Finding a shown window by title also proves that the tree lists titles, which gives the
    // failed search for "Hidden" its meaning.
    EXPECT_NE(tree.find("\"Owned\""), std::string::npos) << tree;
    ShowWindow(owned, SW_HIDE);
    Settle();
    EXPECT_EQ(Presenter().XWindowOf(owned), 0u);
    tree = Tool({"xwininfo", "-root", "-tree"});
    EXPECT_EQ(tree.find("\"Owned\""), std::string::npos) << tree;
    // Takes the two owned windows, "Owned" and "Bare", with it, so they are not destroyed
    // separately.
    DestroyWindow(frame);
    DestroyWindow(top);
    DestroyWindow(hidden);
    Settle();
    tree = Tool({"xwininfo", "-root", "-tree"});
    EXPECT_EQ(tree.find("\"Top\""), std::string::npos) << tree;
}

// A display that stops while an image is on its way leaves a write to a closed socket: once the layer has
// connected, such a write fails (EPIPE) instead of ending the program (SIGPIPE's default).
TEST_F(KwX11Test, AfterConnectingAWriteToAClosedPeerFailsInsteadOfEndingTheProgram)
{
    HWND w = MakeFrame(u"Shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 200, 200});
    // The connection has to be up before the write below; with SIGPIPE still at its default, that
    // write would end the test process rather than return -1.
    Settle();
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    // With its only read end closed, the pipe stands in for a peer that has gone away.
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    DestroyWindow(w);
}

TEST_F(KwX11Test, WindowManagerMoveAndSizeReachTheLayer)
{
    CKwTestWindowLog& log = CKwTestWindowLog::Instance();
    HWND w = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30,
                             200, 150, nullptr, nullptr, nullptr, nullptr);
    Settle();
    // Drops the messages from creating and showing the window, so the list checked below holds
    // only what the tool's two changes cause.
    log.Clear();
    std::string id = std::to_string(Presenter().XWindowOf(w));
    Tool({"xdotool", "windowmove", "--sync", id, "250", "180"});
    RECT r{};
    // The tool's --sync waits for the server, not for this process, so the queue is pumped until
    // the event has reached the layer.
    EXPECT_TRUE(PumpUntil([&] { return GetWindowRect(w, &r) && r.left == 250 && r.top == 180; }));
    Tool({"xdotool", "windowsize", "--sync", id, "300", "220"});
    EXPECT_TRUE(PumpUntil([&] { return GetWindowRect(w, &r) && r.right - r.left == 300 && r.bottom - r.top == 220; }));
    EXPECT_EQ(r.left, 250);
    std::vector<UINT> changes = log.Messages(w, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    // One change for each command: the move gives WM_MOVE without WM_SIZE, the resize WM_SIZE
    // without WM_MOVE. A presenter that reported both for either command would fail here.
    EXPECT_EQ(changes, (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_MOVE, WM_WINDOWPOSCHANGED, WM_SIZE}));
    // The layer's own move afterwards goes out and does not come back as a third change.
    log.Clear();
    MoveWindow(w, 60, 70, 300, 220, TRUE);
    Settle();
    // Leaves time for the server's notice of this move to come back; if it were taken for a new
    // change, the count below would be 2.
    KwPlatformPumpFor(200);
    std::string info = Tool({"xwininfo", "-id", id});
    EXPECT_NE(info.find("Absolute upper-left X:  60"), std::string::npos) << info;
    EXPECT_EQ(log.Messages(w, {WM_WINDOWPOSCHANGED}).size(), 1u);
    DestroyWindow(w);
}

TEST_F(KwX11Test, StackingFollowsTheLayersZOrder)
{
    // A connection of its own, so the order is read as another program sees it and not from the
    // presenter's records.
    CKwX11Other other(m_Xvfb.Display());
    ASSERT_TRUE(other.Ok());
    HWND windows[] = {MakeFrame(u"A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 200, 200}),
                      MakeFrame(u"B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{60, 60, 250, 250}),
                      MakeFrame(u"C", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{110, 110, 300, 300})};
    // The layer's top-level order and the display's, top first, as the windows' titles.
    auto layer = [&] {
        std::string order;
        // GW_CHILD of the desktop gives the topmost window and GW_HWNDNEXT steps downwards.
        // Windows other than the three add nothing to the string.
        for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t != nullptr; t = GetWindow(t, GW_HWNDNEXT)) {
            for (int i = 0; i < 3; ++i)
                order += t == windows[i] ? std::string(1, static_cast<char>('A' + i)) : "";
        }
        return order;
    };
    auto display = [&] {
        Settle();
        std::string order;
        std::vector<xcb_window_t> stack = other.Stack();
        // The server lists children bottom first, so the list is walked backwards to give the same
        // top-first order as the layer's string.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            for (int i = 0; i < 3; ++i)
                order += *it == Presenter().XWindowOf(windows[i]) ? std::string(1, static_cast<char>('A' + i)) : "";
        }
        return order;
    };
    EXPECT_EQ(display(), layer());
    struct CKwCase
    {
        int m_Window;
        HWND m_After;
        const char* m_Order;
    };
    // Each case starts from the order the previous one left, so they cannot be rearranged. From
    // "CBA", A to the top gives "ACB", A to the bottom gives "CBA" again, then B to the bottom
    // gives "CAB".
    const CKwCase cases[] = {
        {0, HWND_TOP, "ACB"}, {0, HWND_BOTTOM, "CBA"}, {1, HWND_BOTTOM, "CAB"},
        {1, HWND_TOP, "BCA"}, {2, HWND_BOTTOM, "BAC"}, {2, HWND_TOP, "CBA"},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>('A' + c.m_Window)) +
                     (c.m_After == HWND_TOP ? " top" : " bottom"));
        // Without SWP_NOACTIVATE, activating the window could raise it, and the order would no
        // longer come from m_After alone.
        SetWindowPos(windows[c.m_Window], c.m_After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(layer(), c.m_Order);
        EXPECT_EQ(display(), c.m_Order);
    }
    for (HWND w : windows)
        DestroyWindow(w);
}

// A 2x1 icon whose colour carries alpha, and a 4x1 one without: red, black, blue, black through the mask 0 1 0 1.
HICON AlphaIcon()
{
    // ARGB: red with alpha 0x80, about half transparent, then opaque green.
    const uint32_t pixels[2] = {0x80FF0000u, 0xFF00FF00u};
    HBITMAP colour = CreateBitmap(2, 1, 1, 32, pixels);
    const BYTE maskRows[2] = {0, 0};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRows);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies, so both bitmaps still belong to this function and
    // are freed here.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

HICON MaskedIcon()
{
    // The alpha byte is 0 in all four pixels, so the colour bitmap carries no alpha and the mask
    // must decide what is transparent.
    const uint32_t pixels[4] = {0x00FF0000u, 0, 0x000000FFu, 0};
    HBITMAP colour = CreateBitmap(4, 1, 1, 32, pixels);
    // The leftmost pixel is the highest bit: 0x50 is 0101 0000, so pixels 1 and 3 are masked out.
    // The second byte pads the row to 16 bits.
    const BYTE maskRows[2] = {0x50, 0};
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRows);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

TEST_F(KwX11Test, WindowIconsShowAsNetWmIcon)
{
    HICON alpha = AlphaIcon();
    HICON masked = MaskedIcon();
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(masked, nullptr);
    WNDCLASSW cls{};
    cls.lpfnWndProc = &PaintProc;
    cls.lpszClassName = u"KwX11IconFrame";
    cls.hIcon = masked;
    ASSERT_NE(RegisterClassW(&cls), 0);
    HWND classed = CreateWindowExW(0, u"KwX11IconFrame", u"Classed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150,
                                   nullptr, nullptr, nullptr, nullptr);
    HWND plain = MakeFrame(u"Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{300, 10, 500, 160});
    Settle();
    auto icon = [&](HWND aWindow) {
        Settle();
        // The 32c format makes xprop print the raw numbers. The text after " = " up to the line's
        // end is kept; a window without the property has no " = " and gives "none".
        std::string out = Tool({"xprop", "-id", std::to_string(Presenter().XWindowOf(aWindow)), "-notype", "-f",
                                "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
        size_t at = out.find(" = ");
        return at == std::string::npos ? std::string("none") : out.substr(at + 3, out.find('\n', at) - at - 3);
    };
    // Width, height, then ARGB pixels in decimal. 4294901760 is 0xFFFF0000: unmasked pixels gain
    // full alpha, and masked ones become 0.
    const std::string maskedShown = "4, 1, 4294901760, 0, 4278190335, 0";
    // Alpha passes through unchanged: 2164195328 is 0x80FF0000, with the red not scaled by its
    // alpha.
    const std::string alphaShown = "2, 1, 2164195328, 4278255360";
    EXPECT_EQ(icon(classed), maskedShown);
    EXPECT_EQ(icon(plain), "none");

    // The window's own icon comes first, the big one before the small one; taken away, the class's is back.
    SendMessageW(classed, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(alpha));
    EXPECT_EQ(icon(classed), alphaShown);
    SendMessageW(classed, WM_SETICON, ICON_BIG, 0);
    EXPECT_EQ(icon(classed), maskedShown);
    // With no big icon and no class icon, the small one is used; setting the big one next must
    // replace it.
    SendMessageW(plain, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(alpha));
    EXPECT_EQ(icon(plain), alphaShown);
    SendMessageW(plain, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(masked));
    EXPECT_EQ(icon(plain), maskedShown);
    // Shown again after a hide, the new X window has it too.
    ShowWindow(plain, SW_HIDE);
    // Hiding took the X window away, so showing makes a new one and the icon property has to be
    // written again.
    ShowWindow(plain, SW_SHOW);
    EXPECT_EQ(icon(plain), maskedShown);
    DestroyWindow(classed);
    DestroyWindow(plain);
    DestroyIcon(alpha);
    DestroyIcon(masked);
}

// A flashing window asks the display for attention with both hints, keeps asking while it flashes on, and stops
// when it is given back its look or activated; a window shown while it asks starts with the hints.
TEST_F(KwX11Test, FlashingAsksForAttentionUntilRestoredOrActivated)
{
    HWND frame = MakeFrame(u"Flashing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 300, 200});
    HWND top =
        MakeFrame(u"Top", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, RECT{320, 10, 500, 200}, nullptr, WS_EX_TOPMOST);
    // Gives three digits, in the order urgency hint, demands-attention state, above state: "110"
    // is a window asking for attention that is not topmost.
    auto hints = [&](HWND aWindow) {
        Settle();
        std::string out =
            Tool({"xprop", "-id", std::to_string(Presenter().XWindowOf(aWindow)), "WM_HINTS", "_NET_WM_STATE"});
        bool urgent = out.find("urgency") != std::string::npos;
        bool demands = out.find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos;
        bool above = out.find("_NET_WM_STATE_ABOVE") != std::string::npos;
        return std::to_string(urgent) + std::to_string(demands) + std::to_string(above);
    };
    // Another window has to be active first, because activating the flashing one is what ends its
    // request.
    SetActiveWindow(top);
    EXPECT_EQ(hints(frame), "000");
    FlashWindow(frame, TRUE);
    EXPECT_EQ(hints(frame), "110");
    FlashWindow(frame, TRUE);
    EXPECT_EQ(hints(frame), "110");
    FlashWindow(frame, FALSE);
    EXPECT_EQ(hints(frame), "000");

    // The top-most window keeps "above" beside the request.
    SetActiveWindow(frame);
    FlashWindow(top, TRUE);
    EXPECT_EQ(hints(top), "111");
    SetActiveWindow(top);
    // Only the request ends; the above state shares the same property and must survive its
    // removal.
    EXPECT_EQ(hints(top), "001");

    FlashWindow(frame, TRUE);
    ShowWindow(frame, SW_HIDE);
    // SW_SHOWNA shows without activating; an activation here would clear the request before the
    // new X window could be checked.
    ShowWindow(frame, SW_SHOWNA);
    EXPECT_EQ(hints(frame), "110");
    DestroyWindow(frame);
    DestroyWindow(top);
}

// Without KW_DISPLAY a test stays headless even with a display around: the library is not loaded, nothing connects.
TEST(KwX11HeadlessTest, WithoutKwDisplayNoConnectionIsMade)
{
    // This test does not use the fixture, whose SetUp insists on a presenter, so it checks for its
    // tools and starts the server itself.
    KW_TEST_REQUIRE_TOOL("Xvfb");
    KW_TEST_REQUIRE_TOOL("xwininfo");
    CKwTestXvfb xvfb;
    ASSERT_TRUE(xvfb.Start());
    xvfb.Use(false);
    HWND w = MakeFrame(u"Headless", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 200, 200});
    KwPlatformSettle({}, 2000);
    EXPECT_EQ(KwPlatformPresenterOn(), nullptr);
    // The server is asked directly: the window exists in the layer, yet the root must have no
    // children.
    KwTestCommandResult tree = xvfb.Run({"xwininfo", "-root", "-children"});
    EXPECT_NE(tree.output.find("0 children"), std::string::npos) << tree.output;
    DestroyWindow(w);
}

TEST_F(KwX11Test, DisplayLostSaysSoOnceAndGoesOnHeadless)
{
    HWND w = MakeFrame(u"Before", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 200, 200});
    Settle();
    ASSERT_NE(Presenter().XWindowOf(w), 0u);
    // Starts before the server is killed, so the message about the loss is caught. The file lies
    // in the test's folder and goes with it at tear-down.
    CKwStderrCapture err(m_Dir + "/stderr.txt");
    m_Xvfb.Kill();
    // The loss is noticed while the queue is pumped, so the steps below wait until the presenter
    // knows the connection is dead.
    EXPECT_TRUE(PumpUntil([] { return !Presenter().Display().Alive(); }));
    // Everything the layer does goes on, headless.
    g_Fill = RGB(1, 2, 3);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    HWND after = MakeFrame(u"After", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{30, 30, 200, 200});
    MoveWindow(w, 50, 50, 300, 300, TRUE);
    // Capture and cursor calls are included because they concern the pointer, not just window
    // contents; they too must get through without a display.
    SetCapture(after);
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    KwPlatformSettle({}, 2000);
    EXPECT_TRUE(KwPlatformSaveWindowPng(after, (m_Dir + "/after.png").c_str()));
    // Flushes and puts standard error back before the file is read, so the count covers all that
    // was written. Exactly one line is expected, although many calls followed the loss.
    err.Restore();
    EXPECT_EQ(err.Count("x11 presenter: the display's connection was lost: going on headless"), 1u) << err.Text();
    DestroyWindow(after);
    DestroyWindow(w);
}

} // namespace KwX11WindowsCases
