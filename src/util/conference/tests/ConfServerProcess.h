#pragma once
// The conference server in a process of its own, for the tests whose clients are processes too: it takes a free
// port itself and says which on its output.
#include <cstdlib>
#include <string>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

// Starts aBin/kwconfserver with its block store and its log output in aDir; the port it listens on, or 0 (aOut holds
// what it said).
inline int ConfStartServerProcess(CKwTestProcess& aServer, const std::string& aBin, const std::string& aDir,
                                  std::string& aOut)
{
    aOut.clear();
    aServer.SetEnv("KW_CACHE_DRIVES", aDir);
    if (!aServer.Start({aBin + "/kwconfserver", "--port", "0", "--ignore-stdin"}, CKwTestProcess::PIPE_OUTPUT,
                       aDir + "/server.out"))
        return 0;
    std::string line;
    while (aServer.ReadLine(line, 20000)) {
        aOut += line + "\n";
        if (line.rfind("PORT ", 0) == 0)
            return std::atoi(line.c_str() + 5);
    }
    return 0;
}
