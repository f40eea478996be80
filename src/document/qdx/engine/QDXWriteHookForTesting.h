#pragma once
// Test seam: a function that runs after every write of a file archive (a test ends its child process there to
// cut a save short). Null by default.
typedef void (*QDXWriteHookFn)();
void QDXSetWriteHookForTesting(QDXWriteHookFn aHook);
void QDXRunWriteHookForTesting();
