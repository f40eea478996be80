#include "KwTestCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <tuple>

#include "KwTestFields.h"
#include "KwTestTempDir.h"

namespace {

long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int aMs)
{
    timespec ts = {aMs / 1000, (long)(aMs % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

std::string FromHex(const std::string& aHex)
{
    std::string bytes;
    bytes.reserve(aHex.size() / 2);
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        bytes += (char)std::stoi(aHex.substr(i, 2), nullptr, 16);
    return bytes;
}

} // namespace

CKwTestCapture::~CKwTestCapture()
{
    m_tshark.Stop();
    if (m_nSocket >= 0)
        close(m_nSocket);
}

std::string CKwTestCapture::Start(const std::string& aFolder, const std::string& aFilter)
{
    if (m_nSocket >= 0)
        return "started already";
    // The markers go from a datagram socket to itself, on a port the system gave it.
    m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_nSocket < 0 || bind(m_nSocket, (sockaddr*)&addr, sizeof addr) != 0 ||
        getsockname(m_nSocket, (sockaddr*)&addr, &len) != 0)
        return "no marker socket";
    m_nPort = ntohs(addr.sin_port);
    m_strFile = aFolder + "/capture.pcapng";
    m_strLog = aFolder + "/tshark.log";
    const std::string filter = "(" + aFilter + ") or (udp port " + std::to_string(m_nPort) + ")";
    // Its own settings folder, so that it writes nothing under the home folder; -l: a line per packet at once.
    m_tshark.SetEnv("HOME", aFolder);
    m_tshark.SetEnv("XDG_CONFIG_HOME", aFolder);
    if (!m_tshark.Start({"tshark", "-i", "lo", "-f", filter, "-w", m_strFile, "-l", "-P", "-T", "fields", "-e",
                         "udp.dstport", "-e", "udp.length"},
                        0, m_strLog))
        return "tshark did not start";
    return std::string();
}

std::string CKwTestCapture::WaitCapturing(int aTimeoutMs)
{
    if (m_nSocket < 0)
        return "not started";
    // A start marker every so often until one shows.
    const long long start = NowMs();
    while (!SawMarker(false)) {
        if (!m_tshark.IsRunning())
            return "tshark ended: " + KwTestReadFile(m_strLog);
        if (NowMs() - start > aTimeoutMs)
            return "tshark showed no marker: " + KwTestReadFile(m_strLog);
        SendMarker(false);
        SleepMs(100);
    }
    return std::string();
}

bool CKwTestCapture::Stop(int aTimeoutMs)
{
    if (!m_tshark.IsRunning())
        return false;
    // Loopback keeps the order, so what came before the end marker is captured once tshark printed it.
    SendMarker(true);
    const long long start = NowMs();
    bool seen = false;
    while (!(seen = SawMarker(true)) && NowMs() - start < aTimeoutMs && m_tshark.IsRunning())
        SleepMs(20);
    m_tshark.Stop();
    return seen;
}

void CKwTestCapture::SendMarker(bool aEnd)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons((unsigned short)m_nPort);
    sendto(m_nSocket, "EE", aEnd ? 2 : 1, 0, (sockaddr*)&to, sizeof to);
}

bool CKwTestCapture::SawMarker(bool aEnd) const
{
    // One line per packet: its UDP port and UDP length (header and payload).
    const std::string line = std::to_string(m_nPort) + "\t" + (aEnd ? "10" : "9");
    std::istringstream lines(KwTestReadFile(m_strLog));
    for (std::string l; std::getline(lines, l);)
        if (l == line)
            return true;
    return false;
}

std::vector<KwTestTcpFlow> CKwTestCapture::TcpFlows() const
{
    // Each segment as it went: no reassembly, so every one shows its own payload whatever tshark makes of it.
    const KwTestCommandResult r =
        KwTestRunCommand({"tshark",     "-r",          m_strFile, "-o",          "tcp.desegment_tcp_streams:FALSE",
                          "-Y",         "tcp.len > 0", "-T",      "fields",      "-e",
                          "tcp.stream", "-e",          "ip.src",  "-e",          "tcp.srcport",
                          "-e",         "ip.dst",      "-e",      "tcp.dstport", "-e",
                          "tcp.payload"});
    std::vector<KwTestTcpFlow> flows;
    std::map<std::tuple<int, std::string, int>, size_t> index;
    for (const std::vector<std::string>& row : KwTestSplitRows(r.output)) {
        if (row.size() < 6)
            continue;
        const auto key = std::make_tuple(std::stoi(row[0]), row[1], std::stoi(row[2]));
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, flows.size()).first;
            KwTestTcpFlow flow;
            flow.stream = std::get<0>(key);
            flow.srcIP = row[1];
            flow.srcPort = std::get<2>(key);
            flow.dstIP = row[3];
            flow.dstPort = std::stoi(row[4]);
            flows.push_back(flow);
        }
        flows[it->second].bytes += FromHex(row[5]);
    }
    return flows;
}
