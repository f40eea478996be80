#pragma once
// Export macro of the media objects library (kwdshow).
#define KW_DSHOW_EXPORT __attribute__((visibility("default")))
