#pragma once
// Export macro of zrbase.
#define ZRBASE_EXPORT __attribute__((visibility("default")))
