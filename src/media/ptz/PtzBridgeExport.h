#pragma once
// Export macro of the PTZ camera adapter (ptzbridge).
#define PTZBRIDGE_EXPORT __attribute__((visibility("default")))
