#pragma once
// References of the network throughput benchmark, built on the system's sockets.
#include <cstddef>

// Sends aTotalBytes in aMessageSize writes from this thread to a reader thread over loopback; the bytes read. With
// aBufferBytes above 0 the sending socket's send and receive buffers are set to that size, as the TCP transport sets
// its own (65535); 0 keeps the system's.
unsigned long long PlainSocketTransfer(size_t aMessageSize, unsigned long long aTotalBytes, int aBufferBytes = 0);

struct CIperfResult
{
    double m_dBytes = 0;
    double m_dSeconds = 0;
    double m_dCpuPercent = 0; // client plus server, percent of one CPU
};
// Runs an iperf3 server (one test) and client over 127.0.0.1 with aMessageSize writes.
bool RunIperf3(size_t aMessageSize, int aSeconds, CIperfResult* aResult);
