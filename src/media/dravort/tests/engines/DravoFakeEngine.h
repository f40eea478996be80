#pragma once
// What the registry tests read from the fake engines (DravoFakeEngine.cpp), through GetProcAddress on the loaded
// library: the messages their pfnNotify got, the tool ids their pfnCreateSubTool got, and a release for the
// objects they handed out.
#include <cstdint>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

struct DravoFakeNotice
{
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    DWORD m_thread; // the thread pfnNotify ran on
};

// Names of the exports, and the environment variable that keeps an engine from registering ("DravoAudio",
// "DravoVideo"), read by the library's constructor.
#define DRAVO_FAKE_NOTICES "DravoFake_Notices"
#define DRAVO_FAKE_RELEASE "DravoFake_Release"
#define DRAVO_FAKE_WINDOW "DravoFake_Window"
#define DRAVO_FAKE_POST "DravoFake_Post"
#define DRAVO_FAKE_SET_THROWS "DravoFake_SetThrows"
#define DRAVO_FAKE_LAST_TOOL "DravoFake_LastToolId"
#define DRAVO_FAKE_REFUSED "DravoFake_Refused"
#define DRAVO_FAKE_NO_REGISTER_ENV "KW_TEST_DRAVO_NO_REGISTER"

// Copies up to aRoom notices, oldest first; gives how many there are.
typedef int (*DravoFakeNoticesFunc)(DravoFakeNotice* aOut, int aRoom);
// Drops one reference of an object of the engine; the last one destroys it (EngineAddRef(-1, type)).
typedef void (*DravoFakeReleaseFunc)(void* aObject);
// The notify window the runtime handed back at registration.
typedef HWND (*DravoFakeWindowFunc)();
// Posts aMessage to that window, as the engines post their own work.
typedef BOOL (*DravoFakePostFunc)(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Non-zero: pfnGetEngine and pfnCreateSubTool throw.
typedef void (*DravoFakeSetThrowsFunc)(int aThrows);
typedef uint32_t (*DravoFakeLastToolFunc)();
// The audio engine's attach found no notify window, unregistered and refuses to work.
typedef int (*DravoFakeRefusedFunc)();
