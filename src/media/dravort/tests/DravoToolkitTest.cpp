/*
 * Tests the engine registry behind GetDravoToolkit() with fake audio and video engine libraries in
 * place of real ones. A test points the runtime's folder at the fakes, calls the toolkit, and then
 * checks three things: the return values, the captured log lines, and what the fakes report
 * through exports looked up by name. The registry, the notify window and the loaded libraries
 * belong to the process, not to a test object, so the order of loads, releases and unloads matters
 * within each test. CLoopThread supplies a second thread with a message loop for the window, and
 * the last test watches process exit through a child process and its log file.
 */
#include "DravoToolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "DravortEntry.h"
#include "KwPlatformDebug.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"
#include "ZrLog.h"
#include "ZrModuleFolder.h"
#include "engines/DravoFakeEngine.h"

namespace {

// The number of the Windows message WM_DEVICECHANGE, 0x219.
constexpr UINT kWmDeviceChange = 537;

// The runtime's folder as the registry sees it; the fake engines live in a folder of their own.
std::u16string g_runtimePath;

// Answers like a module path query: the length without the terminator, or 0 with the buffer
// untouched when path and terminator do not fit. A path of 20 characters needs aSize of at least
// 21.
DWORD FolderQuery(WCHAR* aBuffer, DWORD aSize)
{
    if (g_runtimePath.size() + 1 > aSize)
        return 0;
    g_runtimePath.copy(aBuffer, g_runtimePath.size());
    // copy() writes no terminator, so it is added here; the size check above has left room for it.
    aBuffer[g_runtimePath.size()] = 0;
    return static_cast<DWORD>(g_runtimePath.size());
}

// Makes aFolder the runtime's folder by naming a library file inside it. The path is widened
// character by character, which is right for ASCII paths only. A failed ASSERT ends this helper,
// not the test that called it.
void UseRuntimeFolder(const std::string& aFolder)
{
    std::string path = aFolder + "/libdravort.so";
    g_runtimePath.assign(path.begin(), path.end());
    ASSERT_TRUE(Zr_InitModuleFolder(FolderQuery));
}

std::string EnginesFolder()
{
    // Without the variable the fakes are looked for below the current directory.
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    return std::string(bin ? bin : ".") + "/fake-engines";
}

// The log's lines since the last call, as "Level: text".
std::vector<std::string> TakeLines()
{
    // Taking the text also empties the capture, so each comparison covers just the calls since the
    // previous one; tests call this without using the result to drop lines they do not check.
    // Everything up to the first "] " of a line is removed, and a line without it is kept whole.
    // Text after the last line end is not returned.
    std::string text = KwPlatformDebugCaptureTake();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        size_t body = line.find("] ");
        lines.push_back(body == std::string::npos ? line : line.substr(body + 2));
    }
    return lines;
}

// Matches the log's pointer format: at least eight digits, so null gives 0x00000000, and more when
// the address needs them.
std::string Hex(const void* aPointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(aPointer)));
    return text;
}

// The log shows the window handle as a signed int, hence the narrowing. The current window is read
// at the call, so after an unload a test must use a handle it saved earlier.
std::string WindowNumber()
{
    return std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(Dravo_GetNotifyWindow())));
}

// Null means that the library is not loaded. Asking by handle takes no reference, so the check
// itself does not keep an engine in memory.
HMODULE Engine(const char* aName)
{
    return GetModuleHandleA(aName);
}

// Finds an export of a loaded fake engine. F has to be the export's true signature, since the cast
// checks nothing. The result is null when the engine is not loaded, and most callers here call it
// directly, so they need the engine loaded first.
template <class F>
F Fake(const char* aEngine, const char* aExport)
{
    HMODULE module = Engine(aEngine);
    return module ? reinterpret_cast<F>(GetProcAddress(module, aExport)) : nullptr;
}

// Copies what the engine has recorded so far, through a buffer of 256 entries, and gives an empty
// list when the engine is not loaded. Tests take the size before an action and compare with it
// afterwards.
std::vector<DravoFakeNotice> Notices(const char* aEngine)
{
    auto notices = Fake<DravoFakeNoticesFunc>(aEngine, DRAVO_FAKE_NOTICES);
    if (!notices)
        return {};
    std::vector<DravoFakeNotice> out(256);
    out.resize(static_cast<size_t>(notices(out.data(), static_cast<int>(out.size()))));
    return out;
}

// Gives back one reference through the engine that made the object. That engine must still be
// loaded.
void Release(const char* aEngine, void* aObject)
{
    Fake<DravoFakeReleaseFunc>(aEngine, DRAVO_FAKE_RELEASE)(aObject);
}

// A thread with a message loop that also runs work handed to it, as the engines' loading thread would be.
class CLoopThread
{
public:
    // Returns once the thread has a message queue and its id is known, so Run can post at once.
    // The thread starts in the body, after the members have their initial values, so Loop never
    // reads m_blocked before it is set.
    CLoopThread()
    {
        std::promise<DWORD> ready;
        std::future<DWORD> id = ready.get_future();
        m_thread = std::thread([this, &ready] { Loop(ready); });
        m_id = id.get();
    }
    // A blocked loop throws kStop away and join() would then wait forever, so a test that calls
    // Block must call Resume before this runs.
    ~CLoopThread()
    {
        PostThreadMessageA(m_id, kStop, 0, 0);
        m_thread.join();
    }
    DWORD Id() const { return m_id; }
    // Runs aWork on the thread and waits for it.
    void Run(std::function<void()> aWork)
    {
        // The message carries just the address of work, which lives on this stack together with
        // aWork and done. Waiting until the work has run keeps them alive long enough. The call
        // must not be made while the loop is blocked, because the message would be dropped and the
        // wait would not end.
        std::promise<void> done;
        std::function<void()> work = [&] {
            // An ASSERT that fails inside aWork returns from aWork alone, so the promise is still
            // fulfilled and the caller wakes up.
            aWork();
            done.set_value();
        };
        std::future<void> finished = done.get_future();
        ASSERT_TRUE(PostThreadMessageA(m_id, kRun, 0, reinterpret_cast<LPARAM>(&work)));
        finished.wait();
    }
    // The loop stops serving messages until Resume.
    void Block()
    {
        // The flag is set on the loop's own thread, so it needs no lock. The loop looks at it
        // before it fetches another message, so nothing is dispatched to a window once this
        // returns.
        Run([this] { m_blocked = true; });
    }
    // Posts and returns without waiting; a Run after it shows that the loop is serving again.
    void Resume() { PostThreadMessageA(m_id, kResume, 0, 0); }

private:
    // These numbers count only for messages without a window. A window message that happens to
    // have the same number is dispatched as usual.
    static constexpr UINT kRun = WM_APP + 1;
    static constexpr UINT kStop = WM_APP + 2;
    static constexpr UINT kResume = WM_APP + 3;

    void Loop(std::promise<DWORD>& aReady)
    {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        // The id is given out after the queue exists, since posting to a thread without a queue
        // fails.
        aReady.set_value(GetCurrentThreadId());
        for (;;) {
            if (m_blocked) {
                // Only thread messages come through while blocked: the window's messages wait in the queue.
                while (GetMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0) > 0 && msg.message != kResume) {
                }
                m_blocked = false;
                continue;
            }
            // Zero means WM_QUIT and a negative value an error; both end the loop.
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
                break;
            if (msg.hwnd == nullptr && msg.message == kRun) {
                (*reinterpret_cast<std::function<void()>*>(msg.lParam))();
            } else if (msg.hwnd == nullptr && msg.message == kStop) {
                break;
            } else {
                DispatchMessageA(&msg);
            }
        }
    }

    std::thread m_thread;
    DWORD m_id = 0;
    bool m_blocked = false;
};

// Points the registry at the fake engines and captures the log for each test, then restores the
// real module path query. TearDown unloads no engine, so what a test leaves loaded stays for as
// long as the process lives.
class DravoToolkitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UseRuntimeFolder(EnginesFolder());
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        KwPlatformDebugCaptureStop();
        Zr_InitModuleFolder(Zr_QueryOwnModulePath);
    }
    const DravoToolkit& m_kit = *GetDravoToolkit();
};

// Follows the reference counts from load to unload. Four things are counted: the audio engine, the
// video engine, the device manager and the view. The first unload finds one audio reference left
// and frees only the video library; the second finds none and frees the rest along with the
// window.
TEST_F(DravoToolkitTest, EnginesLoadRegisterCountAndUnloadAtZero)
{
    ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_AUDIO));
    ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    EXPECT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_AUDIO)) << "a loaded engine is not loaded again";
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Info: DRAVO: RegisterEngine(SoundEngine)",
                                                     "Info: DRAVO: RegisterEngine(VideoEngine)"}));
    HWND window = Dravo_GetNotifyWindow();
    ASSERT_TRUE(IsWindow(window));
    // The window belongs to the thread that loaded the first engine, which here is the test's own.
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    EXPECT_EQ(Fake<DravoFakeWindowFunc>("DravoAudio.dll", DRAVO_FAKE_WINDOW)(), window)
        << "registration hands the engine the notify window";

    void* audio = m_kit.GetEngine(DRAVO_ENGINE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_AUDIO), audio);
    void* video = m_kit.GetEngine(DRAVO_ENGINE_VIDEO);
    ASSERT_NE(video, nullptr);
    // A second GetEngine writes no AddRef line for either engine. The video object counts its own
    // users, though, so its two gets need two releases below, while the audio engine is released
    // once.
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_VIDEO), video) << "the one video engine object, counted by itself";
    void* devices = m_kit.CreateSubTool(DRAVO_TOOL_AUDIO_DEVICE_MANAGER);
    void* view = m_kit.CreateSubTool(DRAVO_TOOL_VIDEO_VIEW);
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Fake<DravoFakeLastToolFunc>("DravoVideo.dll", DRAVO_FAKE_LAST_TOOL)(), DRAVO_TOOL_VIDEO_VIEW)
        << "the whole id reaches the engine";
    // An id that belongs to no engine is logged as 131074 without an "at" line, and it leaves the
    // total at 4.
    EXPECT_EQ(m_kit.CreateSubTool(0x20002), nullptr);
    EXPECT_FALSE(m_kit.CanUnloadNow());
    const std::string a = Hex(audio), v = Hex(video);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                               "Info: DRAVO: GetEngine(SoundEngine)",
                               "Info: DRAVO: Audio::AddRef(1), AudioRef = 1, total = 1",
                               "Info: DRAVO: GetEngine(SoundEngine): Instance = " + a,
                               "Info: DRAVO: GetEngine(SoundEngine)",
                               "Info: DRAVO: GetEngine(SoundEngine): Instance = " + a,
                               "Info: DRAVO: GetEngine(VideoEngine)",
                               "Info: DRAVO: Video::AddRef(1), VideoRef = 1, total = 2",
                               "Info: DRAVO: GetEngine(VideoEngine): Instance = " + v,
                               "Info: DRAVO: GetEngine(VideoEngine)",
                               "Info: DRAVO: GetEngine(VideoEngine): Instance = " + v,
                               "Info: DRAVO: CreateSubTool(65536)",
                               "Info: DRAVO: CreateSubTool(65536): at DravoAudio.dll",
                               "Info: DRAVO: Audio::AddRef(1), AudioRef = 2, total = 3",
                               "Info: DRAVO: CreateSubTool(65537)",
                               "Info: DRAVO: CreateSubTool(65537): at DravoVideo.dll",
                               "Info: DRAVO: Video::AddRef(1), VideoRef = 2, total = 4",
                               "Info: DRAVO: CreateSubTool(131074)",
                               "Info: DRAVO: CanUnloadNow, reference count is 4",
                           }));

    // The audio engine keeps a device manager: only the video library may go, and the window stays.
    Release("DravoAudio.dll", audio);
    Release("DravoVideo.dll", video);
    Release("DravoVideo.dll", video);
    Release("DravoVideo.dll", view);
    // Drops the lines of the releases, so the next comparison starts with the unload.
    TakeLines();
    EXPECT_FALSE(m_kit.UnloadEngines());
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                               "Info: DRAVO: Zr_UnregisterAllDravoToolkit::nAudioComponentsCount(1), "
                               "nVideoComponentsCount(0), hInternalNotifyWnd(" +
                                   WindowNumber() + "), nComponentsCount(1)",
                               "Info: DRAVO: FreeLibrary DravoVideo.dll",
                               "Info: DRAVO: Unload DravoVideo.dll",
                           }));
    EXPECT_EQ(Engine("DravoVideo.dll"), nullptr) << "the video library is unloaded";
    EXPECT_NE(Engine("DravoAudio.dll"), nullptr);
    EXPECT_TRUE(IsWindow(window));

    Release("DravoAudio.dll", devices);
    TakeLines();
    EXPECT_TRUE(m_kit.CanUnloadNow());
    EXPECT_TRUE(m_kit.UnloadEngines());
    // The handle saved at the start is used here, because the registry has already forgotten the
    // window and WindowNumber() would give 0. The engine's own RegisterEngine line stands between
    // the FreeLibrary and Unload lines because its detach runs inside the freeing call.
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{
                  "Info: DRAVO: CanUnloadNow, reference count is 0",
                  "Info: DRAVO: Zr_UnregisterAllDravoToolkit::nAudioComponentsCount(0), "
                  "nVideoComponentsCount(0), hInternalNotifyWnd(" +
                      std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(window))) + "), nComponentsCount(0)",
                  "Info: DRAVO: FreeLibrary DravoAudio.dll",
                  "Info: DRAVO: RegisterEngine(SoundEngine)", // the audio engine's own detach
                  "Info: DRAVO: Unload DravoAudio.dll",
              }));
    EXPECT_EQ(Engine("DravoAudio.dll"), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Dravo_GetNotifyWindow(), nullptr);

    // Everything can be loaded again, with a new window.
    ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    EXPECT_TRUE(IsWindow(Dravo_GetNotifyWindow()));
    EXPECT_TRUE(m_kit.UnloadEngines());
    EXPECT_EQ(Engine("DravoVideo.dll"), nullptr);
}

// Needs a process in which no engine is registered yet. Calls with a known engine log their normal
// entry line even though they fail, while unknown types get a line with the raw number.
TEST_F(DravoToolkitTest, BadCallsAnswerFalseOrNullWithTheirLines)
{
    // Before anything is loaded.
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_AUDIO), nullptr);
    // The log names DravoVideo.dll although it is not loaded: the id alone decides which engine is
    // addressed, before its record is used.
    EXPECT_EQ(m_kit.CreateSubTool(DRAVO_TOOL_VIDEO_VIEW), nullptr);
    EXPECT_FALSE(m_kit.LoadEngine(2));
    EXPECT_EQ(m_kit.GetEngine(-1), nullptr);
    m_kit.CleanupNotifyInEngine(7);
    m_kit.CleanupNotifyInEngine(DRAVO_ENGINE_VIDEO);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                               "Info: DRAVO: GetEngine(SoundEngine)",
                               "Info: DRAVO: GetEngine(SoundEngine): Instance = 0x00000000",
                               "Info: DRAVO: CreateSubTool(65537)",
                               "Info: DRAVO: CreateSubTool(65537): at DravoVideo.dll",
                               "Info: DRAVO: LoadEngine: Unknown engine type: 2",
                               "Info: DRAVO: GetEngine: Unknown engine type: -1",
                               "Info: DRAVO: CleanupNotifyInEngine: Unknown engine type: 7",
                               "Info: DRAVO: CleanupNotifyInEngine(VideoEngine)",
                           }));

    // A descriptor of the wrong size or type changes nothing; zeros of the right size empty the record.
    ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    TakeLines();
    DravoEngineDescriptor zeros{};
    // Both rejected calls are silent, unlike LoadEngine(2) above. The GetEngine that follows
    // proves that the video record survived them.
    RegisterEngine(&zeros, 40, DRAVO_ENGINE_VIDEO);
    RegisterEngine(&zeros, sizeof(zeros), 2);
    EXPECT_TRUE(TakeLines().empty());
    void* video = m_kit.GetEngine(DRAVO_ENGINE_VIDEO);
    ASSERT_NE(video, nullptr);
    Release("DravoVideo.dll", video);
    // The descriptor works in both directions: the zeros go in as the new record, and
    // hModuleOrWindow is filled in on return. From here on the engine counts as not registered.
    RegisterEngine(&zeros, sizeof(zeros), DRAVO_ENGINE_VIDEO);
    EXPECT_NE(zeros.hModuleOrWindow, nullptr);
    EXPECT_EQ(zeros.hModuleOrWindow, Dravo_GetNotifyWindow()) << "word 10 comes back as the window";
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_VIDEO), nullptr);
    TakeLines();

    // Without its record the library is no longer the registry's to free; loading it again does not register it.
    EXPECT_FALSE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Error: DRAVO: LoadEngine(VideoEngine): the library failed to load"}));
    EXPECT_NE(Engine("DravoVideo.dll"), nullptr) << "a library that did not register stays loaded";
}

// Separates two ways of failing: a library that is not there gives false and no line, while one
// that loads but does not register gives false and an error line.
TEST_F(DravoToolkitTest, LibraryMissingOrSilentFailsToLoad)
{
    std::string empty = KwTestMakeTempDir("dravoengines");
    ASSERT_FALSE(empty.empty());
    UseRuntimeFolder(empty);
    EXPECT_FALSE(m_kit.LoadEngine(DRAVO_ENGINE_AUDIO));
    EXPECT_TRUE(TakeLines().empty()) << "a missing library writes no line";
    EXPECT_TRUE(KwTestRemoveTree(empty));

    UseRuntimeFolder(EnginesFolder());
    // The variable names the engine that is to skip its registration. It is removed right after
    // the load so that later loads register again.
    setenv(DRAVO_FAKE_NO_REGISTER_ENV, "DravoAudio", 1);
    EXPECT_FALSE(m_kit.LoadEngine(DRAVO_ENGINE_AUDIO));
    unsetenv(DRAVO_FAKE_NO_REGISTER_ENV);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Error: DRAVO: LoadEngine(SoundEngine): the library failed to load"}));
    EXPECT_NE(Engine("DravoAudio.dll"), nullptr);
    // The module is in memory at this point, yet the call gives null: the registration decides,
    // not the presence of the library.
    EXPECT_EQ(m_kit.CreateSubTool(DRAVO_TOOL_AUDIO_DEVICE_MANAGER), nullptr);
}

// The load itself succeeds; the refusal shows in the fake's own flag and in the missing
// registration. The FreeLibrary at the end balances the direct LoadLibraryA, since the registry
// holds no record of this engine to free it by.
TEST_F(DravoToolkitTest, AudioEngineLoadedWithoutTheRuntimeRefuses)
{
    // Loaded directly, the audio engine finds no notify window and takes its registration back.
    HMODULE module = LoadLibraryA((EnginesFolder() + "/DravoAudio.dll").c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(Fake<DravoFakeRefusedFunc>("DravoAudio.dll", DRAVO_FAKE_REFUSED)());
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_AUDIO), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// The order of the two halves matters. A fault in CreateSubTool passes and the next call works,
// but a fault in GetEngine lasts after the fake stops throwing and also blocks CreateSubTool, so
// it has to come second.
TEST_F(DravoToolkitTest, EngineFaultsGiveNull)
{
    ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    auto throws = Fake<DravoFakeSetThrowsFunc>("DravoVideo.dll", DRAVO_FAKE_SET_THROWS);
    throws(1);
    EXPECT_EQ(m_kit.CreateSubTool(DRAVO_TOOL_VIDEO_VIEW), nullptr);
    throws(0);
    void* view = m_kit.CreateSubTool(DRAVO_TOOL_VIDEO_VIEW);
    EXPECT_NE(view, nullptr) << "a fault in CreateSubTool leaves the engine usable";
    Release("DravoVideo.dll", view);

    throws(1);
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_VIDEO), nullptr);
    throws(0);
    EXPECT_EQ(m_kit.GetEngine(DRAVO_ENGINE_VIDEO), nullptr) << "a fault in GetEngine makes the engine unusable";
    EXPECT_EQ(m_kit.CreateSubTool(DRAVO_TOOL_VIDEO_VIEW), nullptr);
}

// Loads the engines on one thread and uses them from another, to show that the window, its
// messages and its destruction stay with the loading thread.
TEST_F(DravoToolkitTest, NotificationsRunOnTheLoadingThread)
{
    CLoopThread loader;
    loader.Run([&] {
        ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_AUDIO));
        ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    });
    HWND window = Dravo_GetNotifyWindow();
    ASSERT_EQ(GetWindowThreadProcessId(window, nullptr), loader.Id());
    // The counts so far serve as the base, so notices recorded during loading do not disturb the
    // comparison.
    const size_t audioBefore = Notices("DravoAudio.dll").size();
    const size_t videoBefore = Notices("DravoVideo.dll").size();

    // A broadcast and each engine's own posts reach both engines, on the window's thread.
    ASSERT_TRUE(PostMessageA(window, kWmDeviceChange, 7, 0));
    ASSERT_TRUE(Fake<DravoFakePostFunc>("DravoAudio.dll", DRAVO_FAKE_POST)(976, 1, 2));
    ASSERT_TRUE(Fake<DravoFakePostFunc>("DravoVideo.dll", DRAVO_FAKE_POST)(1040, 3, 4));
    loader.Run([] {}); // posted after them: they have been dispatched
    // Three messages were posted, and each engine must have all three, including the one the other
    // engine posted. The size is asserted first because the loop then indexes from the old count.
    for (auto [engine, before] : {std::pair{"DravoAudio.dll", audioBefore}, std::pair{"DravoVideo.dll", videoBefore}}) {
        std::vector<DravoFakeNotice> notices = Notices(engine);
        ASSERT_EQ(notices.size(), before + 3) << engine;
        const UINT expected[][3] = {{kWmDeviceChange, 7, 0}, {976, 1, 2}, {1040, 3, 4}};
        for (size_t i = 0; i < 3; ++i) {
            const DravoFakeNotice& n = notices[before + i];
            EXPECT_EQ(n.m_message, expected[i][0]) << engine;
            EXPECT_EQ(n.m_wParam, expected[i][1]) << engine;
            EXPECT_EQ(n.m_lParam, static_cast<LPARAM>(expected[i][2])) << engine;
            EXPECT_EQ(n.m_thread, loader.Id()) << engine;
        }
    }

    // After CleanupNotifyInEngine the video engine hears nothing more, the audio engine still does.
    m_kit.CleanupNotifyInEngine(DRAVO_ENGINE_VIDEO);
    ASSERT_TRUE(PostMessageA(window, kWmDeviceChange, 8, 0));
    loader.Run([] {});
    // The fourth message reached the audio engine alone: its count goes from 3 to 4 above the base
    // while the video engine's stays at 3.
    EXPECT_EQ(Notices("DravoAudio.dll").size(), audioBefore + 4);
    EXPECT_EQ(Notices("DravoVideo.dll").size(), videoBefore + 3);

    // Unloading from this thread: the loading thread destroys its window on request, then this call returns.
    TakeLines();
    EXPECT_TRUE(m_kit.UnloadEngines());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Dravo_GetNotifyWindow(), nullptr);
    std::vector<std::string> lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    // A wait that ran out would add an error line after the unload lines, as the next test shows,
    // so a final Unload line means that the window went in time.
    EXPECT_EQ(lines.back(), "Info: DRAVO: Unload DravoVideo.dll") << "no wait ran out";
}

// Shows that an unload from another thread does not hang on a loop that has stopped. It gives up
// after the limit, still answers true and forgets the window, and reports the timeout as its last
// line.
TEST_F(DravoToolkitTest, DestroyWaitIsBoundedWhenTheWindowsThreadServesNothing)
{
    CLoopThread loader;
    loader.Run([&] { ASSERT_TRUE(m_kit.LoadEngine(DRAVO_ENGINE_VIDEO)); });
    HWND window = Dravo_GetNotifyWindow();
    // Must come after the load, which itself needs the loop to run its work.
    loader.Block();
    Dravo_SetDestroyWaitLimit(200);
    TakeLines();
    EXPECT_TRUE(m_kit.UnloadEngines());
    EXPECT_EQ(Dravo_GetNotifyWindow(), nullptr) << "the window is forgotten";
    std::vector<std::string> lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "Error: DRAVO: Zr_UnregisterAllDravoToolkit: the notify window was not destroyed within 200 ms");
    // Once its thread serves messages again, the request still destroys it.
    loader.Resume();
    // This work is queued behind kResume and behind the request that was already waiting for the
    // window, so once it has run the window must be gone.
    loader.Run([] {});
    EXPECT_FALSE(IsWindow(window));
}

// Child of DetachUnloadsTheEnginesBeforeTheLogGoesOff: loads both engines with a file log and ends the process.
TEST(DravoToolkitChild, DISABLED_LoadAndExit)
{
    const char* log = std::getenv("KW_TEST_DRAVO_LOG");
    ASSERT_NE(log, nullptr);
    UseRuntimeFolder(EnginesFolder());
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(log));
    const DravoToolkit& kit = *GetDravoToolkit();
    ASSERT_TRUE(kit.LoadEngine(DRAVO_ENGINE_AUDIO));
    ASSERT_TRUE(kit.LoadEngine(DRAVO_ENGINE_VIDEO));
    // Marks the point in the file from which the parent reads, so that the lines of loading are
    // not compared.
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "child: loaded");
}

TEST(DravoToolkitDetachTest, DetachUnloadsTheEnginesBeforeTheLogGoesOff)
{
    std::string folder = KwTestMakeTempDir("dravodetach");
    ASSERT_FALSE(folder.empty());
    std::string log = folder + "/media.log";
    // A zero exit code means that the child's own assertions held, so its log is worth reading.
    ASSERT_EQ(KwTestRunChild("DravoToolkitChild.DISABLED_LoadAndExit", "KW_TEST_DRAVO_LOG", log.c_str()), 0);
    std::string text = KwTestReadFile(log);
    std::vector<std::string> lines;
    // Starts at the marker text itself, past that line's prefix, so the marker becomes the first
    // entry and is removed below.
    size_t start = text.find("child: loaded");
    ASSERT_NE(start, std::string::npos) << text;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        size_t body = line.find("] ");
        lines.push_back(body == std::string::npos ? line : line.substr(body + 2));
    }
    // start has moved just past the last line end. It equals the file size only when no partial
    // line follows.
    EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
    ASSERT_GE(lines.size(), 2u);
    lines.erase(lines.begin()); // "child: loaded"
    // The audio engine's own detach unregisters it first; the runtime's detach then frees what is still
    // registered, and only then turns the log off (the file ends with those lines).
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Info: DRAVO: RegisterEngine(SoundEngine)");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The text is cut off before the window number, because that number belongs to the child
    // and is not known here.
    EXPECT_EQ(lines[1].rfind("Info: DRAVO: Zr_UnregisterAllDravoToolkit::nAudioComponentsCount(0), "
                             "nVideoComponentsCount(0), hInternalNotifyWnd(",
                             0),
              0u)
        << lines[1];
    EXPECT_EQ(lines[2], "Info: DRAVO: FreeLibrary DravoVideo.dll");
    EXPECT_EQ(lines[3], "Info: DRAVO: Unload DravoVideo.dll");
    EXPECT_TRUE(KwTestRemoveTree(folder));
}

} // namespace
