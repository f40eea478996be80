#pragma once
// Export macro of the screen capture library (kwMirrorDriver): its seven flat entries, and the region and tracker
// classes that its client shares with it.
#define KW_MIRROR_EXPORT __attribute__((visibility("default")))
