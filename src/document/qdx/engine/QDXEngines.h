#pragma once
// The process-wide state of the engine library: live engines, the resource library, the start-up mutex and the
// current (first windowed) engine. User-interface thread only.
#include "KwPlatformTypes.h"

class CQDXApp;

namespace QDXEngines {
CQDXApp* CurrentEngine();
void SetCurrentEngine(CQDXApp* aEngine);
int Count();
HMODULE ResourceModule();
} // namespace QDXEngines
