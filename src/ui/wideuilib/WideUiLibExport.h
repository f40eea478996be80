#pragma once
// Export macro of the Unicode UI control library (wideuilib): its classes are exported whole.
#define KW_WIDEUILIB_EXPORT __attribute__((visibility("default")))
