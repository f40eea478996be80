#pragma once
// Command lines on standard input for the test programs of shared data: a reader thread collects them, and the
// program's own (framework) thread takes them between pumps, so the reactor never blocks on a read.
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

class CSDLineInput
{
public:
    CSDLineInput()
        : m_reader([this] {
              for (std::string line; std::getline(std::cin, line);) {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_lines.push_back(line);
              }
              std::lock_guard<std::mutex> lock(m_mutex);
              m_bEnded = true;
          })
    {
        m_reader.detach(); // a read cannot be interrupted; the process ends it
    }

    // The next line, if one came; aEnded tells that the input ended and nothing is left.
    bool Next(std::string& aLine, bool& aEnded)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        aEnded = m_bEnded && m_lines.empty();
        if (m_lines.empty())
            return false;
        aLine = m_lines.front();
        m_lines.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::deque<std::string> m_lines;
    bool m_bEnded = false;
    std::thread m_reader;
};
