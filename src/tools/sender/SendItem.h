#pragma once
// One file to post: a job of the sender's queue.
#include <string>

struct SendItem
{
    unsigned long id = 0;
    std::string url;
    std::string location;
    std::string logFile;
    bool hasLogFile = false;
    bool busy = false; // an attempt runs
    unsigned attempts = 0;
};
