#include "records/QDXBitmap.h"

CQDXBitmap::CQDXBitmap()
{
    m_head.kind = 34;
}

void CQDXBitmap::SetData(const QDXBitmapHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 34;
    m_header.head = m_head;
}

bool CQDXBitmap::SetBitmapData(const void* aPalette, DWORD aPaletteLength, const void* aPixels, DWORD aPixelLength,
                               const void* aHeader, DWORD aHeaderLength)
{
    m_palette.Free();
    m_pixels.Free();
    m_headerBuffer.Free();
    return m_palette.Copy(aPalette, aPaletteLength) && m_pixels.Copy(aPixels, aPixelLength) &&
           m_headerBuffer.Copy(aHeader, aHeaderLength);
}

void CQDXBitmap::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteWord(m_header.width).WriteWord(m_header.height).WriteByte(m_header.bitsPerPixel);
    aArchive.WriteByte(m_header.pictureKind).WriteByte(m_header.further).WriteDWord(m_header.compressedLength);
    aArchive.WriteDWord(m_header.headerLength).WriteByte(BYTE(m_header.compression));
    aArchive.WriteDWord(m_pixels.m_nLength).WriteDWord(m_headerBuffer.m_nLength);
    m_pixels.WriteTo(aArchive, m_pixels.m_nLength);
    m_headerBuffer.WriteTo(aArchive, m_headerBuffer.m_nLength);
}

bool CQDXBitmap::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header.head = m_head;
    BYTE compression = 0;
    DWORD pixelLength = 0;
    DWORD headerBufferLength = 0;
    aArchive.ReadWord(m_header.width).ReadWord(m_header.height).ReadByte(m_header.bitsPerPixel);
    aArchive.ReadByte(m_header.pictureKind).ReadByte(m_header.further).ReadDWord(m_header.compressedLength);
    aArchive.ReadDWord(m_header.headerLength).ReadByte(compression);
    aArchive.ReadDWord(pixelLength).ReadDWord(headerBufferLength);
    m_header.compression = compression;
    m_palette.Free();
    return m_pixels.ReadFrom(aArchive, pixelLength) && m_headerBuffer.ReadFrom(aArchive, headerBufferLength);
}

bool CQDXBitmap::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const CQDXBitmap* other = static_cast<const CQDXBitmap*>(aOther);
    const QDXBitmapHeader& a = m_header;
    const QDXBitmapHeader& b = other->m_header;
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.pictureKind == b.pictureKind && a.compression == b.compression && a.further == b.further &&
           a.compressedLength == b.compressedLength && a.headerLength == b.headerLength &&
           m_palette.Equals(other->m_palette) && m_pixels.Equals(other->m_pixels);
}
