#pragma once
// A live capture of loopback traffic by tshark into a test's folder, for checking what really went over the wire
// between processes. Start launches tshark, WaitCapturing returns once it captures (a marker datagram of its own has
// shown up), Stop once everything sent before it is in the file (an end marker has). One thread uses an object.
#include <string>
#include <vector>

#include "KwTestChild.h"

// The payload one side of a TCP connection sent, in the captured order.
struct KwTestTcpFlow
{
    int stream = -1; // tshark's number of the connection
    std::string srcIP;
    int srcPort = 0;
    std::string dstIP;
    int dstPort = 0;
    std::string bytes;
};

class CKwTestCapture
{
public:
    CKwTestCapture() = default;
    CKwTestCapture(const CKwTestCapture&) = delete;
    CKwTestCapture& operator=(const CKwTestCapture&) = delete;
    ~CKwTestCapture();

    // Captures on lo what aFilter (a capture filter) takes into aFolder/capture.pcapng. "" when tshark started, else
    // why not. Opening the device takes a while: the test may start its programs meanwhile.
    std::string Start(const std::string& aFolder, const std::string& aFilter);
    // "" once tshark captures, else why it does not (no right to capture, no marker within aTimeoutMs).
    std::string WaitCapturing(int aTimeoutMs = 30000);
    // Ends the capture; false when the end marker did not show within aTimeoutMs (the file may lack the last
    // packets).
    bool Stop(int aTimeoutMs = 30000);
    const std::string& File() const { return m_strFile; }

    // The TCP payload of the finished capture, one flow per connection and direction, in the order of their first
    // packets.
    std::vector<KwTestTcpFlow> TcpFlows() const;

private:
    // A datagram to the marker port: aEnd tells the end marker (two bytes) from a start marker (one).
    void SendMarker(bool aEnd);
    // Whether tshark has printed a marker of that kind.
    bool SawMarker(bool aEnd) const;

    CKwTestProcess m_tshark;
    int m_nSocket = -1;
    int m_nPort = 0;
    std::string m_strFile;
    std::string m_strLog;
};
