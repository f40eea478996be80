#pragma once
// Export macro of kwlinkmgr.
#define KW_LINKMGR_EXPORT __attribute__((visibility("default")))
