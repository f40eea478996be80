// Settings files of any content: every lookup stays inside its buffers and ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KwConfigInitFile.h"
#include "KwMessageBlock.h"
#include "KwPlatformFiles.h"

namespace {

// The path is set once per process and then reused: the first input creates a temporary directory
// and makes it current, and each input overwrites the same settings file there. The lookups are
// then run over a grid of section and key names, and afterwards the same bytes go through message
// blocks without touching the file.
std::string g_Path;

void SetUpHome()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char szTemplate[] = "/tmp/kwfuzzcfgXXXXXX";
    std::string dir = ::mkdtemp(szTemplate);
    ::CreateDirectoryA((dir + "/conf").c_str(), NULL);
    ::SetCurrentDirectoryA(dir.c_str());
    g_Path = dir + "/conf/vtorel.ini";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Path.empty())
        SetUpHome();
    FILE* pFile = ::fopen(g_Path.c_str(), "wb");
    if (!pFile)
        return 0;
    ::fwrite(aData, 1, aSize, pFile);
    ::fclose(pFile);

    // Section and key names taken from the input too, so matches happen.
    std::string first(reinterpret_cast<const char*>(aData), aSize < 8 ? aSize : 8);
    // Cuts the name at its first NUL, so "ab", NUL, "cd" becomes "ab". It must happen before the
    // arrays below store c_str(), since a later assignment could invalidate those pointers.
    first = first.c_str();
    const char* sections[] = {"LOG", "A", "", first.c_str()};
    const char* keys[] = {"LOG_DIR", "k", "", first.c_str()};
    for (const char* s : sections) {
        for (const char* k : keys) {
            // Long values meet this small buffer as well as the 4096-byte one, so truncation is
            // exercised too.
            char out[17];
            get_string_param(s, k, out, sizeof(out));
            char big[4096];
            get_string_param(s, k, big, sizeof(big));
            get_int_param(s, k);
            get_uint16_param(s, k);
            get_uint32_param(s, k);
            get_bool_param(s, k, 1);
        }
    }
    CKwConfigInitFile cfg;
    cfg.GetStringParam("A", "k", "x");
    cfg.GetWordParam("A", "k", 1);

    // The same bytes as a chain of lent blocks, split and flattened.
    if (aSize >= 2) {
        // The cut lies between 0 and aSize - 1, so the first block may be empty but the second
        // never is: with 10 bytes and a first byte of 23, the blocks hold 3 and 7.
        DWORD cut = aData[0] % (DWORD)aSize;
        CKwMessageBlock a(cut, reinterpret_cast<const char*>(aData), CKwMessageBlock::DONT_DELETE, cut);
        CKwMessageBlock b((DWORD)aSize - cut, reinterpret_cast<const char*>(aData) + cut, CKwMessageBlock::DONT_DELETE,
                          (DWORD)aSize - cut);
        a.Append(&b);
        char peek[64];
        a.Peek(peek, sizeof(peek), aData[1] % (DWORD)aSize);
        CKwMessageBlock* pTail = a.Disjoint(aData[1] % (DWORD)aSize);
        if (pTail) {
            pTail->FlattenChained();
            pTail->DestroyChained();
        }
        a.FlattenChained();
    }
    return 0;
}
