#pragma once
// Export macro of dravort.
#define DRAVORT_EXPORT __attribute__((visibility("default")))
