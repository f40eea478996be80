#pragma once
// The audio engine library's module-wide state and its callbacks for the media runtime: the engine and device
// singletons, the notify window, the system flags, the description text, the guard around every call into code
// the engine does not own, and the routing of the notify window's messages.
//
// Threads: the attach and detach run under the loader; SoundEngine_NotifyProc runs on the notify window's thread;
// the singletons are replaced by atomic exchanges.
#include <cstdint>

#include "DravoToolkit.h"
#include "KwPlatformTypes.h"

class SoundEngine;
class AudioDev;

// The record the engine posts with SE_WM_SYS_MUTE (wParam); the poster keeps it alive until handled.
struct SoundEngineMuteRecord
{
    const char* lineName;
    int lineType;
    int mute;
};

// A hardware fault as the guard reports it; the only kind of exception with a code and addresses of its own.
struct SoundEngineFault
{
    static constexpr int32_t kAccessViolation = static_cast<int32_t>(0xC0000005u);
    int32_t code;
    uintptr_t address;
    int isWrite; // for an access violation: written (1) or read (0)
    uintptr_t dataAddress;
};

// The version record the library carries (null fields: missing values).
struct SoundEngineVersionRecord
{
    const char* productName;
    const char* fileVersion;
    const char* buildDate;
};

constexpr const char* kSoundEngineVersion = "3.2.0.422";
constexpr const char* kSoundEngineBuildDate = "2010-04-22";
constexpr const char* kSoundEngineName = "Vantorel Audio Engine ";

// Registration with the runtime: false when the system version cannot be read or no notify window came back.
bool SoundEngine_Attach(HMODULE aModule);
void SoundEngine_Detach();

void* GetISoundEngine();
void* CreateAudioDevManager(uint32_t aToolId);
LRESULT SoundEngine_NotifyProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
bool SoundEngine_CreateInternalDevMgr();
bool SoundEngine_BuildDescription(HMODULE aModule);
constexpr SoundEngineVersionRecord kSoundEngineVersionDefaults = {kSoundEngineName, kSoundEngineVersion,
                                                                  kSoundEngineBuildDate};
// The description from a version record, aDefaults standing in for its missing values; null as a library without
// a version resource.
void SoundEngine_BuildDescriptionFrom(const SoundEngineVersionRecord* aRecord,
                                      const SoundEngineVersionRecord& aDefaults = kSoundEngineVersionDefaults);
// The NT and Vista flags from the system version (the extended record, else the plain one); false when neither
// could be read, the flags unchanged.
bool SoundEngine_ReadSystemVersion();
// For a library that makes its notify window itself.
void SoundEngine_SetNotifyWindow(HWND aWindow);
// Logs a failed system call with the calling thread's last error.
void SoundEngine_ReportApiError(const char* aFile, int aLine, const char* aExpression);

HWND SoundEngine_GetNotifyWindow();
int SoundEngine_IsVistaOrLater();
int SoundEngine_IsNT();
const char* SoundEngine_GetDescription();

SoundEngine* SoundEngine_GetInstance();
void SoundEngine_SetInstance(SoundEngine* aEngine);
AudioDev* SoundEngine_GetDevice();
// Takes the device singleton out; the caller closes and deletes it.
AudioDev* SoundEngine_TakeDevice();

// Logs one swallowed exception as the guard reports it.
void SoundEngine_ReportException(const char* aName, const SoundEngineFault& aFault);
// The same while the decremented budget is at least 1; later exceptions are swallowed without a line.
void SoundEngine_ReportExceptionLimited(const char* aName, const SoundEngineFault& aFault, int* aBudget);

// Any C++ exception that is not a fault is reported with the code the system gives C++ exceptions.
constexpr int32_t kSoundEngineCppExceptionCode = static_cast<int32_t>(0xE06D7363u);

// Runs aCall and swallows what escapes it, reported under aName (limited by aBudget when given). True when the
// call returned normally.
template <class F>
bool SoundEngine_Guard(const char* aName, F&& aCall, int* aBudget = nullptr)
{
    SoundEngineFault fault{};
    try {
        aCall();
        return true;
    } catch (const SoundEngineFault& caught) {
        fault = caught;
    } catch (...) {
        fault = {kSoundEngineCppExceptionCode, 0, 0, 0};
    }
    if (aBudget)
        SoundEngine_ReportExceptionLimited(aName, fault, aBudget);
    else
        SoundEngine_ReportException(aName, fault);
    return false;
}
