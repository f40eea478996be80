#pragma once
// A pseudo-terminal for tests of serial ports: the code under test opens the terminal (Path(), the "slave"), the test
// stands at the other end of the line (the master). The fixture keeps a descriptor of the terminal open itself, so
// the line does not hang up while the port under test is closed and opened again. Waits for bytes are bounded in
// real time only to catch a hang; no result depends on how long they take.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CKwTestPty
{
public:
    CKwTestPty()
    {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_Master >= 0 && grantpt(m_Master) == 0 && unlockpt(m_Master) == 0) {
            char name[128] = {};
            if (ptsname_r(m_Master, name, sizeof name) == 0) {
                m_Path = name;
                m_Slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            }
        }
    }
    ~CKwTestPty()
    {
        if (m_Slave >= 0)
            close(m_Slave);
        if (m_Master >= 0)
            close(m_Master);
    }
    CKwTestPty(const CKwTestPty&) = delete;
    CKwTestPty& operator=(const CKwTestPty&) = delete;

    bool Ok() const { return m_Master >= 0 && m_Slave >= 0; }
    const std::string& Path() const { return m_Path; }
    int Master() const { return m_Master; }

    // Writes the bytes at the line's far end (towards the code under test).
    bool Send(const std::vector<uint8_t>& aBytes)
    {
        size_t done = 0;
        while (done < aBytes.size()) {
            ssize_t n = write(m_Master, aBytes.data() + done, aBytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until aCount bytes came or aRealMs passed; gives what came.
    std::vector<uint8_t> Receive(size_t aCount, int aRealMs = 5000)
    {
        std::vector<uint8_t> out;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aRealMs);
        while (out.size() < aCount) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0 || !Readable(left))
                break;
            uint8_t buffer[256];
            size_t want = std::min(sizeof buffer, aCount - out.size());
            ssize_t n = read(m_Master, buffer, want);
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }

    // True when a byte is waiting at the far end within aRealMs.
    bool Readable(int aRealMs)
    {
        pollfd p{m_Master, POLLIN, 0};
        return poll(&p, 1, aRealMs) > 0 && (p.revents & POLLIN) != 0;
    }

private:
    int m_Master = -1;
    int m_Slave = -1;
    std::string m_Path;
};
