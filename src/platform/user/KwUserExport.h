#pragma once
// Export macro of the window layer of the platform stand-in (kwuser).
#define KW_USER_EXPORT __attribute__((visibility("default")))
