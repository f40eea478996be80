#pragma once
// A camera at the far end of a pseudo-terminal (KwTestPty.h), for tests of the camera protocols. It reads every byte
// the code under test writes, at once (a port that purges before each write would otherwise drop what the camera had
// not read yet), keeps them, and answers VISCA packets (bytes up to 0xFF) as the test scripts it:
//   - a scripted reply (raw bytes, possibly none = silence) for each packet, first in first out;
//   - with no script left, the default: silence, or VISCA's answer (address set 88 30 01 FF -> 88 30 02 FF; a
//     command to camera n -> acknowledge (8+n)0 41 FF and completion (8+n)0 51 FF).
// Frame protocols get no answer in either mode unless scripted. All calls may come from any thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "KwTestPty.h"

class CKwTestFakeCamera
{
public:
    using CKwBytes = std::vector<uint8_t>;

    // aVisca: answer VISCA packets by default; false: stay silent unless scripted.
    explicit CKwTestFakeCamera(bool aVisca = true) : m_Visca(aVisca)
    {
        m_Stop = eventfd(0, EFD_CLOEXEC);
        m_Thread = std::thread([this] { Run(); });
    }
    ~CKwTestFakeCamera()
    {
        uint64_t one = 1;
        ssize_t n = write(m_Stop, &one, sizeof one);
        (void)n;
        m_Thread.join();
        close(m_Stop);
    }
    CKwTestFakeCamera(const CKwTestFakeCamera&) = delete;
    CKwTestFakeCamera& operator=(const CKwTestFakeCamera&) = delete;

    bool Ok() const { return m_Pty.Ok() && m_Stop >= 0; }
    // The terminal the code under test opens (map a COM port to it).
    const std::string& Path() const { return m_Pty.Path(); }

    void SetVisca(bool aVisca)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Visca = aVisca;
    }
    // The answer to the next packet without a reply yet (raw bytes; empty: say nothing).
    void Script(CKwBytes aReply)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Script.push_back(std::move(aReply));
    }

    // Every byte received so far, and the VISCA packets among them (each with its 0xFF).
    CKwBytes Bytes()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Bytes;
    }
    std::vector<CKwBytes> Packets()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Packets;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Bytes.clear();
        m_Packets.clear();
        m_Partial.clear();
    }
    // Waits (bounded in real time, only to catch a hang) until at least aCount bytes came; gives them.
    CKwBytes WaitBytes(size_t aCount, int aRealMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::milliseconds(aRealMs), [&] { return m_Bytes.size() >= aCount; });
        return m_Bytes;
    }
    // Bytes of replies written to the line so far.
    size_t SentBytes() const { return m_Sent.load(); }
    // Sends bytes to the code under test unasked.
    bool Send(const CKwBytes& aBytes) { return m_Pty.Send(aBytes); }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_Pty.Master(), POLLIN, 0}, {m_Stop, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if ((fds[1].revents & POLLIN) != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            uint8_t buffer[256];
            ssize_t n = read(m_Pty.Master(), buffer, sizeof buffer);
            if (n <= 0)
                continue;
            std::vector<CKwBytes> replies;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                for (ssize_t i = 0; i < n; ++i) {
                    m_Bytes.push_back(buffer[i]);
                    m_Partial.push_back(buffer[i]);
                    if (buffer[i] == 0xFF) {
                        m_Packets.push_back(m_Partial);
                        replies.push_back(ReplyTo(m_Partial));
                        m_Partial.clear();
                    }
                }
            }
            m_Changed.notify_all();
            for (const CKwBytes& r : replies) {
                if (!r.empty() && m_Pty.Send(r))
                    m_Sent += r.size();
            }
        }
    }

    // Under m_Mutex.
    CKwBytes ReplyTo(const CKwBytes& aPacket)
    {
        if (!m_Script.empty()) {
            CKwBytes reply = std::move(m_Script.front());
            m_Script.pop_front();
            return reply;
        }
        if (!m_Visca || aPacket.size() < 2 || (aPacket[0] & 0x80) == 0)
            return {};
        if (aPacket[0] == 0x88 && aPacket[1] == 0x30 && aPacket.size() >= 4)
            return {0x88, 0x30, static_cast<uint8_t>(aPacket[2] + 1), 0xFF};
        const uint8_t from = static_cast<uint8_t>(0x80 | (((aPacket[0] & 0x07) + 8) << 4));
        return {from, 0x41, 0xFF, from, 0x51, 0xFF};
    }

    CKwTestPty m_Pty;
    int m_Stop = -1;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Visca;
    std::deque<CKwBytes> m_Script;
    CKwBytes m_Bytes;
    CKwBytes m_Partial;
    std::vector<CKwBytes> m_Packets;
    std::atomic<size_t> m_Sent{0};
    std::thread m_Thread;
};
