#pragma once
// The engine's one log: every line starts "QDX " and goes to the framework log at level 2. Any thread.

// A message longer than the buffer is cut, never overrun.
void QDXTrace(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
void QDXTrace2(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
