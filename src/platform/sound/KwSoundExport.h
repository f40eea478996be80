#pragma once
// Export macro of the sound layer (kwsound).
#define KW_SOUND_EXPORT __attribute__((visibility("default")))
