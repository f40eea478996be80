#pragma once
// Export macro of the control library of the platform stand-in (kwcontrols).
#define KW_CONTROLS_EXPORT __attribute__((visibility("default")))
