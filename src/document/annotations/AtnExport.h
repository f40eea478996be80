#pragma once
// Export macro of the annotation library (kwannotations): its interface classes are exported whole.
#define KW_ATN_EXPORT __attribute__((visibility("default")))
