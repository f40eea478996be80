// The library that callers load by the name "security.dll" (or "secur32.dll") to reach the security support
// provider interface. Its functions are kwplatform's (KwPlatformSspi.h): GetProcAddress on this library finds
// them through its link to kwplatform, as the Windows library forwards to the one that implements them.
#include "KwPlatformSspi.h"

// Keeps the link to kwplatform even with --as-needed.
extern "C" {
__attribute__((visibility("default"))) const void* KwPlatformSecurityModuleEntry =
    reinterpret_cast<const void*>(&InitializeSecurityContextA);
}
