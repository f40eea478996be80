#pragma once
// Export macro of the XML document object library (kwmsxml).
#define KW_MSXML_EXPORT __attribute__((visibility("default")))
