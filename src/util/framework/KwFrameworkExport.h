#pragma once
// Export macro of kwframework.
#define KW_FRAMEWORK_EXPORT __attribute__((visibility("default")))
