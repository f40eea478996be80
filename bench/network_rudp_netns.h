#pragma once
// A second lossy path for the reliable-UDP benchmark, one the kernel's own TCP can be measured on: two network
// namespaces made by this process, a TUN device in each, and a thread that carries every IP packet between the two
// devices 20 ms late and drops 5 % of them each way (seeded). Its own file: it needs the system socket headers.
#include <functional>
#include <string>
#include <thread>

#include "network_rudp_path.h"

namespace kwrudpbench {

class CNetnsPath
{
public:
    CNetnsPath();
    ~CNetnsPath();
    CNetnsPath(const CNetnsPath&) = delete;
    CNetnsPath& operator=(const CNetnsPath&) = delete;
    bool Ok() const { return m_strError.empty(); }
    const std::string& Error() const { return m_strError; }
    // Runs aWork on the calling thread inside the client's or the server's namespace, then returns the thread to
    // its own: sockets made by aWork stay in that namespace.
    int InClient(const std::function<int()>& aWork) { return In(m_anNs[0], aWork); }
    int InServer(const std::function<int()>& aWork) { return In(m_anNs[1], aWork); }
    static const char* ServerAddress() { return "10.53.0.2"; }

    // The kernel's TCP from the client's namespace to the server's: 1 KiB messages every 5 ms (TCP_NODELAY) or
    // aBulkBytes in kBulkChunk writes; what arrives goes to aReceived. Bulk gives its seconds, latency 0; -1 fails.
    double LinuxTcp(CReceived* aReceived, size_t aBulkBytes);

private:
    int In(int aNs, const std::function<int()>& aWork);
    void Relay();

    std::string m_strError;
    int m_anNs[2] = {-1, -1};
    int m_anTun[2] = {-1, -1};
    int m_nStop = -1;
    std::thread m_Relay;
};

} // namespace kwrudpbench
