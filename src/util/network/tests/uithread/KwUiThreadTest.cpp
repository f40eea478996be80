// The host's UI thread serves the conference's sockets: one thread runs the framework's network reactor with a TCP
// echo through it and the window layer's modal dialogs, whose loops keep the reactor's sockets running. The
// reactor's hidden window and the dialogs' windows are windows of the one table, made by the one path.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwPlatformModules.h"
#include "KwPlatformWinsock.h"
#include "KwReactorWin32Message.h"
#include "KwThreadManager.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "proxy/KwHttpAuthInfoGetter.h"

namespace {

typedef IKwEventHandler EH;

// A socket of the reactor whose input and output go to functions.
class CSocketHandler : public IKwEventHandler
{
public:
    explicit CSocketHandler(SOCKET aSocket) : m_Socket(aSocket) {}
    ~CSocketHandler() override { closesocket(m_Socket); }
    KW_HANDLE GetHandle() const override { return (KW_HANDLE)m_Socket; }
    int OnInput(KW_HANDLE) override { return m_OnInput ? m_OnInput() : 0; }
    int OnOutput(KW_HANDLE) override { return m_OnOutput ? m_OnOutput() : 0; }
    int OnClose(KW_HANDLE, MASK) override
    {
        m_bClosed = true;
        return 0;
    }

    SOCKET m_Socket;
    std::function<int()> m_OnInput;
    std::function<int()> m_OnOutput;
    bool m_bClosed = false;
};

// A TCP echo through a reactor of the calling thread: a listener on 127.0.0.1 port 0, an accepted side that sends
// back what it reads, and a client that sends kRounds messages, each after the echo of the one before. Every
// callback notes its thread and whether a modal dialog of the thread was open around it.
class CEcho
{
public:
    static constexpr int kRounds = 20;
    static constexpr size_t kSize = 1000;

    explicit CEcho(IKwReactor* aReactor) : m_pReactor(aReactor) {}
    ~CEcho()
    {
        for (auto& handler : m_Handlers) {
            m_pReactor->RemoveHandler(handler.get());
        }
    }

    bool Start()
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(addr);
        if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return false;
        }
        CSocketHandler* accepting = Add(listener);
        accepting->m_OnInput = [this, listener] {
            Note();
            SOCKET s = accept(listener, nullptr, nullptr);
            if (s != INVALID_SOCKET) {
                CSocketHandler* server = Add(s);
                server->m_OnInput = [this, server] { return Reflect(server->m_Socket); };
                m_pReactor->RegisterHandler(server, EH::READ_MASK);
            }
            return 0;
        };
        CSocketHandler* client = Add(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        m_Client = client->m_Socket;
        client->m_OnOutput = [this] {
            Note();
            if (!m_bSent) {
                m_bSent = true;
                SendRound();
            }
            return 0;
        };
        client->m_OnInput = [this] { return Receive(); };
        if (m_pReactor->RegisterHandler(accepting, EH::ACCEPT_MASK) != KW_OK ||
            m_pReactor->RegisterHandler(client, EH::CONNECT_MASK | EH::READ_MASK) != KW_OK) {
            return false;
        }
        int rv = connect(m_Client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        return rv == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
    }

    bool Done() const { return m_Rounds == kRounds; }

    int m_Rounds = 0;
    int m_Callbacks = 0;
    int m_InModal = 0;
    bool m_bOtherThread = false;
    bool m_bCorrupt = false;

private:
    CSocketHandler* Add(SOCKET aSocket)
    {
        m_Handlers.push_back(std::make_unique<CSocketHandler>(aSocket));
        return m_Handlers.back().get();
    }

    void Note()
    {
        ++m_Callbacks;
        m_InModal += KwPlatformModalDialog() != nullptr ? 1 : 0;
        m_bOtherThread = m_bOtherThread || GetCurrentThreadId() != m_Thread;
    }

    int Reflect(SOCKET aSocket)
    {
        Note();
        char buf[4096];
        int n = recv(aSocket, buf, sizeof(buf), 0);
        if (n > 0 && send(aSocket, buf, n, 0) != n) {
            m_bCorrupt = true; // a loopback send this small never waits
        }
        return 0;
    }

    void SendRound()
    {
        std::string round(kSize, static_cast<char>('a' + m_Rounds % 26));
        if (send(m_Client, round.data(), static_cast<int>(round.size()), 0) != static_cast<int>(round.size())) {
            m_bCorrupt = true;
        }
    }

    int Receive()
    {
        Note();
        char buf[4096];
        int n = recv(m_Client, buf, sizeof(buf), 0);
        for (int i = 0; i < n; ++i) {
            m_bCorrupt = m_bCorrupt || buf[i] != static_cast<char>('a' + m_Rounds % 26);
            if (++m_Got == kSize) {
                m_Got = 0;
                if (++m_Rounds < kRounds) {
                    SendRound();
                }
            }
        }
        return 0;
    }

    IKwReactor* m_pReactor;
    DWORD m_Thread = GetCurrentThreadId();
    std::vector<std::unique_ptr<CSocketHandler>> m_Handlers;
    SOCKET m_Client = INVALID_SOCKET;
    bool m_bSent = false;
    size_t m_Got = 0;
};

// The framework's network reactor, made and opened on the test's thread; the window layer is loaded.
class CKwUiThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, CKwThreadManager::Instance());
        m_pReactor.reset(CKwThreadManager::CreateNetworkReactor());
        ASSERT_NE(nullptr, m_pReactor);
        ASSERT_EQ(KW_OK, m_pReactor->Open());
        KwPlatformDialogClearSteps();
    }
    void TearDown() override
    {
        if (m_pReactor) {
            m_pReactor->Close();
        }
    }

    std::unique_ptr<IKwReactor> m_pReactor;
};

constexpr int kEchoDialog = 100;
constexpr int kEchoText = 101;

INT_PTR CALLBACK EchoDialogProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM)
{
    switch (aMessage) {
    case WM_INITDIALOG:
        SetDlgItemTextA(aDialog, kEchoText, "waiting for the echo");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(aWParam) == IDOK) {
            EndDialog(aDialog, IDOK);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(CKwUiThreadTest, AnEchoRunsThroughTheReactorInsideAScriptedModalDialog)
{
    HWND notify = dynamic_cast<CKwReactorWin32Message*>(m_pReactor.get())->GetNotifyWindow();
    ASSERT_TRUE(IsWindow(notify));
    // The reactor's hidden window is a top-level window of the window layer like any other, never shown.
    EXPECT_EQ(notify, FindWindowA("KwWin32SocketNotification", nullptr));
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(notify, nullptr));
    EXPECT_FALSE(IsWindowVisible(notify));

    HMODULE module = LoadLibraryA("KwUiThreadTestRes.dll");
    ASSERT_NE(nullptr, module);
    CEcho echo(m_pReactor.get());
    ASSERT_TRUE(echo.Start());
    KwPlatformDialogSteps press;
    press.m_Ready = [&echo] { return echo.Done() || echo.m_bCorrupt; };
    press.m_Button = IDOK;
    KwPlatformDialogPushSteps(press);
    size_t records = KwPlatformDialogBoxRecords().size();

    EXPECT_EQ(IDOK, DialogBoxParamA(module, MAKEINTRESOURCEA(kEchoDialog), nullptr, &EchoDialogProc, 0));
    EXPECT_TRUE(echo.Done());
    EXPECT_FALSE(echo.m_bCorrupt);
    EXPECT_FALSE(echo.m_bOtherThread);
    EXPECT_GT(echo.m_Callbacks, CEcho::kRounds);
    EXPECT_EQ(echo.m_Callbacks, echo.m_InModal) << "every socket callback ran inside the dialog's loop";
    EXPECT_EQ(0u, KwPlatformDialogPendingSteps());
    std::vector<KwPlatformDialogBoxRecord> shown = KwPlatformDialogBoxRecords();
    ASSERT_EQ(records + 1, shown.size());
    EXPECT_EQ(static_cast<UINT>(kEchoDialog), shown.back().m_Template);
    EXPECT_EQ("waiting for the echo", shown.back().m_Texts.at(kEchoText));
    EXPECT_TRUE(IsWindow(notify)) << "the dialog's end leaves the reactor's window alone";
    FreeLibrary(module);
}

// The network library's prompt is a dialog of the window layer from the library's own templates; the script types
// and presses while the echo goes on in the dialog's loop, and what was typed reaches the caller only.
TEST_F(CKwUiThreadTest, TheProxyCredentialsPromptIsADialogOfTheWindowLayer)
{
    struct Case
    {
        const char* m_Name;
        int m_Kind;
        const char* m_Show;
        UINT m_Template;
        std::map<int, std::u16string> m_Typed;
        int m_Button;
        int m_Result;
        const char* m_User;
    };
    const Case cases[] = {
        {"Basic: user name and password",
         0,
         "127.0.0.1:3128\nkwbasic",
         26501,
         {{26514, u"alice"}, {26515, u"secret"}},
         IDOK,
         1,
         "alice"},
        {"NTLM: the domain goes before the name",
         1,
         "127.0.0.1:3128",
         26502,
         {{26514, u"alice"}, {26515, u"secret"}, {26513, u"CORP"}},
         IDOK,
         1,
         "CORP\\alice"},
        {"cancelled", 0, "127.0.0.1:3128\nkwbasic", 26501, {{26514, u"alice"}, {26515, u"secret"}}, IDCANCEL, 2, ""},
    };
    CKwHttpAuthInfoGetterWin32* pGetter = CKwHttpAuthInfoGetterWin32::Instance();
    ASSERT_NE(nullptr, pGetter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CEcho echo(m_pReactor.get());
        ASSERT_TRUE(echo.Start());
        KwPlatformDialogSteps answer;
        answer.m_Ready = [&echo] { return echo.Done() || echo.m_bCorrupt; };
        answer.m_Typed = c.m_Typed;
        answer.m_Button = c.m_Button;
        KwPlatformDialogPushSteps(answer);
        size_t records = KwPlatformDialogBoxRecords().size();

        CKwString strUser;
        CKwString strPassword;
        EXPECT_EQ(c.m_Result, pGetter->GetAuthInfoBlocked(c.m_Show, c.m_Kind, strUser, strPassword, nullptr));
        EXPECT_EQ(c.m_User, strUser);
        EXPECT_EQ(c.m_Result == 1 ? "secret" : "", strPassword);
        EXPECT_TRUE(echo.Done());
        EXPECT_FALSE(echo.m_bCorrupt);
        EXPECT_EQ(echo.m_Callbacks, echo.m_InModal);

        std::vector<KwPlatformDialogBoxRecord> shown = KwPlatformDialogBoxRecords();
        ASSERT_EQ(records + 1, shown.size());
        const KwPlatformDialogBoxRecord& prompt = shown.back();
        EXPECT_EQ(c.m_Template, prompt.m_Template);
        EXPECT_EQ("Authentication", prompt.m_Caption);
        EXPECT_EQ("127.0.0.1:3128", prompt.m_Texts.at(26511));
        if (c.m_Kind == 0) {
            EXPECT_EQ("kwbasic", prompt.m_Texts.at(26512));
        }
        for (const auto& text : prompt.m_Texts) {
            EXPECT_EQ(std::string::npos, text.second.find("secret")) << "the record never holds what was typed";
        }
    }
}

} // namespace
