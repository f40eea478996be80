#pragma once
// What the doubles of one test did, in order, as text entries; any thread may add.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class ZrTestJournal
{
public:
    void Add(const std::string& aEntry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(aEntry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    size_t Count(const std::string& aEntry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count(m_entries.begin(), m_entries.end(), aEntry));
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};
