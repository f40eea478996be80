// The references of the network throughput benchmark, on the system's own sockets (this file cannot share a
// translation unit with the platform's WinSock header): a plain blocking send/recv loop between two threads, and
// iperf3 over loopback.
#include "network_plain_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int ListenLoopback(int* aPort)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    listen(s, 4);
    socklen_t len = sizeof(sin);
    getsockname(s, reinterpret_cast<sockaddr*>(&sin), &len);
    *aPort = ntohs(sin.sin_port);
    return s;
}

double JsonNumber(const std::string& aText, const std::string& aKey, size_t aFrom)
{
    size_t pos = aText.find("\"" + aKey + "\"", aFrom);
    if (pos == std::string::npos)
        return 0;
    pos = aText.find(':', pos);
    return pos == std::string::npos ? 0 : std::strtod(aText.c_str() + pos + 1, nullptr);
}

} // namespace

unsigned long long PlainSocketTransfer(size_t aMessageSize, unsigned long long aTotalBytes, int aBufferBytes)
{
    int port = 0;
    int listener = ListenLoopback(&port);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    if (aBufferBytes > 0) {
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &aBufferBytes, sizeof(aBufferBytes));
        setsockopt(client, SOL_SOCKET, SO_SNDBUF, &aBufferBytes, sizeof(aBufferBytes));
    }
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons((unsigned short)port);
    connect(client, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    int server = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    unsigned long long received = 0;
    std::thread reader([&] {
        std::vector<char> buf(0x20000);
        while (received < aTotalBytes) {
            ssize_t n = recv(server, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            received += (unsigned long long)n;
        }
    });
    std::vector<char> message(aMessageSize, 'x');
    for (unsigned long long sent = 0; sent < aTotalBytes;) {
        size_t want = (size_t)std::min<unsigned long long>(aMessageSize, aTotalBytes - sent);
        ssize_t n = send(client, message.data(), want, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (unsigned long long)n;
    }
    reader.join();
    close(client);
    close(server);
    return received;
}

bool RunIperf3(size_t aMessageSize, int aSeconds, CIperfResult* aResult)
{
    int port = 0;
    int probe = ListenLoopback(&port);
    close(probe);
    std::string server = "iperf3 -s -1 -p " + std::to_string(port) + " >/dev/null 2>&1 &";
    if (std::system(server.c_str()) != 0)
        return false;
    std::string text;
    for (int attempt = 0; attempt < 50 && text.find("sum_received") == std::string::npos; ++attempt) {
        usleep(100000);
        std::string client = "iperf3 -c 127.0.0.1 -p " + std::to_string(port) + " -J -t " + std::to_string(aSeconds) +
                             " -l " + std::to_string(aMessageSize) + " 2>/dev/null";
        FILE* pipe = popen(client.c_str(), "r");
        if (!pipe)
            return false;
        text.clear();
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
            text.append(buf, n);
        pclose(pipe);
    }
    size_t pos = text.find("\"sum_received\"");
    if (pos == std::string::npos)
        return false;
    aResult->m_dBytes = JsonNumber(text, "bytes", pos);
    aResult->m_dSeconds = JsonNumber(text, "seconds", pos);
    size_t cpu = text.find("\"cpu_utilization_percent\"");
    aResult->m_dCpuPercent =
        cpu == std::string::npos ? 0 : JsonNumber(text, "host_total", cpu) + JsonNumber(text, "remote_total", cpu);
    return aResult->m_dSeconds > 0;
}
