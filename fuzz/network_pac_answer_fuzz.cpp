// Fuzz target: a proxy auto-configuration script's answer text through the answer analyser: every entry it hands
// out lies inside the text, the entries end, and each has a known type.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "proxy/KwHttpAutoConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x10000)
        return 0;
    // The script engine hands the analyser a NUL-terminated text.
    const std::string text(reinterpret_cast<const char*>(aData), aSize);
    CPacResultAnaly analyser(text.c_str());
    size_t nEntries = 0;
    for (;;) {
        CKwString entry;
        int nType = -1;
        if (!analyser.GetAProxy(entry, nType))
            break;
        KwFuzzCheck(entry.size() <= text.size());
        KwFuzzCheck(nType >= 0 && nType <= 4);
        KwFuzzCheck(++nEntries <= text.size() + 1);
    }
    return 0;
}
