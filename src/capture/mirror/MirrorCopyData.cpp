#include "MirrorCopyData.h"

#include <algorithm>

namespace {

LONG Field(const char* aText)
{
    int i = 0;
    while (i < 4 && aText[i] == ' ')
        ++i;
    bool negative = false;
    if (i < 4 && (aText[i] == '-' || aText[i] == '+')) {
        negative = aText[i] == '-';
        ++i;
    }
    LONG value = 0;
    for (; i < 4 && aText[i] >= '0' && aText[i] <= '9'; ++i)
        value = value * 10 + (aText[i] - '0');
    return negative ? -value : value;
}

} // namespace

int KwMirrorParseCopyData(const void* aData, size_t aSize, std::vector<RECT>& aRects)
{
    if (aData == nullptr)
        return 0;
    const char* text = static_cast<const char*>(aData);
    const size_t records = std::min(aSize, KW_MIRROR_COPYDATA_MAX) / 20;
    for (size_t r = 0; r < records; ++r) {
        const char* record = text + r * 20;
        aRects.push_back(RECT{Field(record), Field(record + 5), Field(record + 10), Field(record + 15)});
    }
    return static_cast<int>(records);
}
