// The base library's copy-on-write strings beside std::string and std::u16string (copy, one-character appends,
// formatting), and its CP936 <-> UTF-16 conversion beside iconv on the same text, in one run.
//   media_strings --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "KwPlatformCodePages.h"
#include "ZrCharset.h"
#include "ZrLibrary.h"
#include "ZrString.h"

namespace {

// Compares string copying, appending and formatting, and conversion between CP936 and UTF-16, with
// the standard library and iconv. The string cases run on a generated alphabet text in narrow and
// 16-bit characters. The conversion cases start from the same generated CP936 text, which is first
// turned into UTF-16 for the reverse direction. Inputs, output buffers and iconv descriptors are
// made outside the timed loops. The library's conversion cases must select the code page before
// they convert.
template <typename T>
std::basic_string<T> Sample(size_t aLength)
{
    std::basic_string<T> out;
    for (size_t i = 0; i < aLength; ++i)
        out.push_back(static_cast<T>('a' + i % 26));
    return out;
}

template <typename T>
void BM_ZrCopy(benchmark::State& aState)
{
    std::basic_string<T> text = Sample<T>(static_cast<size_t>(aState.range(0)));
    // Built from a zero-terminated pointer; the sample contains only letters, so no early zero
    // cuts it short.
    ZrStringT<T> source(text.c_str());
    for (auto _ : aState) {
        // Nothing writes to the copy, so the cost of separating shared text is not part of this
        // figure.
        ZrStringT<T> copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

template <typename T>
void BM_StdCopy(benchmark::State& aState)
{
    std::basic_string<T> source = Sample<T>(static_cast<size_t>(aState.range(0)));
    for (auto _ : aState) {
        std::basic_string<T> copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

// Exact-fit growth: a new block every 8 characters, so the cost grows with the square of the length.
template <typename T>
void BM_ZrAppendChar(benchmark::State& aState)
{
    const int64_t count = aState.range(0);
    for (auto _ : aState) {
        // A fresh string in every iteration makes each one pay for the whole growth from empty.
        ZrStringT<T> text;
        for (int64_t i = 0; i < count; ++i)
            text += static_cast<T>('a' + i % 26);
        benchmark::DoNotOptimize(text.c_str());
    }
    // Counted per character, so growth that costs more than linear time shows as a lower rate at
    // the longer length.
    aState.SetItemsProcessed(aState.iterations() * count);
}

template <typename T>
void BM_StdAppendChar(benchmark::State& aState)
{
    const int64_t count = aState.range(0);
    for (auto _ : aState) {
        std::basic_string<T> text;
        for (int64_t i = 0; i < count; ++i)
            text += static_cast<T>('a' + i % 26);
        benchmark::DoNotOptimize(text.data());
    }
    aState.SetItemsProcessed(aState.iterations() * count);
}

void BM_ZrFormat(benchmark::State& aState)
{
    ZrStringA text;
    for (auto _ : aState) {
        text.Format("frame %d of %u, %s at %d fps", 1234, 5678u, "camera", 30);
        benchmark::DoNotOptimize(text.c_str());
    }
}

// The same measure-then-write of a growing string, with glibc's formatter.
void BM_StdFormat(benchmark::State& aState)
{
    std::string text;
    for (auto _ : aState) {
        int need = std::snprintf(nullptr, 0, "frame %d of %u, %s at %d fps", 1234, 5678u, "camera", 30);
        // The measured length leaves out the terminator. The text here is 36 characters, so the
        // string gets size 36 and the second call is told 37, which puts its zero on the string's
        // own terminator.
        text.resize(static_cast<size_t>(need));
        std::snprintf(text.data(), text.size() + 1, "frame %d of %u, %s at %d fps", 1234, 5678u, "camera", 30);
        benchmark::DoNotOptimize(text.data());
    }
}

// CP936 text: two Chinese characters (two bytes each) and three ASCII letters, repeated.
std::string Cp936Text(size_t aBytes)
{
    // The literal below is split because a hex escape takes every hex digit that follows; joined
    // up, the letters abc would become part of the last escape.
    std::string out;
    // Only whole 7-byte groups are added, so a two-byte character is never cut. The result can
    // exceed the request: 64 gives 70 bytes and 65536 gives 65541.
    while (out.size() < aBytes)
        out += "\xd6\xd0\xce\xc4"
               "abc";
    return out;
}

// Needed only by the library's benchmarks, since iconv is given the code page by name. The code
// page is set first, then the library is terminated, and both happen before any timing.
void UseCp936()
{
    KwPlatformSetAnsiCodePage(936);
    Zr_TerminateLibrary();
}

void BM_ZrCp936ToUtf16(benchmark::State& aState)
{
    UseCp936();
    std::string text = Cp936Text(static_cast<size_t>(aState.range(0)));
    // One unit per source byte is always enough, as no character here needs more units than bytes:
    // 70 bytes become 50 units.
    std::u16string out(text.size(), u'\0');
    for (auto _ : aState) {
        // Both counts are passed by address, so they are set again for each call.
        UINT source = static_cast<UINT>(text.size());
        UINT room = static_cast<UINT>(out.size());
        ZR_MBCHAR_TO_UTF16(text.data(), &source, out.data(), &room);
        benchmark::DoNotOptimize(out.data());
    }
    aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(text.size()));
}

void BM_IconvCp936ToUtf16(benchmark::State& aState)
{
    std::string text = Cp936Text(static_cast<size_t>(aState.range(0)));
    std::u16string out(text.size(), u'\0');
    // Naming the little-endian form keeps iconv from writing a byte order mark.
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    for (auto _ : aState) {
        // Null buffers put the descriptor back in its initial state, so each iteration starts
        // alike.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = text.data();
        size_t inLeft = text.size();
        char* to = reinterpret_cast<char*>(out.data());
        // iconv counts bytes, not units, and advances the pointers and counts it is given, so all
        // four are set again each time.
        size_t toLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &to, &toLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(text.size()));
}

// Allocates the worst case of one unit per byte, then shrinks to the count the conversion returns.
std::u16string Utf16Of(const std::string& aCp936)
{
    std::u16string out(aCp936.size(), u'\0');
    out.resize(static_cast<size_t>(MultiByteToWideChar(936, 0, aCp936.data(), static_cast<int>(aCp936.size()),
                                                       out.data(), static_cast<int>(out.size()))));
    return out;
}

void BM_ZrUtf16ToCp936(benchmark::State& aState)
{
    UseCp936();
    std::u16string text = Utf16Of(Cp936Text(static_cast<size_t>(aState.range(0))));
    // A CP936 character takes at most two bytes, so 50 units get room for 100 bytes and this text
    // uses 70.
    std::string out(text.size() * 2, '\0');
    for (auto _ : aState) {
        UINT source = static_cast<UINT>(text.size());
        UINT room = static_cast<UINT>(out.size());
        ZR_UTF16_TO_MBCHAR(text.data(), &source, out.data(), &room);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts UTF-16 input bytes, while the other direction counts CP936 bytes, so rates compare
    // within one direction only.
    aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(text.size() * 2));
}

void BM_IconvUtf16ToCp936(benchmark::State& aState)
{
    std::u16string text = Utf16Of(Cp936Text(static_cast<size_t>(aState.range(0))));
    std::string out(text.size() * 2, '\0');
    iconv_t cd = iconv_open("CP936", "UTF-16LE");
    for (auto _ : aState) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(text.data());
        size_t inLeft = text.size() * 2;
        char* to = out.data();
        size_t toLeft = out.size();
        iconv(cd, &in, &inLeft, &to, &toLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(text.size() * 2));
}

} // namespace

BENCHMARK_TEMPLATE(BM_ZrCopy, char)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(BM_StdCopy, char)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(BM_ZrCopy, char16_t)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(BM_StdCopy, char16_t)->Arg(64)->Arg(4096);
// The second length is 64 times the first, far enough apart to show how each string's growth
// scales.
BENCHMARK_TEMPLATE(BM_ZrAppendChar, char)->Arg(256)->Arg(16384);
BENCHMARK_TEMPLATE(BM_StdAppendChar, char)->Arg(256)->Arg(16384);
BENCHMARK_TEMPLATE(BM_ZrAppendChar, char16_t)->Arg(256)->Arg(16384);
BENCHMARK_TEMPLATE(BM_StdAppendChar, char16_t)->Arg(256)->Arg(16384);
BENCHMARK(BM_ZrFormat);
BENCHMARK(BM_StdFormat);
BENCHMARK(BM_ZrCp936ToUtf16)->Arg(64)->Arg(65536);
BENCHMARK(BM_IconvCp936ToUtf16)->Arg(64)->Arg(65536);
BENCHMARK(BM_ZrUtf16ToCp936)->Arg(64)->Arg(65536);
BENCHMARK(BM_IconvUtf16ToCp936)->Arg(64)->Arg(65536);

BENCHMARK_MAIN();
