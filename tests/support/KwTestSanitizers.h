#pragma once
// Whether this program runs under a sanitizer: g++ says so by macros, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KW_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KW_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KW_TEST_TSAN 1
#endif
#endif
