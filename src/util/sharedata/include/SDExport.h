#pragma once
// Export macro of the shared-data libraries (the protocol units and the client) and of their interfaces.
#define SD_EXPORT __attribute__((visibility("default")))
