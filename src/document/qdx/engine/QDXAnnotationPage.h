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
    // Marks the records under the view point (mapped to page units as the records' Transform maps theirs) and
    // makes them the selection; aChanged gets, in view coordinates, the area of the records whose mark changed.
    bool SelectAt(float aX, float aY, float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX,
                  float aToY, QDXRect* aChanged);
    // True when the selection is not empty.
    bool GetSelection(std::vector<CQDXIDObject*>* aOut) const;

private:
    std::vector<CQDXIDObject*> m_objects;
    std::vector<CQDXIDObject*> m_selection;
};
