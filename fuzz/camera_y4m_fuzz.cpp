// Arbitrary bytes as a Y4M file: the reader gives results, and every picture it hands out has its size's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CKwY4mReader.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CKwY4mReader reader;
    if (reader.OpenBytes(aData, aSize) != KW_Y4M_OK) {
        return 0;
    }
    KwFuzzCheck(reader.Width() > 0 && reader.Height() > 0 && reader.Width() % 2 == 0 && reader.Height() % 2 == 0);
    KwFuzzCheck(reader.RateNumerator() > 0 && reader.RateDenominator() > 0);
    std::vector<uint8_t> picture;
    for (int frames = 0; frames < 64; ++frames) {
        const int result = reader.ReadFrame(picture);
        if (result != KW_Y4M_OK) {
            KwFuzzCheck(result == KW_Y4M_END || result == KW_Y4M_E_FRAME);
            break;
        }
        KwFuzzCheck(picture.size() == size_t(reader.Width()) * size_t(reader.Height()) * 3 / 2);
    }
    return 0;
}
