#pragma once
// Export macro of the platform stand-in library (kwplatform).
#define KW_PLATFORM_EXPORT __attribute__((visibility("default")))
