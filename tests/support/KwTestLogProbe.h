#pragma once
// The log lines written since the probe was made, read back from the process's log file. Each line is reduced to
// "<LEVEL>: <text>" (the date and time are dropped); Entries() keeps the id of the thread that wrote it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KwLog.h"
#include "KwPlatformFiles.h"

class CKwTestLogProbe
{
public:
    struct Entry
    {
        unsigned long m_tid;
        std::string m_line; // "<LEVEL>: <text>"
    };

    CKwTestLogProbe() { m_nSkip = ReadAll().size(); }

    std::vector<Entry> Entries() const
    {
        std::vector<Entry> all = ReadAll();
        if (all.size() <= m_nSkip) {
            return {};
        }
        return std::vector<Entry>(all.begin() + m_nSkip, all.end());
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Entry& entry : Entries()) {
            lines.push_back(entry.m_line);
        }
        return lines;
    }

    // Lines equal to "<LEVEL>: <text>".
    size_t Count(const std::string& aLevelAndText) const
    {
        size_t n = 0;
        for (const std::string& line : Lines()) {
            n += (line == aLevelAndText) ? 1 : 0;
        }
        return n;
    }

    // Lines that contain the text.
    size_t CountContaining(const std::string& aText) const
    {
        size_t n = 0;
        for (const std::string& line : Lines()) {
            n += (line.find(aText) != std::string::npos) ? 1 : 0;
        }
        return n;
    }

    static std::string This(const void* aPtr)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%p", aPtr);
        return std::string(" this=") + buf;
    }

private:
    static std::vector<Entry> ReadAll()
    {
        std::vector<Entry> entries;
        CKwLog* log = CKwLog::Instance();
        FILE* f = KwPlatformFopen(log->GetFileName(), "rb");
        if (f == nullptr) {
            return entries;
        }
        std::string content;
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
            content.append(buf, n);
        }
        std::fclose(f);
        size_t pos = 0;
        while (pos < content.size()) {
            size_t end = content.find('\n', pos);
            if (end == std::string::npos) {
                end = content.size();
            }
            std::string line = content.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty() || line[0] != '$') {
                continue; // trailer, pid line, end-of-file line
            }
            // "$YYYYMMDD hh:mm:ss.mmm <tid> <LEVEL>: <text>"
            size_t sp1 = line.find(' ');
            size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
            size_t sp3 = sp2 == std::string::npos ? sp2 : line.find(' ', sp2 + 1);
            if (sp3 == std::string::npos) {
                continue;
            }
            Entry entry;
            entry.m_tid = std::strtoul(line.substr(sp2 + 1, sp3 - sp2 - 1).c_str(), nullptr, 10);
            entry.m_line = line.substr(sp3 + 1);
            entries.push_back(entry);
        }
        return entries;
    }

    size_t m_nSkip;
};
