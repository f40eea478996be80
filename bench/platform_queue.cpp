// PeekMessageA on an empty queue while sockets of the process are selected to a window of another thread, beside
// the floor of any such look: one zero-time poll of one eventfd.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformWinsock.h"

namespace {

constexpr UINT kSocketMsg = WM_USER + 0x51;

LRESULT CALLBACK IdleProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// A thread that selects aCount bound datagram sockets (nothing ever arrives) to a window of its own and then
// waits without pumping until it is let go.
class CKwSocketOwner
{
public:
    explicit CKwSocketOwner(int aCount)
    {
        std::promise<void> ready;
        m_Thread = std::thread([this, aCount, &ready] {
            WNDCLASSA cls{};
            cls.lpfnWndProc = &IdleProc;
            cls.lpszClassName = "KwBenchSocketOwner";
            RegisterClassA(&cls); // the second owner finds it registered
            HWND hwnd = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            std::vector<SOCKET> sockets;
            for (int i = 0; i < aCount; ++i) {
                SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                WSAAsyncSelect(s, hwnd, kSocketMsg, FD_READ);
                sockets.push_back(s);
            }
            ready.set_value();
            m_Release.get_future().wait();
            for (SOCKET s : sockets) {
                closesocket(s);
            }
            DestroyWindow(hwnd);
        });
        ready.get_future().wait();
    }
    ~CKwSocketOwner()
    {
        m_Release.set_value();
        m_Thread.join();
    }

private:
    std::promise<void> m_Release;
    std::thread m_Thread;
};

void BM_PeekEmptyQueue(benchmark::State& aState)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    {
        CKwSocketOwner owner(static_cast<int>(aState.range(0)));
        MSG msg;
        for (auto _ : aState) {
            benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        }
    }
    WSACleanup();
}
BENCHMARK(BM_PeekEmptyQueue)->ArgName("sockets")->Arg(1)->Arg(1000);

void BM_PollOneEventfd(benchmark::State& aState)
{
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pollfd pfd{fd, POLLIN, 0};
    for (auto _ : aState) {
        benchmark::DoNotOptimize(poll(&pfd, 1, 0));
    }
    close(fd);
}
BENCHMARK(BM_PollOneEventfd);

} // namespace

BENCHMARK_MAIN();
