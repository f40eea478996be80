#include "PtzVisca.h"

#include <cstdio>
#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformSerial.h"
#include "KwPlatformThreads.h"

CPtzVisca::CPtzVisca(CPtzSerialPort* aSerialPort) : CPtzProtocol(aSerialPort)
{
    m_nPanSpeed = 5;
    m_nTiltSpeed = 5;
}

CPtzVisca::~CPtzVisca()
{
    ClosePort();
}

void CPtzVisca::SetType(int32_t aType)
{
    CPtzProtocol::SetType(aType);
    if (aType == 5) {
        m_nPanSpeed = 12;
        m_nTiltSpeed = 12;
    }
}

bool CPtzVisca::OpenPort(int32_t aPort, const PTZSerialSettings* aSettings)
{
    ClosePort();
    m_link.m_nBaudRate = aSettings != nullptr ? aSettings->nBaudRate : 9600;
    char name[40];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", aPort);
    m_link.m_hPort = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_link.m_hPort == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetupComm(m_link.m_hPort, 4, 4);
    DCB dcb{};
    GetCommState(m_link.m_hPort, &dcb);
    dcb.BaudRate = static_cast<DWORD>(m_link.m_nBaudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fAbortOnError = 1;
    if (!SetCommState(m_link.m_hPort, &dcb)) {
        OutputDebugStringA(
            ("CPtzVisca: COM" + std::to_string(aPort) + " refused " + std::to_string(m_link.m_nBaudRate) + " baud\n")
                .c_str());
    }
    COMMTIMEOUTS timeouts{MAXDWORD, 300, 300, 300, 300};
    SetCommTimeouts(m_link.m_hPort, &timeouts);
    m_link.m_nOwnAddress = 0;
    m_link.m_nBroadcast = 0;

    // Address set, to every camera on the line; its outcome does not change the open's.
    CPacket packet;
    packet.Append(0x30);
    packet.Append(0x01);
    m_link.m_nBroadcast = 1;
    if (SendPacket(packet) == kSuccess) {
        WaitOutcome();
    }
    m_link.m_nBroadcast = 0;
    return true;
}

bool CPtzVisca::ClosePort()
{
    if (m_link.m_hPort == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(m_link.m_hPort);
    m_link.m_hPort = INVALID_HANDLE_VALUE;
    return true;
}

int CPtzVisca::PanTilt(uint8_t aPan, uint8_t aTilt)
{
    return Command({0x01, 0x06, 0x01, Low(m_nPanSpeed), Low(m_nTiltSpeed), aPan, aTilt});
}

int CPtzVisca::Command(std::initializer_list<uint8_t> aBytes)
{
    m_nCameraAddress = m_nAddress;
    CPacket packet;
    for (uint8_t b : aBytes) {
        packet.Append(b);
    }
    if (SendPacket(packet) != kSuccess) {
        return kFailure;
    }
    return WaitOutcome();
}

int CPtzVisca::SendPacket(CPacket& aPacket)
{
    if (m_link.m_nOwnAddress > 7 || m_nCameraAddress > 7 || m_nCameraAddress < 0 || m_link.m_nBroadcast > 1) {
        return kFailure;
    }
    const int target = m_link.m_nBroadcast == 1 ? 0x08 : m_nCameraAddress;
    aPacket.m_bytes[0] = static_cast<uint8_t>(0x80 | (m_link.m_nOwnAddress << 4) | target);
    aPacket.Append(0xFF);
    DWORD written = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (WriteFile(m_link.m_hPort, aPacket.m_bytes, static_cast<DWORD>(aPacket.m_nLength), &written, nullptr)) {
            break;
        }
        DWORD errors = 0;
        ClearCommError(m_link.m_hPort, &errors, nullptr);
        written = 0;
    }
    return written == static_cast<DWORD>(aPacket.m_nLength) ? kSuccess : kFailure;
}

bool CPtzVisca::ReadReply()
{
    int stored = 0;
    for (;;) {
        if (stored == static_cast<int>(sizeof m_link.m_reply)) {
            MessageBoxA(nullptr, "Read the data from the comm port failed!", "Error", MB_ICONSTOP);
            return false;
        }
        DWORD read = 0;
        if (!ReadFile(m_link.m_hPort, &m_link.m_reply[stored], 1, &read, nullptr) || read == 0) {
            return false; // also after the first byte: a reply cut short is no reply
        }
        if (m_link.m_reply[stored++] == 0xFF) {
            break;
        }
    }
    m_link.m_nReplyLength = stored;
    m_link.m_nReplyType = stored >= 2 ? (m_link.m_reply[1] & 0xF0) : 0;
    return true;
}

int CPtzVisca::WaitOutcome()
{
    do {
        if (!ReadReply()) {
            return kFailure;
        }
    } while (m_link.m_nReplyType == 0x40);
    if (m_link.m_nReplyType == 0x60) {
        const int code = m_link.m_nReplyLength >= 3 ? m_link.m_reply[2] : -1;
        OutputDebugStringA(
            ("CPtzVisca: camera " + std::to_string(m_nCameraAddress) + " answered error " + std::to_string(code) + "\n")
                .c_str());
        return kFailure;
    }
    return m_link.m_nReplyType == 0x30 || m_link.m_nReplyType == 0x50 ? kSuccess : kFailure;
}
