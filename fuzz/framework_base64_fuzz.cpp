// Fuzz target: Base64 text as a peer sends it (up to the first NUL). What it decodes to must survive encoding
// and decoding again, and can never be longer than three bytes per four characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "KwUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const std::string text(reinterpret_cast<const char*>(aData), aSize);
    CKwString decoded = "stale";
    KwBase64Decode(text.c_str(), decoded);
    KwFuzzCheck(decoded.size() <= aSize / 4 * 3 + 2);
    CKwString encoded, again;
    KwBase64Encode(reinterpret_cast<const unsigned char*>(decoded.data()), unsigned(decoded.size()), encoded);
    KwFuzzCheck(encoded.size() % 4 == 0);
    KwBase64Decode(encoded.c_str(), again);
    KwFuzzCheck(again == decoded);
    return 0;
}
