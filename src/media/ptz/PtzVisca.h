#pragma once
// VISCA (protocols 0 and 5): a port of its own for plain blocking I/O; each command is written on the caller's thread
// and the camera's replies are read before it returns (0 success, 255 failure). A reply's byte waits at most 300 ms
// plus 300 ms per byte asked for, on the platform clock. At open it broadcasts the address-set command.
// A camera's error reply (type 0x60) is a failure here, logged with its error byte.
#include <initializer_list>

#include "KWPTZInterface.h"
#include "KwPlatformTypes.h"
#include "PtzProtocol.h"

struct CViscaLink
{
    HANDLE m_hPort = INVALID_HANDLE_VALUE;
    int32_t m_nBaudRate = 9600;
    int32_t m_nOwnAddress = 0; // 0 to 7, the sender of every packet
    int32_t m_nBroadcast = 0; // 1 only while the address-set command is sent
    uint8_t m_reply[21] = {};
    int32_t m_nReplyLength = 0;
    int32_t m_nReplyType = 0;
};

class CPtzVisca : public CPtzProtocol
{
public:
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 255;

    explicit CPtzVisca(CPtzSerialPort* aSerialPort);
    ~CPtzVisca() override;

    void SetType(int32_t aType) override;
    int Up() override { return PanTilt(0x03, 0x01); }
    int Down() override { return PanTilt(0x03, 0x02); }
    int Left() override { return PanTilt(0x01, 0x03); }
    int Right() override { return PanTilt(0x02, 0x03); }
    int UpLeft() override { return PanTilt(0x01, 0x01); }
    int UpRight() override { return PanTilt(0x02, 0x01); }
    int DownLeft() override { return PanTilt(0x01, 0x02); }
    int DownRight() override { return PanTilt(0x02, 0x02); }
    int Stop() override { return Command({0x01, 0x06, 0x01, 0x10, 0x10, 0x03, 0x03}); }
    int ZoomTele() override { return Command({0x01, 0x04, 0x07, 0x02}); }
    int ZoomWide() override { return Command({0x01, 0x04, 0x07, 0x03}); }
    int ZoomStop() override { return Command({0x01, 0x04, 0x07, 0x00}); }
    int FocusNear() override { return Command({0x01, 0x04, 0x08, 0x03}); }
    int FocusFar() override { return Command({0x01, 0x04, 0x08, 0x02}); }
    int FocusStop() override { return Command({0x01, 0x04, 0x08, 0x00}); }
    int IrisClose() override { return Command({0x01, 0x04, 0x0B, 0x03}); }
    int IrisOpen() override { return Command({0x01, 0x04, 0x0B, 0x02}); }
    int IrisStop() override { return Command({0x01, 0x04, 0x0B, 0x00}); }
    int Aux2(int32_t aValue) override { return Command({0x01, 0x04, 0x00, static_cast<uint8_t>(aValue != 0 ? 2 : 3)}); }
    int PanTiltReset() override { return Command({0x01, 0x06, 0x05}); }

    // settings may be null (9600 baud). True when the port was opened.
    [[nodiscard]] virtual bool OpenPort(int32_t aPort, const PTZSerialSettings* aSettings);
    virtual bool ClosePort();

    const CViscaLink& Link() const { return m_link; }

private:
    struct CPacket
    {
        uint8_t m_bytes[32] = {};
        int32_t m_nLength = 1; // byte 0 is kept for the header
        void Append(uint8_t aByte)
        {
            if (m_nLength < static_cast<int32_t>(sizeof m_bytes)) {
                m_bytes[m_nLength++] = aByte;
            }
        }
    };

    int PanTilt(uint8_t aPan, uint8_t aTilt);
    int Command(std::initializer_list<uint8_t> aBytes);
    [[nodiscard]] int SendPacket(CPacket& aPacket);
    [[nodiscard]] bool ReadReply();
    int WaitOutcome();

    CViscaLink m_link;
    int32_t m_nCameraAddress = 1;
};
