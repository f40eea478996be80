#pragma once
// The objects several pages share, one record per object type (its table index).
#include <map>

#include "engine/QDXRecord.h"

class CQDXIDObject;

class CQDXShareObject : public CQDXRecord
{
public:
    explicit CQDXShareObject(CQDXDocument* aDocument);
    ~CQDXShareObject() override;
    // The whole record, head included.
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    // The body, after the caller read the head; stops at an object it cannot make or read.
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    bool AddObject(CQDXIDObject* aObject);
    CQDXIDObject* GetIDObject(DWORD aId);
    WORD GetTableIndex() const { return m_wTableIndex; }
    size_t GetObjectCount() const { return m_objects.size(); }

private:
    WORD m_wTableIndex = 0;
    std::map<DWORD, CQDXIDObject*> m_objects;
};
