// The socket helpers of KwTestDaemons.h; no test header here, so the programs without GoogleTest link it too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kwtestdaemon {

namespace {

sockaddr_in Loopback(unsigned short aPort)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Takes the port in host order and stores it in network order: 8080 (0x1F90) becomes the bytes
    // 1F 90.
    addr.sin_port = htons(aPort);
    return addr;
}

} // namespace

unsigned short PortOfASocketJustClosed()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    unsigned short wPort = 0;
    // Binding to port 0 makes the kernel choose, so the number can be read only after bind; if any
    // step fails, the result stays 0.
    if (s >= 0 && ::bind(s, (sockaddr*)&addr, sizeof(addr)) == 0 && ::getsockname(s, (sockaddr*)&addr, &len) == 0)
        wPort = ntohs(addr.sin_port);
    if (s >= 0)
        ::close(s);
    return wPort;
}

bool PortAccepts(unsigned short aPort)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(aPort);
    // The kernel completes the handshake for a listening socket, so this can succeed before the
    // peer calls accept.
    bool bOk = s >= 0 && ::connect(s, (sockaddr*)&addr, sizeof(addr)) == 0;
    if (s >= 0)
        ::close(s);
    return bOk;
}

} // namespace kwtestdaemon
