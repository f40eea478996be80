#pragma once
// Export macro of kwconfsess.
#define KW_CONFSESS_EXPORT __attribute__((visibility("default")))
