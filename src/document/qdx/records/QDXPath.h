#pragma once
// Path record (type 1): one primitive or general path of a drawing, its points and point types, the pen and
// brush it uses (by id) and the colours the drawing call sets (memory only).
#include "records/QDXIDObject.h"

struct QDXPathHeader
{
    QDXObjectHead head;
    BYTE shape;
    BYTE mode; // bits 0-1 fill mode, 2-3 background mode, 4-7 paint kind
    BYTE background[3];
    BYTE text[3];
    BYTE rop2;
    DWORD penId;
    DWORD brushId; // meaningful (and stored) for a paint kind of 2 or more
    WORD count;
    WORD runLength; // set when written
};

class CQDXPath : public CQDXIDObject
{
public:
    CQDXPath();
    ~CQDXPath() override;
    DWORD GetDataLength() override { return 0; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    void SetData(const QDXPathHeader& aHeader);
    // aContext: the target, a pointer to the surface's DC.
    void Draw(void* aContext) override;
    // Takes ownership of two QDXAlloc arrays of the header's point count.
    void SetPathData(BYTE* aTypes, QDXPoint* aPoints);
    const QDXPathHeader& GetHeader() const { return m_header; }
    const QDXPoint* GetPoints() const { return m_pPoints; }
    const BYTE* GetTypes() const { return m_pTypes; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    void FreePoints();

    QDXPathHeader m_header{};
    QDXPoint* m_pPoints = nullptr;
    BYTE* m_pTypes = nullptr;
};
