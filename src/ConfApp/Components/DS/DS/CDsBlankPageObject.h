#pragma once
// The body of a whiteboard page: no block, no picture, always A4 portrait.
#include "CDsIDObject.h"

constexpr uint32_t kDsBodyBlank = 0;
constexpr LONG kDsPageWidth = 4200; // twentieths of a millimetre
constexpr LONG kDsPageHeight = 5940;

class CDsBlankPageObject : public CDsIDObject
{
public:
    CDsBlankPageObject() : CDsIDObject(kDsBodyBlank) {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    void Draw(const CDsPaintContext&) override {}
    int Decode() override
    {
        SetSize(kDsPageWidth, kDsPageHeight);
        return 1;
    }
};
