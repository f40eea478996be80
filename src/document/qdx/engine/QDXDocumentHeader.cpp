/*
 * Writes and reads the fixed 96-byte block that describes a document. Writing stamps the local
 * time, emits the fields in file order and then patches the measured block length into its place.
 * Reading takes the same fields in the same order and afterwards follows three length and offset
 * pairs to texts elsewhere in the file. Both leave the archive just behind the block, so the two
 * field orders must be changed together.
 */
#include "engine/QDXDocumentHeader.h"

#include "KwPlatformClock.h"

CQDXDocumentHeader::CQDXDocumentHeader(CQDXDocument* aDocument) : CQDXRecord(aDocument)
{
    m_head.kind = kQDXRecordHeader;
}

bool CQDXDocumentHeader::SerializeToArchive(CQDXArchive& aArchive)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    m_saveTime[0] = BYTE(now.wSecond);
    m_saveTime[1] = BYTE(now.wMinute);
    m_saveTime[2] = BYTE(now.wHour);
    m_saveTime[3] = BYTE(now.wDay);
    m_saveTime[4] = BYTE(now.wMonth);
    m_wYear = now.wYear;
    DWORD start = aArchive.GetPosition();
    aArchive.Write(m_magic, 4);
    aArchive.WriteByte(m_version).WriteWord(m_wBlockLength).WriteDWord(0);
    static const BYTE kZeros[40] = {};
    aArchive.Write(kZeros, 5);
    aArchive.WriteWord(0);
    aArchive.Write(m_saveTime, 5);
    aArchive.WriteWord(m_wYear).WriteByte(0).WriteByte(0).WriteWord(0).WriteDWord(m_dwPageCount);
    // Length 0 with offset 0xFFFFFFFF marks a text as absent; the reader skips such a pair.
    for (int i = 0; i < 3; ++i)
        aArchive.WriteWord(0).WriteDWord(0xFFFFFFFFu);
    aArchive.Write(kZeros, 5);
    aArchive.Write(kZeros, 40);
    DWORD end = aArchive.GetPosition();
    m_wBlockLength = WORD(end - start);
    // The length field lies 5 bytes into the block, after 4 bytes of magic and 1 of version.
    aArchive.Seek(0, LONG(start + 5));
    aArchive.WriteWord(m_wBlockLength);
    aArchive.Seek(0, LONG(end));
    return true;
}

bool CQDXDocumentHeader::SerializeFromArchive(CQDXArchive& aArchive)
{
    // One check for the whole block up front, since the single reads below are not checked.
    if (aArchive.GetRemaining() < kQDXDocumentHeaderFixed)
        return false;
    aArchive.Read(m_magic, 4);
    aArchive.ReadByte(m_version).ReadWord(m_wBlockLength).ReadDWord(m_dwReserved1);
    aArchive.Read(m_reserved2, 5);
    aArchive.ReadWord(m_wReserved3);
    aArchive.Read(m_saveTime, 5);
    aArchive.ReadWord(m_wYear).ReadByte(m_reserved4[0]).ReadByte(m_reserved4[1]).ReadWord(m_wReserved5);
    aArchive.ReadDWord(m_dwPageCount);
    WORD lengths[3] = {0, 0, 0};
    DWORD offsets[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        aArchive.ReadWord(lengths[i]).ReadDWord(offsets[i]);
    aArchive.Read(m_reserved6, 5);
    aArchive.Read(m_reserved7, 40);
    DWORD after = aArchive.GetPosition();
    for (int i = 0; i < 3; ++i) {
        m_texts[i].clear();
        if (lengths[i] == 0 || offsets[i] == 0xFFFFFFFFu)
            continue;
        // Texts are at absolute file positions; one outside the file is left out.
        if (uint64_t(offsets[i]) + 2u * lengths[i] > aArchive.GetLength())
            continue;
        // Lengths count 16-bit units: 10 units at offset 200 need a file of at least 220 bytes.
        aArchive.Seek(0, LONG(offsets[i]));
        m_texts[i].resize(lengths[i]);
        for (char16_t& c : m_texts[i]) {
            WORD w = 0;
            aArchive.ReadWord(w);
            c = char16_t(w);
        }
    }
    aArchive.Seek(0, LONG(after));
    return true;
}
