/*
 * Moves a page's header block between its fields and an archive, in one field order that the
 * writer and the reader must keep alike. A fixed part of 102 bytes comes first, then the two texts
 * as bare UTF-16 code units, located by the length and offset pairs in the fixed part. Offsets
 * count from the block's first byte, so the block can stand anywhere in the archive. The writer
 * fills in the block length last, and the reader checks each text against that length before
 * loading it.
 */
#include "engine/QDXPageHeader.h"

#include "engine/QDXArchive.h"

namespace {
// Signed coordinates travel as their 32-bit patterns: -1 goes out as 0xFFFFFFFF and ReadRect4
// casts it back to -1.
void WriteRect4(CQDXArchive& aArchive, const QDXRect& aRect)
{
    aArchive.WriteDWord(DWORD(aRect.left)).WriteDWord(DWORD(aRect.top)).WriteDWord(DWORD(aRect.right));
    aArchive.WriteDWord(DWORD(aRect.bottom));
}

void ReadRect4(CQDXArchive& aArchive, QDXRect& aRect)
{
    DWORD v[4] = {0, 0, 0, 0};
    aArchive.ReadDWord(v[0]).ReadDWord(v[1]).ReadDWord(v[2]).ReadDWord(v[3]);
    aRect = QDXRect{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
}

void WriteText(CQDXArchive& aArchive, const std::u16string& aText)
{
    for (char16_t c : aText)
        aArchive.WriteWord(WORD(c));
}
} // namespace

bool CQDXPageHeader::SerializeToArchive(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    WORD titleLength = WORD(m_title.size());
    WORD secondLength = WORD(m_second.size());
    // The block length written here is a placeholder, whatever the field last held; the real one
    // replaces it once the texts are out.
    aArchive.WriteWord(m_wBlockLength).WriteDWord(m_dwBodyLength).WriteWord(m_wPageNo);
    WriteRect4(aArchive, m_pageExtent);
    WriteRect4(aArchive, m_viewExtent);
    WriteRect4(aArchive, m_third);
    aArchive.WriteByte(m_transition.advanceFlags).WriteDWord(m_transition.advanceTime).WriteByte(m_transition.speed);
    aArchive.WriteWord(m_transition.code).WriteByte(m_transition.byte1).WriteByte(m_transition.byte2);
    aArchive.WriteDWord(m_transition.word);
    WORD titleOffset = titleLength != 0 ? WORD(kQDXPageHeaderFixed) : 0xFFFF;
    // Texts of 5 and 3 characters get offsets 102 and 112 (102 + 2 * 5) in a block of 118 bytes.
    // An empty text gets length 0 and offset 0xFFFF.
    WORD secondOffset = secondLength != 0 ? WORD(kQDXPageHeaderFixed + 2 * titleLength) : 0xFFFF;
    aArchive.WriteWord(titleLength).WriteWord(titleOffset).WriteWord(secondLength).WriteWord(secondOffset);
    aArchive.WriteDWord(m_dwObjectCount).WriteDWord(m_dwReserved);
    aArchive.Write(m_reserved, sizeof(m_reserved));
    WriteText(aArchive, m_title);
    WriteText(aArchive, m_second);
    DWORD end = aArchive.GetPosition();
    m_wBlockLength = WORD(end - start);
    aArchive.Seek(0, LONG(start));
    aArchive.WriteWord(m_wBlockLength);
    // Without this step the next write would land two bytes into this block, on the body length.
    aArchive.Seek(0, LONG(end));
    return true;
}

bool CQDXPageHeader::SerializeFromArchive(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    if (aArchive.GetRemaining() < kQDXPageHeaderFixed)
        return false;
    WORD titleLength = 0, titleOffset = 0, secondLength = 0, secondOffset = 0;
    aArchive.ReadWord(m_wBlockLength).ReadDWord(m_dwBodyLength).ReadWord(m_wPageNo);
    ReadRect4(aArchive, m_pageExtent);
    ReadRect4(aArchive, m_viewExtent);
    ReadRect4(aArchive, m_third);
    aArchive.ReadByte(m_transition.advanceFlags).ReadDWord(m_transition.advanceTime).ReadByte(m_transition.speed);
    aArchive.ReadWord(m_transition.code).ReadByte(m_transition.byte1).ReadByte(m_transition.byte2);
    aArchive.ReadDWord(m_transition.word);
    aArchive.ReadWord(titleLength).ReadWord(titleOffset).ReadWord(secondLength).ReadWord(secondOffset);
    aArchive.ReadDWord(m_dwObjectCount).ReadDWord(m_dwReserved);
    aArchive.Read(m_reserved, sizeof(m_reserved));
    m_title.clear();
    m_second.clear();
    // The fixed part is already consumed, so its size is added back to get the bytes available
    // from the block's start.
    if (m_wBlockLength < kQDXPageHeaderFixed || DWORD(m_wBlockLength) > aArchive.GetRemaining() + kQDXPageHeaderFixed)
        return false;
    // A text is read only when it lies inside the block.
    struct
    {
        WORD length;
        WORD offset;
        std::u16string* text;
    } texts[2] = {{titleLength, titleOffset, &m_title}, {secondLength, secondOffset, &m_second}};
    for (auto& t : texts) {
        if (t.length == 0 || t.offset == 0xFFFF)
            continue;
        // The sum is made in 32 bits: offset 0xFFF0 with length 0x20 gives 0x10030 and is refused
        // instead of wrapping round.
        if (t.offset < kQDXPageHeaderFixed || DWORD(t.offset) + 2u * t.length > m_wBlockLength)
            return false;
        aArchive.Seek(0, LONG(start + t.offset));
        t.text->resize(t.length);
        for (char16_t& c : *t.text) {
            WORD w = 0;
            aArchive.ReadWord(w);
            c = char16_t(w);
        }
    }
    // Leaves the archive just past the block even when texts are absent, out of order or followed
    // by further bytes.
    aArchive.Seek(0, LONG(start + m_wBlockLength));
    return true;
}
