#pragma once
// The clipboard watcher of remote control: a hidden window in the clipboard viewer chain that sends each change of
// the local text to the partner as unit 105, and writes the partner's text into the local clipboard without
// sending it back. It exists exactly while control is active; text copied before it came is not sent.
// Threads: the user-interface thread.
#include <string>

#include "KwUserTypes.h"

class CAsMgrBase;

class CAsClipboardWatcher
{
public:
    explicit CAsClipboardWatcher(CAsMgrBase& aMgr);
    ~CAsClipboardWatcher();
    CAsClipboardWatcher(const CAsClipboardWatcher&) = delete;
    CAsClipboardWatcher& operator=(const CAsClipboardWatcher&) = delete;

    HWND GetWindow() const { return m_hWnd; }
    // A received text, in the unit's format.
    void Write(BYTE aFormat, const std::string& aText);

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void SendLocalText();

    CAsMgrBase& m_Mgr;
    HWND m_hWnd = nullptr;
    HWND m_hNext = nullptr;
    bool m_bOwnChange = false;
};
