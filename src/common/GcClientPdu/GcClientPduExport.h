#pragma once
// Export macro of the global controller's units; they are built into kwconfsess, which exports them.
#define KW_GCPDU_EXPORT __attribute__((visibility("default")))
