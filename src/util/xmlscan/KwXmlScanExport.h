#pragma once
// Export macro of kwxmlscan.
#define KW_XMLSCAN_EXPORT __attribute__((visibility("default")))
