#pragma once
// The annotation objects drawn over one page (kind 5, id the page number).
#include <vector>

#include "engine/QDXRecord.h"

class CQDXIDObject;

class CQDXAnnotationPage : public CQDXRecord
{
public:
    explicit CQDXAnnotationPage(CQDXDocument* aDocument);
    ~CQDXAnnotationPage() override;
    // The whole record, head included.
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    DWORD AddObject(CQDXIDObject* aObject, bool aShared);
    bool DeleteObject(DWORD aId);
    size_t GetObjectCount() const { return m_objects.size(); }
    const std::vector<CQDXIDObject*>& GetObjects() const { return m_objects; }

private:
    std::vector<CQDXIDObject*> m_objects;
};
