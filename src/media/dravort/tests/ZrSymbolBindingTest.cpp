#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <string>

#include "KwPlatformDebug.h"
#include "ZrLog.h"
#include "ZrSnprintf.h"

// The media base library exports the formatter under the same names with another contract. This program defines
// them too, ahead of every library in the global scope: a call that the runtime made through the global scope
// would land here. The definitions count and forward to the runtime's own, so the formatter tests still see it.
namespace {

std::atomic<int> g_interposedCalls{0};

typedef int (*ZrVsnprintfA)(char*, int, const char*, va_list);

ZrVsnprintfA RuntimeFormatter()
{
    static ZrVsnprintfA formatter = reinterpret_cast<ZrVsnprintfA>(dlsym(RTLD_NEXT, "ZR_VSNPRINTF_A"));
    return formatter;
}

} // namespace

extern "C" int ZR_VSNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, va_list aArgs)
{
    ++g_interposedCalls;
    return RuntimeFormatter()(aBuffer, aSize, aFormat, aArgs);
}

extern "C" int ZR_SNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, ...)
{
    ++g_interposedCalls;
    va_list args;
    va_start(args, aFormat);
    int result = RuntimeFormatter()(aBuffer, aSize, aFormat, args);
    va_end(args);
    return result;
}

namespace {

TEST(ZrSymbolBindingTest, TheLogUsesTheRuntimesOwnFormatter)
{
    ASSERT_NE(RuntimeFormatter(), nullptr);
    if (dlsym(RTLD_DEFAULT, "ZR_VSNPRINTF_A") != reinterpret_cast<void*>(&ZR_VSNPRINTF_A))
        GTEST_SKIP() << "this program's definitions are not in the global scope";
    char out[16];
    g_interposedCalls = 0;
    ZR_SNPRINTF_A(out, sizeof(out), "%d", 5);
    EXPECT_EQ(g_interposedCalls.load(), 1) << "the program's own calls reach its definition";

    KwPlatformDebugCaptureStart();
    g_interposedCalls = 0;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "bound %d", 1);
    ZR_LOG_WRITE_B(ZrLogLevelInfo, out, 2);
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("a.cpp", 1, "x", 5);
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(g_interposedCalls.load(), 0) << "the runtime bound a formatter call through the global scope";
    EXPECT_NE(KwPlatformDebugCaptureTake().find("Info: bound 1\r\n"), std::string::npos);
}

} // namespace
