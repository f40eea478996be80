#pragma once
// What the sound layer's files share: the log line, injected failures and the handle ids.
#include <string>

#include "KwSoundWave.h"

// One line of the sound layer to the debugger output.
void KwSoundLog(const std::string& aText);
// The result a test injected for this call of aCall, MMSYSERR_NOERROR when none.
MMRESULT KwSoundInjected(const char* aCall);
// A fresh handle id (never a device number, never handed out again).
UINT_PTR KwSoundNextHandleId();
// A text of at most aSize - 1 characters and its zero into aOut.
void KwSoundCopyName(char* aOut, size_t aSize, const std::string& aText);

#include <memory>

class IKwSoundBackend;
// The back ends of the setting (null when ALSA cannot be used).
std::shared_ptr<IKwSoundBackend> KwSoundMakeAlsaBackend();
std::shared_ptr<IKwSoundBackend> KwSoundMakeTestBackend();
