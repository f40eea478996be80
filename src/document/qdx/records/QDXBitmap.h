#pragma once
// Bitmap record (type 34): size, depth, picture kind (0 bitmap, 8 a JPEG file, 9 a PNG or JPGX file), compression
// (0 none, 2 packed, 3 JPEG) and its palette (memory only), pixel data and bitmap-header buffers.
#include "records/QDXCachableObject.h"
#include "records/QDXRecordBuffer.h"

struct QDXBitmapHeader
{
    QDXObjectHead head;
    WORD width;
    WORD height;
    BYTE bitsPerPixel;
    BYTE pictureKind;
    WORD compression; // one byte on the wire
    BYTE further;
    DWORD compressedLength;
    DWORD headerLength;
};

class CQDXBitmap : public CQDXCachableObject
{
public:
    CQDXBitmap();
    DWORD GetDataLength() override { return 36 + m_palette.m_nLength + m_pixels.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    void SetData(const QDXBitmapHeader& aHeader);
    // Copies of the three buffers; stops at the first that cannot be had, leaving the later ones empty.
    bool SetBitmapData(const void* aPalette, DWORD aPaletteLength, const void* aPixels, DWORD aPixelLength,
                       const void* aHeader, DWORD aHeaderLength);
    const QDXBitmapHeader& GetHeader() const { return m_header; }
    const QDXRecordBuffer& GetPixels() const { return m_pixels; }
    const QDXRecordBuffer& GetHeaderBuffer() const { return m_headerBuffer; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXBitmapHeader m_header{};
    QDXRecordBuffer m_palette;
    QDXRecordBuffer m_pixels;
    QDXRecordBuffer m_headerBuffer;
};
