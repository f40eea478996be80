#pragma once
// The base log's lines written while a capture lives (the log writes to the debugger output when no file is open),
// each as "<Level>: <message>" without the time and thread prefix.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"

class ZrTestLogCapture
{
public:
    ZrTestLogCapture() { KwPlatformDebugCaptureStart(); }
    ~ZrTestLogCapture() { KwPlatformDebugCaptureStop(); }
    ZrTestLogCapture(const ZrTestLogCapture&) = delete;
    ZrTestLogCapture& operator=(const ZrTestLogCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(KwPlatformDebugCaptured());
        std::string line;
        while (std::getline(text, line)) {
            size_t end = line.find("] ");
            lines.push_back(line[0] == '[' && end != std::string::npos ? line.substr(end + 2) : line);
        }
        return lines;
    }

    // Lines that contain the text.
    size_t Count(const std::string& aText) const
    {
        std::vector<std::string> lines = Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& aLine) {
            return aLine.find(aText) != std::string::npos;
        }));
    }

    void Clear() { KwPlatformDebugCaptureTake(); }
};
