#pragma once
// Export macro of kwwebview.
#define KW_WEBVIEW_EXPORT __attribute__((visibility("default")))
