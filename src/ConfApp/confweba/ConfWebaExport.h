#pragma once
// Export macro of kwconfweba.
#define KW_CONFWEBA_EXPORT __attribute__((visibility("default")))
