#pragma once
#define KW_DIAGNOSE_EXPORT __attribute__((visibility("default")))
