#pragma once
// Export macro of QuenSessionCommon.
#define QSC_EXPORT __attribute__((visibility("default")))
