#pragma once
// Export macro of kwsecurity.
#define KW_SECURITY_EXPORT __attribute__((visibility("default")))
