#pragma once
// A loopback port for a listener that cannot be asked which port the system gave it. The listen itself is the test:
// a port is tried, and another one when it is taken, so no other process can take it between a check and the use
// (as it could after a probe socket that binds port 0 and closes).
#include <functional>
#include <random>

// Calls aListen with candidate ports until it answers true; that port, or 0 after aTries. The candidates lie below
// the system's range for outgoing connections, so a connection of the test does not hold one of them.
inline unsigned short KwTestListenOnSomePort(const std::function<bool(unsigned short)>& aListen, int aTries = 50)
{
    thread_local std::mt19937 s_Generator{std::random_device{}()};
    std::uniform_int_distribution<int> ports(20000, 32767);
    for (int i = 0; i < aTries; ++i) {
        const unsigned short port = static_cast<unsigned short>(ports(s_Generator));
        if (aListen(port))
            return port;
    }
    return 0;
}
