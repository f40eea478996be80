/*
 * Runs Xvfb as a child process, learns its display number from its output and points this process
 * and its tools at it. Start must succeed before Use, Run or Screenshot, which rely on the stored
 * display name.
 */
#include "KwTestXvfb.h"

#include <cstdlib>

bool CKwTestXvfb::Start(int aWidth, int aHeight, int aDepth, const std::vector<std::string>& aExtra)
{
    std::string xvfb = KwTestFindProgram("Xvfb");
    if (xvfb.empty())
        return false;
    // -displayfd 1: it takes the first free display and writes its number on standard output once it listens.
    std::string screen = std::to_string(aWidth) + "x" + std::to_string(aHeight) + "x" + std::to_string(aDepth);
    // With -noreset the server keeps its state when the last client disconnects.
    std::vector<std::string> argv{xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), aExtra.begin(), aExtra.end());
    if (!m_Server.Start(argv, CKwTestProcess::PIPE_OUTPUT))
        return false;
    std::string number = m_Server.ReadLine(60000);
    // Anything but digits counts as a failed start, and the child is stopped.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        m_Server.Stop();
        return false;
    }
    m_Display = ":" + number;
    return true;
}

void CKwTestXvfb::Use(bool aPresenter)
{
    setenv("DISPLAY", m_Display.c_str(), 1);
    // Unsetting drops a value left by an earlier Use.
    if (aPresenter)
        setenv("KW_DISPLAY", "x11", 1);
    else
        unsetenv("KW_DISPLAY");
}

// aArgv must not be empty, as at(0) would throw. DISPLAY stays changed afterwards.
KwTestCommandResult CKwTestXvfb::Run(std::vector<std::string> aArgv, int aTimeoutMs)
{
    std::string path = KwTestFindProgram(aArgv.at(0));
    if (path.empty())
        return KwTestCommandResult{};
    aArgv[0] = path;
    // The tools take the display from their environment, which is ours.
    setenv("DISPLAY", m_Display.c_str(), 1);
    return KwTestRunCommand(aArgv, aTimeoutMs);
}

bool CKwTestXvfb::Screenshot(unsigned aWindow, const std::string& aPath)
{
    KwTestCommandResult r = Run({"import", "-window", std::to_string(aWindow), aPath});
    return r.status == 0;
}

void CKwTestXvfb::Stop()
{
    // Makes Stop harmless without a running child, as when the destructor follows an explicit
    // Stop.
    if (m_Server.Pid() > 0)
        m_Server.Stop(2000);
    m_Display.clear();
}
