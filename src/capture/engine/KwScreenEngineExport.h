#pragma once
// Export macro of the screen sharing engine (kwscreenengine): the two engine factories and the codec its tests,
// fuzz target and bench drive.
#define KW_SCREEN_EXPORT __attribute__((visibility("default")))
