#pragma once
// What libQDX.so shows other modules: its two entry points (the rest stays inside).
#define QDX_EXPORT __attribute__((visibility("default")))
