/*
 * Holds one process-wide callback; setting null turns it off, and running then does nothing.
 */
#include "engine/QDXWriteHookForTesting.h"

namespace {
QDXWriteHookFn g_writeHook = nullptr;
} // namespace

void QDXSetWriteHookForTesting(QDXWriteHookFn aHook)
{
    g_writeHook = aHook;
}

void QDXRunWriteHookForTesting()
{
    if (g_writeHook != nullptr)
        g_writeHook();
}
