#pragma once
// Export macro of kwmeetcore.
#define KW_MEETCORE_EXPORT __attribute__((visibility("default")))
