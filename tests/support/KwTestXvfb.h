#pragma once
// An X server for a test: Xvfb on a display number it picks itself (-displayfd), 24 bits deep, no TCP, stopped
// when the object goes. DISPLAY is the test process's to set (Use); screenshots of a window by ImageMagick's import.
// One thread uses an object.
#include <string>

#include "KwTestChild.h"

class CKwTestXvfb
{
public:
    CKwTestXvfb() = default;
    CKwTestXvfb(const CKwTestXvfb&) = delete;
    CKwTestXvfb& operator=(const CKwTestXvfb&) = delete;
    ~CKwTestXvfb() { Stop(); }

    // Starts it with a screen of aWidth x aHeight x aDepth and aExtra arguments: false when Xvfb is missing or
    // gave no display number in time.
    bool Start(int aWidth = 1280, int aHeight = 1024, int aDepth = 24, const std::vector<std::string>& aExtra = {});
    // ":N", empty before Start.
    const std::string& Display() const { return m_Display; }
    // DISPLAY of this process names it; with aPresenter, KW_DISPLAY=x11 asks the window layer to show its windows
    // there.
    void Use(bool aPresenter);
    // import of one X window (by id) as a PNG file: false when import failed.
    bool Screenshot(unsigned aWindow, const std::string& aPath);
    // Runs a program of the X tools against this display (DISPLAY set for it): its exit status and output.
    KwTestCommandResult Run(std::vector<std::string> aArgv, int aTimeoutMs = 30000);
    void Stop();
    // Ends the server at once, as a crash would.
    void Kill() { m_Server.Kill(); }

private:
    CKwTestProcess m_Server;
    std::string m_Display;
};
