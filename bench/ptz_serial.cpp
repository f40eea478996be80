// Serial writer latency: the adapter's PanTilt builds a 7-byte Pelco-D frame and SendFrame hands it to the port thread, which purges the port and writes
// it; the time runs until the bytes can be read at the far end of a pseudo-terminal. Beside it the floor: the same
// bytes written on the terminal directly and read at the far end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "KwPlatformSerial.h"
#include "KwTestPty.h"
#include "KWPTZInterface.h"

namespace {

const uint8_t kFrame[] = {0xFF, 0x01, 0x00, 0x08, 0x1F, 0x1F, 0x47};

void BM_SendFrameThroughThePortThread(benchmark::State& aState)
{
    CKwTestPty pty;
    KwPlatformSerialSetPortPath(3, pty.Path().c_str());
    IKWPTZInterface* ptz = CreateKWPTZInstance();
    ptz->Open(1, 3, nullptr);
    // The port thread purges the line when it starts: the first frame that arrives says it is running.
    while (pty.Receive(sizeof kFrame, 100).size() != sizeof kFrame) {
        ptz->PanTilt(4, 1);
    }
    for (auto _ : aState) {
        ptz->PanTilt(4, 1);
        if (pty.Receive(sizeof kFrame).size() != sizeof kFrame) {
            aState.SkipWithError("the frame did not arrive");
            break;
        }
    }
    ptz->Release();
    KwPlatformSerialSetPortPath(3, nullptr);
}
BENCHMARK(BM_SendFrameThroughThePortThread)->UseRealTime();

void BM_DirectWriteOnTheTerminal(benchmark::State& aState)
{
    CKwTestPty pty;
    int fd = open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    for (auto _ : aState) {
        if (write(fd, kFrame, sizeof kFrame) != static_cast<ssize_t>(sizeof kFrame) ||
            pty.Receive(sizeof kFrame).size() != sizeof kFrame) {
            aState.SkipWithError("the frame did not arrive");
            break;
        }
    }
    close(fd);
}
BENCHMARK(BM_DirectWriteOnTheTerminal)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
