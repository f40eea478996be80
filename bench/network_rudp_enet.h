#pragma once
// ENet's reliable channel on the benchmark's lossy path: a server host on 127.0.0.1 and a client host that reaches
// it through the relay, each serviced by a thread of its own.
#include <vector>

#include "network_rudp_path.h"

namespace kwrudpbench {

class CEnetPath
{
public:
    explicit CEnetPath(CReceived* aReceived);
    ~CEnetPath();
    CEnetPath(const CEnetPath&) = delete;
    CEnetPath& operator=(const CEnetPath&) = delete;
    // Any thread: one reliable packet for the client to send (a latency message gets its stamp when sent).
    void Queue(std::vector<char> aData);
    bool Ok() const;

private:
    class CImpl;
    CImpl* m_pImpl;
};

} // namespace kwrudpbench
