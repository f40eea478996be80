#pragma once
// The engine's temporary folders, all below one per-user root in the user's cache folder (mode 0700):
// kind 0 "<root>\PPTemp\", kind 1 kind 0 + the engine stamp "%x%x\", kind 2 kind 1 + the import stamp "%x\".
// Process-wide, used from the user-interface thread.
#include <cstddef>

#include "KwPlatformTypes.h"

// Copies the kind's path (at most aSize bytes, 260 for callers of the engine); false for a null buffer or an
// unknown kind.
bool QDXGetTempPath(char* aOut, int aKind, DWORD aSize = 260);
bool QDXStampSessionTemp();
bool QDXStampImportTemp();
// "<root>\" with its trailing separator: the folder under which unit-made documents are named.
bool QDXGetTempRoot(char* aOut, DWORD aSize);
bool QDXFileExists(const char* aPath);
void QDXDeleteFile(const char* aPath);
// A process-wide counter that makes temp names unique within the process.
DWORD QDXNextTempCounter();

class QDXPptZlibUtil
{
public:
    // Creates the kind's folder (and those above it) as folders only this user may use; true when it exists.
    static bool CreateQDXTempPath(int aKind);
    // Deletes the kind's folder with everything in it; links are removed, never followed.
    static bool RemoveQDXTempPath(int aKind);
};
// printf into a fixed buffer; false (and the text cut) when it does not fit.
bool QDXFormatPath(char* aOut, size_t aSize, const char* aFormat, ...) __attribute__((format(printf, 3, 4)));
