#pragma once
// The older audio engine library: the same engine, handed to a host program that binds it by file name, with a
// hidden notify window of its own (made by the first engine request on the host's thread) and a mixer chosen by
// the system version. The host calls it from one thread and pumps that thread's messages.
#include "AudioMixer.h"
#include "KwPlatformTypes.h"

class ISoundEngine;

// What the library's version block holds.
constexpr const char* kSoundEngineLibraryName = "Vantorel Sound Engine ";
constexpr const char* kSoundEngineLibraryVersion = "2.0.0.106";
constexpr const char* kSoundEngineLibraryBuildDate = "2009-01-06";
constexpr const char* kSoundEngineLibraryWindowClass = "IRDADEGNTY";

// Load: the system flags, the version text and the mixer factory. Unload: the notify window and its class.
void SoundEngineLibrary_Attach();
void SoundEngineLibrary_Detach();

// The one engine of the process, made on first use; null when the window, the engine or its mixer cannot be made.
ISoundEngine* SoundEngineLibrary_GetEngine();
// A path opens that trace file (TRUE when open); null closes it and turns tracing off (FALSE).
BOOL SoundEngineLibrary_SetTraceFileName(const char* aPath);

// The endpoint-volume mixer on Windows Vista and later, the WinMM mixer before; null without memory.
AudioMixer* SoundEngineLibrary_MakeMixer();
LRESULT CALLBACK EngineNotifyWndProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
