// WM_COPYDATA to a window another process of the same user shares; other users are turned away.
#include "KwPlatformCopyData.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformDialog.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestTempDir.h"

namespace {

const char kClass[] = "KwShareTest";
const char kCaption[] = "Shared Window";

struct CReceived
{
    ULONG_PTR m_Data = 0;
    std::string m_Bytes;
    WPARAM m_Sender = 0;
    bool m_InSend = false;
    int m_Count = 0;
};
CReceived g_Received;

LRESULT CALLBACK ReceiverProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(aLParam);
        g_Received.m_Data = copy->dwData;
        g_Received.m_Bytes.assign(static_cast<const char*>(copy->lpData), copy->cbData);
        g_Received.m_Sender = aWParam;
        g_Received.m_InSend = InSendMessage() != FALSE;
        ++g_Received.m_Count;
        // The answer goes back at once; what the procedure returns afterwards no longer counts.
        ReplyMessage(77);
        return 5;
    }
    if (aMessage == WM_GETTEXT) {
        // The core keeps no text; the window layer answers this for real windows.
        strncpy(reinterpret_cast<char*>(aLParam), kCaption, aWParam);
        return static_cast<LRESULT>(strlen(kCaption));
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HWND MakeReceiver()
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = ReceiverProc;
    cls.lpszClassName = kClass;
    RegisterClassA(&cls);
    return CreateWindowExA(0, kClass, kCaption, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Each test keeps the login's runtime folder in a scratch folder of its own.
class KwPlatformCopyDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwcopydata");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        setenv("XDG_RUNTIME_DIR", m_Folder.c_str(), 1);
    }
    void TearDown() override { KwTestRemoveTree(m_Folder); }
    std::string m_Folder;
};

std::string SocketOf(const std::string& aFolder)
{
    std::vector<std::string> names;
    std::string folder = aFolder + "/kwplatform/windows";
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == 'w')
                found = folder + "/" + entry->d_name;
        }
        closedir(dir);
    }
    return found;
}

} // namespace

// In a child: finds the shared window and sends it a hand-over; exits 0 when the answer was the receiver's reply.
TEST(KwPlatformCopyDataChild, DISABLED_Sends)
{
    setenv("XDG_RUNTIME_DIR", getenv("KW_SHARE_FOLDER"), 1);
    EXPECT_EQ(KwPlatformFindSharedWindow(kClass, "Other caption"), nullptr);
    HWND window = KwPlatformFindSharedWindow("kwsharetest", kCaption); // the class without case
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(KwPlatformIsRemoteWindow(window));
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0); // only WM_COPYDATA crosses
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    std::string bytes("payload\0with a NUL", 18);
    COPYDATASTRUCT copy{2008, static_cast<DWORD>(bytes.size()), bytes.data()};
    LRESULT result = SendMessageA(window, WM_COPYDATA, reinterpret_cast<WPARAM>(GetDesktopWindow()),
                                  reinterpret_cast<LPARAM>(&copy));
    exit(result == 77 && !::testing::Test::HasFailure() ? 0 : 1);
}

TEST_F(KwPlatformCopyDataTest, ADataHandOverReachesTheSharedWindowOfAnotherProcess)
{
    HWND window = MakeReceiver();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KwPlatformShareWindow(window));
    CKwTestProcess child;
    child.SetEnv("KW_SHARE_FOLDER", m_Folder);
    ASSERT_TRUE(child.Start(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=KwPlatformCopyDataChild.DISABLED_Sends"},
        CKwTestProcess::INHERIT_ERROR));
    KwTestPumpUntil([&] { return !child.IsRunning(); }, "the child's hand-over", 60000);
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(g_Received.m_Count, 1);
    EXPECT_EQ(g_Received.m_Data, 2008u);
    EXPECT_EQ(g_Received.m_Bytes, std::string("payload\0with a NUL", 18));
    EXPECT_EQ(g_Received.m_Sender, reinterpret_cast<WPARAM>(GetDesktopWindow()));
    EXPECT_TRUE(g_Received.m_InSend);
    // Gone with its window.
    std::string socket = SocketOf(m_Folder);
    EXPECT_FALSE(socket.empty());
    DestroyWindow(window);
    EXPECT_EQ(KwPlatformFindSharedWindow(kClass, kCaption), nullptr);
    EXPECT_TRUE(SocketOf(m_Folder).empty());
}

// A process of another user that reaches the socket (the folders opened up for it here) is turned away unheard.
TEST_F(KwPlatformCopyDataTest, AnotherUsersHandOverIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    HWND window = MakeReceiver();
    ASSERT_TRUE(KwPlatformShareWindow(window));
    std::string path = SocketOf(m_Folder);
    ASSERT_FALSE(path.empty());
    for (const std::string& folder : {m_Folder, m_Folder + "/kwplatform", m_Folder + "/kwplatform/windows"})
        chmod(folder.c_str(), 0711);
    chmod(path.c_str(), 0666);
    unsigned char message[KwPlatformCopyDataHeadSize + 4];
    KwPlatformCopyDataEncode({0x4443574Bu, WM_COPYDATA, 0, 2008, 4}, message);
    memcpy(message + KwPlatformCopyDataHeadSize, "evil", 4);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    unsigned refusals = KwPlatformCopyDataRefusals();
    pid_t pid = fork();
    if (pid == 0) {
        // Only system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(4);
        if (send(fd, message, sizeof(message), MSG_NOSIGNAL) < 0) {
            // The broker may close before it read everything.
        }
        char answer[8];
        _exit(recv(fd, answer, sizeof(answer), 0) <= 0 ? 0 : 5); // closed (or reset) without an answer
    }
    ASSERT_GT(pid, 0);
    KwTestPumpUntil([&] { return KwPlatformCopyDataRefusals() > refusals; }, "the refusal", 60000);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_EQ(g_Received.m_Count, 0);
    for (const std::string& folder : {m_Folder, m_Folder + "/kwplatform", m_Folder + "/kwplatform/windows"})
        chmod(folder.c_str(), 0700);
    DestroyWindow(window);
}

// A receiver that does not answer: the send ends at the time-out of the platform clock, and the next send after
// the receiver came back is answered.
TEST_F(KwPlatformCopyDataTest, ASendWithoutAnswerEndsAtTheTimeOut)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> shared{nullptr};
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        HWND window = MakeReceiver();
        KwPlatformShareWindow(window);
        shared.store(window);
        WaitForSingleObject(go, INFINITE);
        KwPlatformPumpUntil([&] { return done.load(); }, 60000);
        DestroyWindow(window);
    });
    while (shared.load() == nullptr)
        std::this_thread::yield();
    HWND remote = KwPlatformFindSharedWindow(kClass, kCaption);
    ASSERT_NE(remote, nullptr);
    COPYDATASTRUCT copy{1, 1, const_cast<char*>("x")};
    {
        CKwTestClockHeld clock;
        LRESULT result = -1;
        DWORD error = 0;
        std::thread sender([&] {
            result = SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
            error = GetLastError();
        });
        while (KwPlatformCopyDataSendsWaiting() == 0)
            std::this_thread::yield();
        KwPlatformClockAdvance(9999);
        EXPECT_EQ(KwPlatformCopyDataSendsWaiting(), 1u);
        // Past the deadline; the sender may only now begin its wait, so the clock moves on until it ends.
        std::atomic<bool> ended{false};
        std::thread watch([&] {
            sender.join();
            ended.store(true);
        });
        for (int i = 0; i < 100000 && !ended.load(); ++i) {
            KwPlatformClockAdvance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        watch.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
    }
    SetEvent(go);
    EXPECT_EQ(SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 77);
    done.store(true);
    receiver.join();
    CloseHandle(go);
}

// Heads of any bytes: only the right magic and message with a bounded length pass.
TEST(KwPlatformCopyDataHeadTest, HeadsAreCheckedBeforeAnythingIsRead)
{
    struct Case
    {
        CKwCopyDataHead head;
        size_t size;
        bool ok;
    } cases[] = {
        {{0x4443574Bu, WM_COPYDATA, 1, 2008, 0}, KwPlatformCopyDataHeadSize, true},
        {{0x4443574Bu, WM_COPYDATA, 1, 2008, KwPlatformCopyDataMax}, KwPlatformCopyDataHeadSize, true},
        {{0x4443574Bu, WM_COPYDATA, 1, 2008, KwPlatformCopyDataMax + 1}, KwPlatformCopyDataHeadSize, false},
        {{0x4443574Bu, WM_USER, 1, 2008, 4}, KwPlatformCopyDataHeadSize, false},
        {{0x4443574Cu, WM_COPYDATA, 1, 2008, 4}, KwPlatformCopyDataHeadSize, false},
        {{0x4443574Bu, WM_COPYDATA, 1, 2008, 4}, KwPlatformCopyDataHeadSize - 1, false},
    };
    for (const Case& c : cases) {
        unsigned char bytes[KwPlatformCopyDataHeadSize];
        KwPlatformCopyDataEncode(c.head, bytes);
        CKwCopyDataHead back{};
        EXPECT_EQ(KwPlatformCopyDataDecode(bytes, c.size, back), c.ok) << c.head.m_Length;
        if (c.ok) {
            EXPECT_EQ(back.m_Data, c.head.m_Data);
            EXPECT_EQ(back.m_Length, c.head.m_Length);
            EXPECT_EQ(back.m_WParam, c.head.m_WParam);
        }
    }
}
