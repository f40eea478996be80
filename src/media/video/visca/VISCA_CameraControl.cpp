/*
 * Sends a camera short command packets over a serial port and waits for the answer to each. Open
 * sets up the line, addresses the chain and reads the camera's identity. The camera calls check
 * their ranges and pass a body, directly or through helpers such as Simple, Direct and PanTiltTo,
 * to Command, which frames it, writes it and reads packets until a completion, an error or
 * silence. The port handle, the address and the reply reader are shared by these calls without a
 * lock; the mutex here covers the instance pointer alone.
 */
#include "visca/VISCA_CameraControl.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <mutex>
#include <string>

#include "DravoToolkit.h"
#include "KwPlatformFiles.h"
#include "KwPlatformSerial.h"
#include "KwPlatformThreads.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

std::mutex g_instanceMutex;
VISCA_CameraControl* g_instance = nullptr;

bool Within(int aValue, int aLow, int aHigh)
{
    return aValue >= aLow && aValue <= aHigh;
}

// The speeds go out as single bytes, so this check also keeps the later casts to uint8_t from
// cutting anything off.
bool PanTiltSpeeds(int aPan, int aTilt)
{
    return Within(aPan, 1, 24) && Within(aTilt, 1, 20);
}

// Both ranges are signed. A negative place travels as its 16-bit two's complement: -879 becomes
// 0xFC91 and is sent as 0F 0C 09 01.
bool PanTiltPlace(int aPan, int aTilt)
{
    return Within(aPan, -879, 880) && Within(aTilt, -299, 300);
}

} // namespace

// The lock is held across allocation and construction, so two first callers cannot make two
// objects. Returns null when the pool has no block, and a later call then tries again.
VISCA_CameraControl* VISCA_CameraControl::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == nullptr) {
        void* block = Zr_MempoolAlloc(nullptr, sizeof(VISCA_CameraControl));
        if (block == nullptr)
            return nullptr;
        // Built in place in a pool block, so a plain delete must not be used on it; Delete runs
        // the destructor and gives the block back.
        g_instance = new (block) VISCA_CameraControl();
    }
    return g_instance;
}

// Unlike Instance, this never creates. The pointer carries no reference, so it is good only until
// someone calls Delete.
VISCA_CameraControl* VISCA_CameraControl::Existing()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance;
}

VISCA_CameraControl::VISCA_CameraControl() : m_hPort(INVALID_HANDLE_VALUE)
{
    EngineAddRef(1, 1);
}

VISCA_CameraControl::~VISCA_CameraControl()
{
    // Closes the port before the engine reference is given up. In a destructor the virtual call
    // resolves to this class's own Close.
    Close();
    EngineAddRef(-1, 1);
}

// Ends the object's life; the caller must not touch the pointer afterwards.
void VISCA_CameraControl::Delete()
{
    {
        // The global pointer is cleared first, in its own scope, so Instance and Existing no
        // longer hand out this object while it is being destroyed. The lock is released before the
        // destructor runs.
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        if (g_instance == this)
            g_instance = nullptr;
    }
    this->~VISCA_CameraControl();
    Zr_MempoolFree(nullptr, this);
}

int VISCA_CameraControl::IsOpen()
{
    return m_hPort != INVALID_HANDLE_VALUE ? 1 : 0;
}

// Returns 1 if a port was open and 0 if there was nothing to close, so a repeated call does no
// harm.
int VISCA_CameraControl::Close()
{
    if (m_hPort == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
    // Drops a half-received packet, so its bytes cannot run into the first reply from the next
    // port.
    m_reader.Reset();
    return 1;
}

// Success needs an answer to the address packet. The clear and the identity inquiry that follow
// are attempted, but their failure does not fail Open.
int VISCA_CameraControl::Open(const char* aPortName)
{
    if (IsOpen())
        Close();
    // The device prefix is needed for port numbers of 10 and above, which Windows does not open by
    // bare name. With the upper-casing below, "com12" becomes "\\.\COM12".
    std::string path = std::string("\\\\.\\") + (aPortName != nullptr ? aPortName : "");
    for (char& c : path)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Share mode 0 takes the port exclusively: while it is open here, another open of it fails.
    m_hPort = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hPort == INVALID_HANDLE_VALUE) {
        ZR_LOG_WRITE_A(1, "VISCA_CameraControl::Open: unable to open serial device: \"%s\"",
                       aPortName != nullptr ? aPortName : "");
        return 0;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // The current settings are read first so that the fields not set here keep the driver's
    // values.
    if (GetCommState(m_hPort, &dcb)) {
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        SetCommState(m_hPort, &dcb);
    }
    // The total read time-out is 300 ms per byte asked for plus 300 ms. ReadPacket asks for one
    // byte at a time, so each read gives up after 300 * 1 + 300 = 600 ms. The two zeros mean
    // writes have no time-out.
    COMMTIMEOUTS timeouts{MAXDWORD, 300, 300, 0, 0};
    SetCommTimeouts(m_hPort, &timeouts);
    m_bBroadcast = false;
    // Address set: the reply counts the cameras on the chain.
    const uint8_t address[] = {0x88, 0x30, 0x01, 0xFF};
    VDViscaPacket reply;
    // Written and read directly rather than through Command, because this reply carries 0x30 in
    // its second byte and not one of the kinds Command waits for. Other packets are skipped until
    // it arrives or the line falls silent.
    bool answered = false;
    if (Write(address, sizeof address))
        while (ReadPacket(reply))
            if (reply.size >= 4 && reply.bytes[1] == 0x30) {
                answered = true;
                break;
            }
    // Nothing on the line spoke the protocol, so the port is closed again and IsOpen answers 0.
    if (!answered) {
        Close();
        return 0;
    }
    // From here on Command sends to the first camera, with 0x81 as the leading byte, and accepts
    // replies that start with 0x90.
    m_address = 1;
    // Also a broadcast, sent past Command. One packet is read to take its answer off the line, and
    // the content is not looked at.
    const uint8_t clear[] = {0x88, 0x01, 0x00, 0x01, 0xFF};
    if (Write(clear, sizeof clear))
        ReadPacket(reply);
    const uint8_t info[] = {0x09, 0x00, 0x02};
    // Seven data bytes are needed: three 16-bit values, high byte first, and one single byte. With
    // d[0] = 0x00 and d[1] = 0x20 the vendor is 0x0020. If the inquiry fails, the identity fields
    // keep what they held.
    if (Command(info, sizeof info, &reply) && reply.DataSize() >= 7) {
        const uint8_t* d = reply.Data();
        m_vendor = (d[0] << 8) | d[1];
        m_model = (d[2] << 8) | d[3];
        m_romVersion = (d[4] << 8) | d[5];
        m_socket = d[6];
    }
    ZR_LOG_WRITE_A(4, "Camera initialisation successful.");
    return 1;
}

bool VISCA_CameraControl::Write(const uint8_t* aBytes, size_t aCount)
{
    DWORD written = 0;
    // A short write counts as a failure, since a packet without its terminator would never be
    // answered.
    return WriteFile(m_hPort, aBytes, static_cast<DWORD>(aCount), &written, nullptr) && written == aCount;
}

// Feeds the reader byte by byte until it completes a packet. The time-out applies to each byte,
// not to the whole packet, so a slow but steady reply still gets through.
bool VISCA_CameraControl::ReadPacket(VDViscaPacket& aPacket)
{
    for (;;) {
        uint8_t byte = 0;
        DWORD got = 0;
        // A read that times out succeeds with a count of 0, so both results have to be tested.
        if (!ReadFile(m_hPort, &byte, 1, &got, nullptr) || got == 0)
            return false;
        if (m_reader.Feed(byte, aPacket))
            return true;
    }
}

// Every ranged, simple and inquiry call ends here. It blocks until the camera reports completion,
// which can come well after the acknowledgement.
int VISCA_CameraControl::Command(const uint8_t* aBytes, size_t aCount, VDViscaPacket* aReply)
{
    // 14 body bytes plus the address and the terminator fill the 16-byte packet exactly. The
    // longest body built in this class is 13.
    if (m_hPort == INVALID_HANDLE_VALUE || aCount > 14)
        return 0;
    uint8_t packet[16];
    // The high bit marks an address byte and the low bits name the receiver: 0x81 for camera 1,
    // 0x88 for a broadcast.
    packet[0] = static_cast<uint8_t>(0x80 | (m_bBroadcast ? 8 : m_address));
    std::copy(aBytes, aBytes + aCount, packet + 1);
    packet[aCount + 1] = 0xFF;
    // What is left on the line answers an earlier packet.
    PurgeComm(m_hPort, PURGE_RXCLEAR);
    // A partly collected packet belongs to the bytes just purged, so the reader has to forget it
    // as well.
    m_reader.Reset();
    if (!Write(packet, aCount + 2))
        return 0;
    // A reply carries its sender in the high nibble: camera 1 gives 0x80 | (9 << 4) = 0x90.
    const uint8_t camera = static_cast<uint8_t>(0x80 | ((m_address + 8) << 4));
    VDViscaPacket reply;
    while (ReadPacket(reply)) {
        if (reply.bytes[0] != camera)
            continue;
        switch (reply.Kind()) {
        case 0x50:
            if (aReply != nullptr)
                *aReply = reply;
            return 1;
        case 0x60:
            return 0;
        default:
            break; // acknowledgements and strays
        }
    }
    // The line fell silent before a completion or an error arrived. The camera may still have
    // acted on the command.
    return 0;
}

int VISCA_CameraControl::Simple(std::initializer_list<uint8_t> aBytes)
{
    return Command(aBytes.begin(), aBytes.size());
}

// Sends a 16-bit value as four nibbles after the command bytes. SetShutter(27), with 27 = 0x1B,
// has the body 01 04 4A 00 00 01 0B.
int VISCA_CameraControl::Direct(uint8_t aGroup, uint8_t aCommand, int aValue)
{
    uint8_t bytes[7] = {0x01, aGroup, aCommand};
    VDViscaPutNibbles(bytes + 3, static_cast<uint16_t>(aValue));
    return Command(bytes, sizeof bytes);
}

int VISCA_CameraControl::Inquiry16(uint8_t aGroup, uint8_t aCommand, int* aValue)
{
    const uint8_t bytes[] = {0x09, aGroup, aCommand};
    VDViscaPacket reply;
    // The size is checked before decoding because four bytes are about to be read from the packet.
    // On failure *aValue is left as it was; a null aValue is allowed.
    if (!Command(bytes, sizeof bytes, &reply) || reply.DataSize() < 4)
        return 0;
    if (aValue != nullptr)
        *aValue = VDViscaGetNibbles(reply.Data());
    return 1;
}

// Horizontal 1 is left, 2 is right and 3 is no movement; vertical 1 is up, 2 is down and 3 is no
// movement. The eight directions and the stop are combinations of these.
int VISCA_CameraControl::PanTiltDrive(int aPanSpeed, int aTiltSpeed, uint8_t aHorizontal, uint8_t aVertical)
{
    if (!PanTiltSpeeds(aPanSpeed, aTiltSpeed))
        return 0;
    return Simple(
        {0x01, 0x06, 0x01, static_cast<uint8_t>(aPanSpeed), static_cast<uint8_t>(aTiltSpeed), aHorizontal, aVertical});
}

int VISCA_CameraControl::PanTiltTo(uint8_t aCommand, int aPanSpeed, int aTiltSpeed, int aPan, int aTilt)
{
    if (!PanTiltSpeeds(aPanSpeed, aTiltSpeed) || !PanTiltPlace(aPan, aTilt))
        return 0;
    // Five leading bytes, then pan at offset 5 and tilt at offset 9, four nibbles each: 13 in all.
    uint8_t bytes[13] = {0x01, 0x06, aCommand, static_cast<uint8_t>(aPanSpeed), static_cast<uint8_t>(aTiltSpeed)};
    VDViscaPutNibbles(bytes + 5, static_cast<uint16_t>(aPan));
    VDViscaPutNibbles(bytes + 9, static_cast<uint16_t>(aTilt));
    return Command(bytes, sizeof bytes);
}

int VISCA_CameraControl::SetLimit(uint8_t aCorner, int aPan, int aTilt)
{
    if (!PanTiltPlace(aPan, aTilt))
        return 0;
    // The fourth byte tells setting (0x00) from clearing (0x01, see ClearLimitDownLeft). Corner
    // 0x01 is up-right and 0x00 is down-left.
    uint8_t bytes[13] = {0x01, 0x06, 0x07, 0x00, aCorner};
    VDViscaPutNibbles(bytes + 5, static_cast<uint16_t>(aPan));
    VDViscaPutNibbles(bytes + 9, static_cast<uint16_t>(aTilt));
    return Command(bytes, sizeof bytes);
}

int VISCA_CameraControl::ShutterUp()
{
    return Simple({0x01, 0x04, 0x0A, 0x02});
}
int VISCA_CameraControl::ShutterDown()
{
    return Simple({0x01, 0x04, 0x0A, 0x03});
}
int VISCA_CameraControl::ShutterReset()
{
    return Simple({0x01, 0x04, 0x0A, 0x00});
}
int VISCA_CameraControl::SetShutter(int aValue)
{
    return Within(aValue, 0, 27) ? Direct(0x04, 0x4A, aValue) : 0;
}
int VISCA_CameraControl::GetShutter(int* aValue)
{
    return Inquiry16(0x04, 0x4A, aValue);
}
int VISCA_CameraControl::PanTiltUp(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x03, 0x01);
}
int VISCA_CameraControl::PanTiltDown(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x03, 0x02);
}
int VISCA_CameraControl::PanTiltLeft(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x01, 0x03);
}
int VISCA_CameraControl::PanTiltRight(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x02, 0x03);
}
int VISCA_CameraControl::PanTiltUpLeft(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x01, 0x01);
}
int VISCA_CameraControl::PanTiltUpRight(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x02, 0x01);
}
int VISCA_CameraControl::PanTiltDownLeft(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x01, 0x02);
}
int VISCA_CameraControl::PanTiltDownRight(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x02, 0x02);
}
// The speeds are sent and range-checked here too, so stopping with a speed of 0 returns 0 and
// sends nothing.
int VISCA_CameraControl::PanTiltStop(int aPan, int aTilt)
{
    return PanTiltDrive(aPan, aTilt, 0x03, 0x03);
}

int VISCA_CameraControl::GetMaxSpeed(int* aPan, int* aTilt)
{
    const uint8_t bytes[] = {0x09, 0x06, 0x11};
    VDViscaPacket reply;
    if (!Command(bytes, sizeof bytes, &reply) || reply.DataSize() < 2)
        return 0;
    // The two speeds come as plain bytes, not as nibbles. Either pointer may be null if the caller
    // wants only one.
    if (aPan != nullptr)
        *aPan = reply.Data()[0];
    if (aTilt != nullptr)
        *aTilt = reply.Data()[1];
    return 1;
}

int VISCA_CameraControl::GetPanTiltPosition(int* aPan, int* aTilt)
{
    const uint8_t bytes[] = {0x09, 0x06, 0x12};
    VDViscaPacket reply;
    if (!Command(bytes, sizeof bytes, &reply) || reply.DataSize() < 8)
        return 0;
    if (aPan != nullptr)
        *aPan = VDViscaGetNibbles(reply.Data());
    if (aTilt != nullptr)
        *aTilt = VDViscaGetNibbles(reply.Data() + 4);
    return 1;
}

int VISCA_CameraControl::PanTiltAbsolute(int aPanSpeed, int aTiltSpeed, int aPan, int aTilt)
{
    return PanTiltTo(0x02, aPanSpeed, aTiltSpeed, aPan, aTilt);
}
int VISCA_CameraControl::PanTiltRelative(int aPanSpeed, int aTiltSpeed, int aPan, int aTilt)
{
    return PanTiltTo(0x03, aPanSpeed, aTiltSpeed, aPan, aTilt);
}
int VISCA_CameraControl::PanTiltHome()
{
    return Simple({0x01, 0x06, 0x04});
}
int VISCA_CameraControl::PanTiltReset()
{
    return Simple({0x01, 0x06, 0x05});
}
int VISCA_CameraControl::SetLimitUpRight(int aPan, int aTilt)
{
    return SetLimit(0x01, aPan, aTilt);
}
int VISCA_CameraControl::SetLimitDownLeft(int aPan, int aTilt)
{
    return SetLimit(0x00, aPan, aTilt);
}
int VISCA_CameraControl::ClearLimitDownLeft()
{
    // Same layout as SetLimit with 0x01 for clear; both places are filled with 0x7FFF, one nibble
    // per byte.
    return Simple({0x01, 0x06, 0x07, 0x01, 0x00, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F});
}
int VISCA_CameraControl::ClearLimitUpRight()
{
    return Simple({0x01, 0x06, 0x07, 0x01, 0x01, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F});
}
int VISCA_CameraControl::IrisUp()
{
    return Simple({0x01, 0x04, 0x0B, 0x02});
}
int VISCA_CameraControl::IrisDown()
{
    return Simple({0x01, 0x04, 0x0B, 0x03});
}
int VISCA_CameraControl::IrisReset()
{
    return Simple({0x01, 0x04, 0x0B, 0x00});
}
int VISCA_CameraControl::SetIris(int aValue)
{
    return Within(aValue, 0, 17) ? Direct(0x04, 0x4B, aValue) : 0;
}
int VISCA_CameraControl::GetIris(int* aValue)
{
    return Inquiry16(0x04, 0x4B, aValue);
}
int VISCA_CameraControl::ZoomTele()
{
    return Simple({0x01, 0x04, 0x07, 0x02});
}
int VISCA_CameraControl::ZoomWide()
{
    return Simple({0x01, 0x04, 0x07, 0x03});
}
int VISCA_CameraControl::ZoomStop()
{
    return Simple({0x01, 0x04, 0x07, 0x00});
}
int VISCA_CameraControl::ZoomTeleSpeed(int aSpeed)
{
    // The speed sits in the low nibble beside the direction in the high one: speed 5 gives 0x25
    // for tele and 0x35 for wide. The range check keeps the speed out of the high nibble.
    return Within(aSpeed, 2, 7) ? Simple({0x01, 0x04, 0x07, static_cast<uint8_t>(0x20 | aSpeed)}) : 0;
}
int VISCA_CameraControl::ZoomWideSpeed(int aSpeed)
{
    return Within(aSpeed, 2, 7) ? Simple({0x01, 0x04, 0x07, static_cast<uint8_t>(0x30 | aSpeed)}) : 0;
}
int VISCA_CameraControl::SetZoom(int aValue)
{
    return Within(aValue, 0, 1023) ? Direct(0x04, 0x47, aValue) : 0;
}
int VISCA_CameraControl::GetZoom(int* aValue)
{
    return Inquiry16(0x04, 0x47, aValue);
}
int VISCA_CameraControl::SetZoomAndFocus(int aZoom, int aFocus)
{
    // Both values are checked before anything is sent, so a bad focus does not leave the zoom
    // moved alone.
    if (!Within(aZoom, 0, 1023) || !Within(aFocus, 1000, 0x9FFF))
        return 0;
    uint8_t bytes[11] = {0x01, 0x04, 0x47};
    VDViscaPutNibbles(bytes + 3, static_cast<uint16_t>(aZoom));
    VDViscaPutNibbles(bytes + 7, static_cast<uint16_t>(aFocus));
    return Command(bytes, sizeof bytes);
}
int VISCA_CameraControl::FocusFar()
{
    return Simple({0x01, 0x04, 0x08, 0x02});
}
int VISCA_CameraControl::FocusNear()
{
    return Simple({0x01, 0x04, 0x08, 0x03});
}
int VISCA_CameraControl::FocusStop()
{
    return Simple({0x01, 0x04, 0x08, 0x00});
}
int VISCA_CameraControl::FocusFarSpeed(int aSpeed)
{
    return Within(aSpeed, 0, 1023) ? Simple({0x01, 0x04, 0x08, static_cast<uint8_t>(0x20 | (aSpeed & 7))}) : 0;
}
int VISCA_CameraControl::FocusNearSpeed(int aSpeed)
{
    return Within(aSpeed, 0, 1023) ? Simple({0x01, 0x04, 0x08, static_cast<uint8_t>(0x30 | (aSpeed & 7))}) : 0;
}
int VISCA_CameraControl::SetFocus(int aValue)
{
    return Within(aValue, 1000, 0x9FFF) ? Direct(0x04, 0x48, aValue) : 0;
}
int VISCA_CameraControl::GetFocus(int* aValue)
{
    return Inquiry16(0x04, 0x48, aValue);
}
int VISCA_CameraControl::SetAutoFocus(int aOn)
{
    return Simple({0x01, 0x04, 0x38, static_cast<uint8_t>(aOn ? 0x02 : 0x03)});
}
int VISCA_CameraControl::GetAutoFocus(int* aOn)
{
    const uint8_t bytes[] = {0x09, 0x04, 0x38};
    VDViscaPacket reply;
    if (!Command(bytes, sizeof bytes, &reply) || reply.DataSize() < 1)
        return 0;
    // Only 0x02 reads as on; any other value is reported as off.
    if (aOn != nullptr)
        *aOn = reply.Data()[0] == 0x02 ? 1 : 0;
    return 1;
}
