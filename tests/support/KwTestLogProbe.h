#pragma once
// The framework log's lines as they are written, from the moment a probe is made: each line is kept whole and as
// "<LEVEL>: <text>" (date and time dropped) with the id of the thread that wrote it. Probes may live on any thread
// and several at once; lines from every thread reach all of them in the order the log wrote them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "KwLog.h"
#include "KwLogForTesting.h"

class CKwTestLogProbe
{
public:
    struct Entry
    {
        unsigned long m_tid;
        std::string m_line; // "<LEVEL>: <text>"
        std::string m_raw; // the line as written to the file
    };

    CKwTestLogProbe()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Probes().push_back(this);
        KwLogSetLineSinkForTest(&CKwTestLogProbe::OnLine);
    }
    ~CKwTestLogProbe()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<CKwTestLogProbe*>& probes = Probes();
        probes.erase(std::remove(probes.begin(), probes.end(), this), probes.end());
        if (probes.empty())
            KwLogSetLineSinkForTest(nullptr);
    }
    CKwTestLogProbe(const CKwTestLogProbe&) = delete;
    CKwTestLogProbe& operator=(const CKwTestLogProbe&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_Entries;
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Entry& entry : Entries())
            lines.push_back(entry.m_line);
        return lines;
    }

    // The lines as the file holds them (each ended by CR LF).
    std::string Text() const
    {
        std::string text;
        for (const Entry& entry : Entries())
            text += entry.m_raw + "\r\n";
        return text;
    }

    // Lines equal to "<LEVEL>: <text>".
    size_t Count(const std::string& aLevelAndText) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += (line == aLevelAndText) ? 1 : 0;
        return n;
    }

    // Lines that contain the text.
    size_t CountContaining(const std::string& aText) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += (line.find(aText) != std::string::npos) ? 1 : 0;
        return n;
    }

    static std::string This(const void* aPtr)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%p", aPtr);
        return std::string(" this=") + buf;
    }

private:
    // Kept for the whole process: the log may still write from other threads while the program ends.
    static std::mutex& Mutex()
    {
        static std::mutex* s_pMutex = new std::mutex;
        return *s_pMutex;
    }
    static std::vector<CKwTestLogProbe*>& Probes()
    {
        static std::vector<CKwTestLogProbe*>* s_pProbes = new std::vector<CKwTestLogProbe*>;
        return *s_pProbes;
    }

    // "$YYYYMMDD hh:mm:ss.mmm <tid> <LEVEL>: <text>"; called by the log, under its lock, for every line it writes.
    static void OnLine(const char* aLine, int aLength)
    {
        std::string line(aLine, (size_t)aLength);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        size_t sp3 = sp2 == std::string::npos ? sp2 : line.find(' ', sp2 + 1);
        if (line.empty() || line[0] != '$' || sp3 == std::string::npos)
            return;
        Entry entry;
        entry.m_tid = std::strtoul(line.substr(sp2 + 1, sp3 - sp2 - 1).c_str(), nullptr, 10);
        entry.m_line = line.substr(sp3 + 1);
        entry.m_raw = line;
        std::lock_guard<std::mutex> lock(Mutex());
        for (CKwTestLogProbe* probe : Probes())
            probe->m_Entries.push_back(entry);
    }

    std::vector<Entry> m_Entries;
};

// Every line since the test program started: made while the program starts, in each program that includes this.
inline CKwTestLogProbe g_KwTestProcessLog;
