#pragma once
// A window class for tests whose procedure logs every message it gets (window, number, parameters) before an
// optional reaction and DefWindowProcA, so that a test compares message sequences as tables. One log per process
// (every test runs in its own process); windows of any thread log into it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformMsgQueue.h"

struct CKwLogged
{
    HWND m_Window;
    UINT m_Message;
    WPARAM m_WParam;
    LPARAM m_LParam;
};

class CKwTestWindowLog
{
public:
    static CKwTestWindowLog& Instance()
    {
        static CKwTestWindowLog* log = new CKwTestWindowLog;
        return *log;
    }

    // The reaction runs after logging; returning true answers the message with *aResult instead of DefWindowProcA.
    using CKwReact = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
    void SetReact(CKwReact aReact)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_React = std::move(aReact);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Log.clear();
    }
    std::vector<CKwLogged> All()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Log;
    }
    // The message numbers, of one window (NULL: all) and only those in aOnly (empty: all).
    std::vector<UINT> Messages(HWND aWindow = nullptr, const std::vector<UINT>& aOnly = {})
    {
        std::vector<UINT> out;
        for (const CKwLogged& entry : All()) {
            if ((aWindow == nullptr || entry.m_Window == aWindow) && Wanted(entry.m_Message, aOnly)) {
                out.push_back(entry.m_Message);
            }
        }
        return out;
    }
    // (window, message) pairs of the messages in aOnly, for sequences that cross windows.
    std::vector<std::pair<HWND, UINT>> Pairs(const std::vector<UINT>& aOnly)
    {
        std::vector<std::pair<HWND, UINT>> out;
        for (const CKwLogged& entry : All()) {
            if (Wanted(entry.m_Message, aOnly)) {
                out.emplace_back(entry.m_Window, entry.m_Message);
            }
        }
        return out;
    }

    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        CKwTestWindowLog& log = Instance();
        CKwReact react;
        {
            std::lock_guard<std::mutex> lock(log.m_Mutex);
            log.m_Log.push_back(CKwLogged{aWindow, aMessage, aWParam, aLParam});
            react = log.m_React;
        }
        LRESULT result = 0;
        if (react && react(aWindow, aMessage, aWParam, aLParam, &result)) {
            return result;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }

    // Registers a class of this procedure (once per name); gives its name.
    static const char* RegisterClass(const char* aName = "KwTestLogged", UINT aStyle = 0)
    {
        WNDCLASSA cls{};
        cls.style = aStyle;
        cls.lpfnWndProc = &Proc;
        cls.lpszClassName = aName;
        RegisterClassA(&cls);
        return aName;
    }

private:
    static bool Wanted(UINT aMessage, const std::vector<UINT>& aOnly)
    {
        if (aOnly.empty()) {
            return true;
        }
        for (UINT m : aOnly) {
            if (m == aMessage) {
                return true;
            }
        }
        return false;
    }

    std::mutex m_Mutex;
    std::vector<CKwLogged> m_Log;
    CKwReact m_React;
};
