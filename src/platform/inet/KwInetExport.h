#pragma once
// Export macro of kwinet.
#define KW_INET_EXPORT __attribute__((visibility("default")))
