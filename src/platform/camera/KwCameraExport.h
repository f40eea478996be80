#pragma once
// Export macro of the camera layer (kwcamera).
#define KW_CAMERA_EXPORT __attribute__((visibility("default")))
