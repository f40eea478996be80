#pragma once
// The header block of a page record: lengths, number, extents, transition, counts and two texts.
#include <string>

#include "engine/QDXObject.h"

struct QDXTransition
{
    BYTE advanceFlags; // bit 0 on click, bit 1 after a time
    DWORD advanceTime; // ms
    BYTE speed; // 1 slow, 2 medium, 3 fast
    WORD code; // 0 none, 513 random
    BYTE byte1;
    BYTE byte2;
    DWORD word;
};

constexpr DWORD kQDXPageHeaderFixed = 102;

class CQDXPageHeader : public CQDXObject
{
public:
    CQDXPageHeader() = default;
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    // False when the block does not fit in what is left or claims texts outside itself.
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    WORD m_wBlockLength = 0;
    DWORD m_dwBodyLength = 0;
    WORD m_wPageNo = 0;
    QDXRect m_pageExtent{};
    QDXRect m_viewExtent{};
    QDXRect m_third{};
    QDXTransition m_transition{};
    DWORD m_dwObjectCount = 0;
    DWORD m_dwReserved = 0;
    BYTE m_reserved[16] = {};
    std::u16string m_title;
    std::u16string m_second;
};
