#pragma once
// The general shape (kind 0): either drawing records made from a metafile, replayed in order, or a picture held
// by a raw-data record of the page.
#include <vector>

#include "engine/QDXArrayBase.h"
#include "records/QDXShape.h"

class CQDXShapeGeneral : public CQDXShape
{
public:
    CQDXShapeGeneral();
    ~CQDXShapeGeneral() override;

    DWORD GetDataLength() override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void InflateDisplayBoundRect(QDXRect&, WORD) override {}
    // Replays the records, or blends the picture, into the group's canvas.
    void Draw(void* aContext, int aX, int aY) override;
    void Draw_New(void* aContext);
    // Takes the picture's bytes from the page and decodes a PNG once, before the first draw.
    void PreparePicture(class CQDXShapeGroup* aGroup);
    int32_t GetDecodedWidth() const { return m_nDecodedWidth; }

    // Keeps the record (the shape owns it); one without an id gets the next of the process-wide counter.
    DWORD AddRecord(CQDXIDObject* aRecord);
    const std::vector<CQDXIDObject*>& GetRecords() const { return m_records; }
    bool ClearAllDrawingObjectTables();
    void SetFromFile(BYTE aFlag) { m_bPicture = aFlag; }
    void SetFromFile2(BYTE aFlag) { m_bJpeg = aFlag; }
    BYTE IsPicture() const { return m_bPicture; }
    BYTE IsJpeg() const { return m_bJpeg; }
    DWORD GetPictureId() const { return m_dwPictureId; }
    void SetPictureId(DWORD aId) { m_dwPictureId = aId; }
    // The source file's path (not stored); cut to the buffer.
    void SetPath(const char* aPath);
    const char* GetPath() const { return m_szPath; }
    WORD GetRecordCount() const { return m_nRecordCount; }

protected:
    void WriteKindBody(CQDXArchive& aArchive) override;

private:
    bool TakePictureData();
    void DrawJpeg();
    void DrawPng();
    void RenderJpegExDataStream();
    CQDXArrayBase<CQDXIDObject*, 16> m_objects;
    WORD m_nRecordCount = 0;
    DWORD m_dwPictureId = 0;
    const BYTE* m_pPictureData = nullptr;
    DWORD m_nPictureSize = 0;
    char m_szPath[260] = {};
    BYTE m_bPicture = 0;
    BYTE m_bJpeg = 0;
    void* m_hBitmap = nullptr;
    int32_t m_nDecodedWidth = 0;
    int32_t m_nDecodedHeight = 0;
    DWORD m_dwSavedWord = 0;
    std::vector<CQDXIDObject*> m_records;
    BYTE m_bCenterComputed = 0;
};

// The next id the general shapes give their records: 1, 2, ... for the process.
DWORD QDXNextShapeRecordId();
