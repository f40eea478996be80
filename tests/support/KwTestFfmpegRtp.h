#pragma once
// ffmpeg receiving RTP from a session description on a free loopback UDP port: for tests that hand an independent
// decoder the packets we send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformTestPump.h"
#include "KwTestChild.h"
#include "KwTestPorts.h"
#include "KwTestUdp.h"

class CKwTestFfmpegRtp
{
public:
    ~CKwTestFfmpegRtp()
    {
        if (m_socket >= 0)
            close(m_socket);
    }

    // Starts ffmpeg on the media line's rest aMedia (e.g. "98\na=rtpmap:98 H264/90000\n"), to stop after aFrames
    // pictures written as aOutput says (e.g. {"-f", "rawvideo", "-pix_fmt", "yuv420p", file}); its messages go to
    // aFolder/ffmpeg.log. Succeeds once it holds its port.
    ::testing::AssertionResult Start(const std::string& aFolder, const std::string& aMedia, int aFrames,
                                     const std::vector<std::string>& aOutput, DWORD aPatienceMs)
    {
        // A port free now (even, as RTP wants); ffmpeg binds it from the description.
        int probe = -1;
        unsigned short port = KwTestListenOnSomePort([&](unsigned short p) {
            probe = KwTestBindLoopbackUdp(static_cast<unsigned short>(p & 0xFFFE));
            return probe >= 0;
        });
        if (port == 0)
            return ::testing::AssertionFailure() << "no free UDP port";
        m_port = static_cast<unsigned short>(port & 0xFFFE);
        close(probe);
        const std::string sdp = aFolder + "/ffmpeg-" + std::to_string(m_port) + ".sdp";
        {
            std::ofstream file(sdp);
            file << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=ours\nc=IN IP4 127.0.0.1\nt=0 0\nm=video " << m_port
                 << " RTP/AVP " << aMedia;
        }
        // No probing of a stream the description names, and no decoder delay: a short stream comes out whole.
        std::vector<std::string> args = {"ffmpeg",
                                         "-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-protocol_whitelist",
                                         "file,udp,rtp",
                                         "-analyzeduration",
                                         "0",
                                         "-probesize",
                                         "32",
                                         "-threads",
                                         "1",
                                         "-flags",
                                         "low_delay",
                                         "-i",
                                         sdp,
                                         "-frames:v",
                                         std::to_string(aFrames),
                                         "-fps_mode",
                                         "passthrough",
                                         "-y"};
        args.insert(args.end(), aOutput.begin(), aOutput.end());
        if (!m_process.Start(args, 0, aFolder + "/ffmpeg.log"))
            return ::testing::AssertionFailure() << "ffmpeg did not start";
        const bool listening = KwPlatformPumpUntil(
            [&] {
                int fd = KwTestBindLoopbackUdp(m_port);
                if (fd >= 0)
                    close(fd);
                return fd < 0;
            },
            aPatienceMs, "ffmpeg listening");
        if (!listening)
            return ::testing::AssertionFailure() << "ffmpeg does not listen on " << m_port;
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        return m_socket >= 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no socket";
    }

    unsigned short Port() const { return m_port; }

    // One RTP packet to ffmpeg.
    void Send(const uint8_t* aData, size_t aLength) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(m_port);
        sendto(m_socket, aData, aLength, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    CKwTestProcess m_process;

private:
    unsigned short m_port = 0;
    int m_socket = -1;
};
