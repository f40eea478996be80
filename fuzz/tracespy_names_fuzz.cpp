// The log keeper's reading of file names: any name of a folder is outside input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "TraceSpy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // A folder entry's name holds no NUL; the first piece up to one is the cut-off tag, the rest the name.
    std::string input(reinterpret_cast<const char*>(aData), aSize);
    size_t cut = input.find('\0');
    std::string tag = cut == std::string::npos ? std::string("_20260101_") : input.substr(0, cut);
    std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
    name = name.substr(0, name.find('\0'));
    KwTraceSpyIsOld(name.c_str(), tag.c_str());
    std::string archive, stem;
    int part = 0;
    if (KwTraceSpyPartOf(name, archive, stem, part))
        KwFuzzCheck(part >= 0 && stem + "zip" == archive && name.compare(0, stem.size(), stem) == 0);
    return 0;
}
