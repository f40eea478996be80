#pragma once
// Export macro of webcli.
#define WEBCLI_EXPORT __attribute__((visibility("default")))
