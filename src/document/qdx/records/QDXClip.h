#pragma once
// Clip record (type 6): a change of the clip region (0 copy, 1 difference, 2 union, 3 intersection, 4 xor,
// 8 offset) with a region record, or none (id 0).
#include "records/QDXIDObject.h"

struct QDXClipHeader
{
    QDXObjectHead head;
    BYTE mode;
    DWORD regionId;
};

class CQDXClip : public CQDXIDObject
{
public:
    CQDXClip();
    DWORD GetDataLength() override { return 20; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetData(const QDXClipHeader& aHeader);
    // aContext: the target, a pointer to the surface's DC.
    void Draw(void* aContext) override;
    const QDXClipHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXClipHeader m_header{};
};
