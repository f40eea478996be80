#pragma once
// What the fake component and recorder libraries wrote to their log since the last look, one line a call; the log
// is emptied.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> TakeFakeComponentCalls(const std::string& aLog)
{
    std::vector<std::string> lines;
    {
        std::ifstream in(aLog);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    unlink(aLog.c_str());
    return lines;
}
