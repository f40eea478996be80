#pragma once
// Export macro of the voice kit (kwvoicekit).
#define KW_VOICEKIT_EXPORT __attribute__((visibility("default")))
