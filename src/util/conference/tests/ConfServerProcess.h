#pragma once
// The conference server in a process of its own, for the tests whose clients are processes too: it takes a free
// port itself and says which on its output.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "KwTestChild.h"
#include "KwTestTempDir.h"

// Starts aBin/kwconfserver with its output in aDir/server.out; the port it listens on, or 0 (aOut holds the output).
inline int ConfStartServerProcess(CKwTestProcess& aServer, const std::string& aBin, const std::string& aDir,
                                  std::string& aOut)
{
    aOut.clear();
    if (!aServer.Start({aBin + "/kwconfserver", "--port", "0", "--ignore-stdin"}, 0, aDir + "/server.out"))
        return 0;
    for (int i = 0; i < 100 && KwTestReadFile(aDir + "/server.out").find("PORT ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    aOut = KwTestReadFile(aDir + "/server.out");
    const size_t at = aOut.find("PORT ");
    return at == std::string::npos ? 0 : std::atoi(aOut.c_str() + at + 5);
}
