/*
 * Keeps three independent byte buffers behind two words, and derives the record's data length from
 * what the buffers hold.
 */
#pragma once
// Glyph outline record (type 39): two words and three byte blocks, read from files only.
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

class CQDXGlyphOutline : public CQDXIDObject
{
public:
    CQDXGlyphOutline();
    // The 16 covers two words (4 bytes) and three DWORD lengths (12). Blocks of 10, 20 and 5 bytes
    // give 51.
    DWORD GetDataLength() override { return 16 + m_a.m_nLength + m_b.m_nLength + m_c.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    bool SetOutline(WORD aFirst, WORD aSecond, const void* aA, DWORD aLengthA, const void* aB, DWORD aLengthB,
                    const void* aC, DWORD aLengthC);

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    WORD m_wFirst = 0;
    WORD m_wSecond = 0;
    QDXRecordBuffer m_a;
    QDXRecordBuffer m_b;
    QDXRecordBuffer m_c;
};
