#pragma once
// The header block of a document: magic "IQDX", version 3, save time, page count and three texts.
#include <string>

#include "engine/QDXRecord.h"

constexpr DWORD kQDXDocumentHeaderFixed = 96;

class CQDXDocumentHeader : public CQDXRecord
{
public:
    explicit CQDXDocumentHeader(CQDXDocument* aDocument);
    // Takes the save time from the local clock; the engine writes the three texts empty.
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    // Keeps what it reads (texts included); false when the block does not fit in what is left.
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    BYTE m_magic[4] = {'I', 'Q', 'D', 'X'};
    BYTE m_version = 3;
    WORD m_wBlockLength = WORD(kQDXDocumentHeaderFixed);
    DWORD m_dwReserved1 = 0;
    BYTE m_reserved2[5] = {};
    WORD m_wReserved3 = 0;
    BYTE m_saveTime[5] = {}; // second, minute, hour, day, month
    WORD m_wYear = 0;
    BYTE m_reserved4[2] = {};
    WORD m_wReserved5 = 0;
    DWORD m_dwPageCount = 0;
    std::u16string m_texts[3];
    BYTE m_reserved6[5] = {};
    BYTE m_reserved7[40] = {};
};
