#pragma once
// Export macro of the drawing layer of the platform stand-in (kwgdi).
#define KW_GDI_EXPORT __attribute__((visibility("default")))
