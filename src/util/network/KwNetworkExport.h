#pragma once
// Export macro of kwnetwork.
#define KW_NETWORK_EXPORT __attribute__((visibility("default")))
