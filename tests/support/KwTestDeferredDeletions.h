#pragma once
// The leak-check teardown of tests on the framework's threads. What a test released is deleted at the next timer
// check of its thread's reactor (a deferred deletion), and the leak check at process exit counts whatever still
// waits for one. Moves the clock two reactor ticks, settling the test and network threads after each, so those
// deletions have run when it returns, whether the clock is held or running.
#include "KwTestSettle.h"

inline void KwTestRunDeferredDeletions()
{
    KwTestAdvance(2 * kKwTestTickMs);
}
