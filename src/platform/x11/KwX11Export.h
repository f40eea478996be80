#pragma once
// Export macro of the X11 presenter (kwx11): what its tests and fuzz target reach.
#define KW_X11_EXPORT __attribute__((visibility("default")))
