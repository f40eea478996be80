// The library that callers load by the name "RICHED20.DLL" (or "RICHED32.DLL") before they make rich edit windows.
// The classes are kwcontrols' (KwControlsRichEdit.h), registered when it loads; loading this library loads it.
#include "KwControls.h"

// Keeps the link to kwcontrols even with --as-needed.
extern "C" {
__attribute__((visibility("default"))) const void* KwControlsRichEditModuleEntry =
    reinterpret_cast<const void*>(&InitCommonControls);
}
