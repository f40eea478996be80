#include <functional>
#include <string>
#include <vector>

#include "PtzTestFixture.h"

namespace {

using CKwBytes = CKwTestFakeCamera::CKwBytes;

// Check bytes as the published frame layouts define them, apart from the code under test.
CKwBytes WithCheck(int aProtocol, CKwBytes aFrame)
{
    uint8_t check = 0;
    switch (aProtocol) {
    case 1: // sum of bytes 1 to 5
        for (int i = 1; i <= 5; ++i)
            check = static_cast<uint8_t>(check + aFrame[i]);
        aFrame.push_back(check);
        break;
    case 2: // xor of bytes 0 to 6
        for (int i = 0; i <= 6; ++i)
            check ^= aFrame[i];
        aFrame.push_back(check);
        break;
    case 3: // xor of bytes 0 to 3
        for (int i = 0; i <= 3; ++i)
            check ^= aFrame[i];
        aFrame.push_back(check);
        break;
    case 4: // xor of bytes 4 to 11, then the tail
        for (int i = 4; i <= 11; ++i)
            check ^= aFrame[i];
        aFrame.push_back(check);
        aFrame.insert(aFrame.end(), {0xFE, 0xEE, 0xEE});
        break;
    }
    return aFrame;
}

CKwBytes Syyt(uint8_t aAddress, uint8_t aCommand)
{
    return WithCheck(4, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, aAddress, aCommand});
}

struct CFrameCase
{
    const char* m_What;
    int m_Protocol;
    std::function<void(IKWPTZInterface*)> m_Call;
    CKwBytes m_Expected; // empty: nothing is sent
};

using P = IKWPTZInterface*;

// In order: HY and SYYT remember their last command across cases.
const std::vector<CFrameCase>& Cases()
{
    static const std::vector<CFrameCase> cases = {
        // The published vectors, bytes as they stand.
        {"Pelco-D up, camera 1, speeds 31",
         1,
         [](P p) { p->PanTilt(4, 1); },
         {0xFF, 0x01, 0x00, 0x08, 0x1F, 0x1F, 0x47}},
        {"Pelco-D zoom tele, camera 1", 1, [](P p) { p->Lens(0, 0, 1); }, {0xFF, 0x01, 0x00, 0x20, 0x00, 0x00, 0x21}},
        {"Pelco-P right, caller's camera 1",
         2,
         [](P p) { p->PanTilt(3, 1); },
         {0xA0, 0x00, 0x00, 0x02, 0x1F, 0x1F, 0xAF, 0x0D}},
        {"HY stop before any command", 3, [](P p) { p->PanTilt(1, 1); }, WithCheck(3, {0xA5, 0x00, 0x20, 0x00})},
        {"HY left, caller's camera 1", 3, [](P p) { p->PanTilt(2, 1); }, {0xA5, 0x00, 0x04, 0x00, 0xA1}},
        {"HY stop after left", 3, [](P p) { p->PanTilt(1, 1); }, {0xA5, 0x00, 0x24, 0x00, 0x81}},
        {"SYYT stop before any command", 4, [](P p) { p->PanTilt(1, 1); }, Syyt(0x01, 0x00)},
        {"SYYT up, camera 1",
         4,
         [](P p) { p->PanTilt(4, 1); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x92, 0x83, 0xFE, 0xEE, 0xEE}},
        {"SYYT zoom stop after up",
         4,
         [](P p) { p->Lens(1, 0, 1); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x93, 0x82, 0xFE, 0xEE, 0xEE}},

        // Pelco-D: every direction and lens operation; speeds only in moves.
        {"Pelco-D down", 1, [](P p) { p->PanTilt(5, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x10, 0x1F, 0x1F})},
        {"Pelco-D left", 1, [](P p) { p->PanTilt(2, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x04, 0x1F, 0x1F})},
        {"Pelco-D right", 1, [](P p) { p->PanTilt(3, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x02, 0x1F, 0x1F})},
        {"Pelco-D up-left", 1, [](P p) { p->PanTilt(6, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x0C, 0x1F, 0x1F})},
        {"Pelco-D down-left", 1, [](P p) { p->PanTilt(7, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x14, 0x1F, 0x1F})},
        {"Pelco-D up-right", 1, [](P p) { p->PanTilt(8, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x0A, 0x1F, 0x1F})},
        {"Pelco-D down-right at speeds 0x3F, 0x20, camera 2", 1,
         [](P p) {
             p->SetSpeed(0x3F, 0x20);
             p->PanTilt(9, 2);
         },
         WithCheck(1, {0xFF, 0x02, 0x00, 0x12, 0x3F, 0x20})},
        {"Pelco-D stop: no speeds", 1, [](P p) { p->PanTilt(1, 2); },
         WithCheck(1, {0xFF, 0x02, 0x00, 0x00, 0x00, 0x00})},
        {"Pelco-D zoom wide", 1, [](P p) { p->Lens(0, 1, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x40, 0x00, 0x00})},
        {"Pelco-D zoom stop", 1, [](P p) { p->Lens(1, 1, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {"Pelco-D focus near", 1, [](P p) { p->Lens(2, 0, 1); }, WithCheck(1, {0xFF, 0x01, 0x01, 0x00, 0x00, 0x00})},
        {"Pelco-D focus far", 1, [](P p) { p->Lens(2, 1, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x80, 0x00, 0x00})},
        {"Pelco-D focus stop", 1, [](P p) { p->Lens(3, 0, 1); }, WithCheck(1, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {"Pelco-D address 300: its low 8 bits", 1, [](P p) { p->PanTilt(4, 300); },
         WithCheck(1, {0xFF, 0x2C, 0x00, 0x08, 0x3F, 0x20})},
        {"Pelco-D iris open: none", 1, [](P p) { p->Lens(4, 1, 1); }, {}},
        {"Pelco-D reset: none", 1, [](P p) { p->PanTilt(0, 1); }, {}},
        {"Pelco-D direction 10: none", 1, [](P p) { p->PanTilt(10, 1); }, {}},
        {"Pelco-D lens 8: none", 1, [](P p) { p->Lens(8, 0, 1); }, {}},
        {"Pelco-D auxiliary: none", 1, [](P p) { p->Auxiliary(2, 1, 1); }, {}},

        // Pelco-P: the caller's address lowered by one; its own focus bytes.
        {"Pelco-P up, camera 0 from the caller: 0xFF", 2, [](P p) { p->PanTilt(4, 0); },
         WithCheck(2, {0xA0, 0xFF, 0x00, 0x08, 0x1F, 0x1F, 0xAF})},
        {"Pelco-P down-left", 2, [](P p) { p->PanTilt(7, 2); },
         WithCheck(2, {0xA0, 0x01, 0x00, 0x14, 0x1F, 0x1F, 0xAF})},
        {"Pelco-P stop", 2, [](P p) { p->PanTilt(1, 2); }, WithCheck(2, {0xA0, 0x01, 0x00, 0x00, 0x00, 0x00, 0xAF})},
        {"Pelco-P zoom wide", 2, [](P p) { p->Lens(0, 1, 2); },
         WithCheck(2, {0xA0, 0x01, 0x00, 0x40, 0x00, 0x00, 0xAF})},
        {"Pelco-P focus near", 2, [](P p) { p->Lens(2, 0, 2); },
         WithCheck(2, {0xA0, 0x01, 0x02, 0x00, 0x00, 0x00, 0xAF})},
        {"Pelco-P focus far", 2, [](P p) { p->Lens(2, 1, 2); },
         WithCheck(2, {0xA0, 0x01, 0x01, 0x00, 0x00, 0x00, 0xAF})},
        {"Pelco-P iris close: none", 2, [](P p) { p->Lens(4, 0, 2); }, {}},

        // HY: no diagonals, stops follow the last command.
        {"HY camera 0 from the caller: 0xFF", 3, [](P p) { p->PanTilt(4, 0); }, WithCheck(3, {0xA5, 0xFF, 0x02, 0x00})},
        {"HY down", 3, [](P p) { p->PanTilt(5, 1); }, WithCheck(3, {0xA5, 0x00, 0x03, 0x00})},
        {"HY right", 3, [](P p) { p->PanTilt(3, 1); }, WithCheck(3, {0xA5, 0x00, 0x05, 0x00})},
        {"HY zoom tele", 3, [](P p) { p->Lens(0, 0, 1); }, WithCheck(3, {0xA5, 0x00, 0x06, 0x00})},
        {"HY zoom wide", 3, [](P p) { p->Lens(0, 1, 1); }, WithCheck(3, {0xA5, 0x00, 0x07, 0x00})},
        {"HY focus near", 3, [](P p) { p->Lens(2, 0, 1); }, WithCheck(3, {0xA5, 0x00, 0x08, 0x00})},
        {"HY focus far", 3, [](P p) { p->Lens(2, 1, 1); }, WithCheck(3, {0xA5, 0x00, 0x09, 0x00})},
        {"HY focus stop after far: 0x29", 3, [](P p) { p->Lens(3, 0, 1); }, WithCheck(3, {0xA5, 0x00, 0x29, 0x00})},
        {"HY zoom stop keeps the last command", 3, [](P p) { p->Lens(1, 0, 1); },
         WithCheck(3, {0xA5, 0x00, 0x29, 0x00})},
        {"HY up-left: none", 3, [](P p) { p->PanTilt(6, 1); }, {}},

        // SYYT: each command and its stop code.
        {"SYYT focus far", 4, [](P p) { p->Lens(2, 1, 1); }, Syyt(0x01, 0x8A)},
        {"SYYT focus stop", 4, [](P p) { p->Lens(3, 0, 1); }, Syyt(0x01, 0x8B)},
        {"SYYT focus near", 4, [](P p) { p->Lens(2, 0, 1); }, Syyt(0x01, 0x8C)},
        {"SYYT zoom tele", 4, [](P p) { p->Lens(0, 0, 1); }, Syyt(0x01, 0x8E)},
        {"SYYT zoom wide", 4, [](P p) { p->Lens(0, 1, 1); }, Syyt(0x01, 0x90)},
        {"SYYT stop after zoom", 4, [](P p) { p->PanTilt(1, 1); }, Syyt(0x01, 0x8F)},
        {"SYYT down", 4, [](P p) { p->PanTilt(5, 1); }, Syyt(0x01, 0x94)},
        {"SYYT left", 4, [](P p) { p->PanTilt(2, 1); }, Syyt(0x01, 0x96)},
        {"SYYT right", 4, [](P p) { p->PanTilt(3, 1); }, Syyt(0x01, 0x98)},
        {"SYYT stop after right", 4, [](P p) { p->PanTilt(1, 1); }, Syyt(0x01, 0x97)},
        {"SYYT up-left", 4, [](P p) { p->PanTilt(6, 1); }, Syyt(0x01, 0xA4)},
        {"SYYT down-left", 4, [](P p) { p->PanTilt(7, 1); }, Syyt(0x01, 0xA5)},
        {"SYYT up-right", 4, [](P p) { p->PanTilt(8, 1); }, Syyt(0x01, 0xA6)},
        {"SYYT down-right, camera 9", 4, [](P p) { p->PanTilt(9, 9); }, Syyt(0x09, 0xA7)},
        {"SYYT stop after a diagonal", 4, [](P p) { p->PanTilt(1, 9); }, Syyt(0x09, 0xA8)},
        {"SYYT iris stop: none", 4, [](P p) { p->Lens(5, 0, 9); }, {}},
    };
    return cases;
}

// Every (protocol, operation) with its address and speeds -> the bytes the camera reads from the line.
TEST_F(CPtzTest, FrameProtocolsWriteTheFramesOfTheirTables)
{
    KwPlatformClockSetSpeed(20); // Close's 500 ms wait between protocols
    int open = -1;
    for (const CFrameCase& c : Cases()) {
        if (c.m_Protocol != open) {
            m_Ptz->Open(c.m_Protocol, kPort, nullptr);
            open = c.m_Protocol;
            ASSERT_TRUE(Bridge().m_serialPort.IsThreadAlive() || Bridge().m_serialPort.IsOpen()) << c.m_What;
        }
        m_Camera.Clear();
        c.m_Call(m_Ptz);
        // A known frame after the case: what arrives before it is what the case sent.
        const CKwBytes sentinel = {0x5E, 0x17};
        CKwBytes expected = c.m_Expected;
        if (expected.empty()) {
            Bridge().m_serialPort.SendFrame(sentinel.data(), static_cast<int>(sentinel.size()));
            expected = sentinel;
        }
        EXPECT_EQ(m_Camera.WaitBytes(expected.size()), expected) << c.m_What;
        if (expected != sentinel) {
            Bridge().m_serialPort.SendFrame(sentinel.data(), static_cast<int>(sentinel.size()));
            CKwBytes all = expected;
            all.insert(all.end(), sentinel.begin(), sentinel.end());
            EXPECT_EQ(m_Camera.WaitBytes(all.size()), all) << c.m_What << ": nothing more";
        }
    }
}

} // namespace
