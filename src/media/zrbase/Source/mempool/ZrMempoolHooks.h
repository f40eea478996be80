#pragma once
// What the two builds of the pools do differently; each library defines these in its own hooks source.
#include <cstdarg>

struct ZrMempool;

// A line at a level of the media log (0 FatalError ... 4 Info).
void ZrMempoolLog(int aLevel, const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
// A block freed twice (or a block that is not in use): reported, and the free does nothing more.
void ZrMempoolReportDoubleFree(const void* aBlock);
// True when a first heap with a foreign magic, found while a thread cache is made, raises the no-memory exception
// instead of leaving the thread without a cache.
bool ZrMempoolForeignFirstHeapRaises();

// The no-memory exception, raised where the heaps cannot go on (STATUS_NO_MEMORY). Every export of the pools
// catches it and fails: no block, or nothing.
struct ZrMempoolNoMemory
{};
[[noreturn]] void ZrMempoolRaiseNoMemory();
