#pragma once
// CAtnPointerObject (type 167): a named pointer whose tip is at (x, y). Its serial is always 11, so each node has
// one pointer with an id known in advance.
#include <vector>

#include "objects/AtnObject.h"

class CAtnPointerObject : public CAtnObject
{
public:
    static constexpr DWORD kType = 167;
    static constexpr DWORD kPointerSerial = 11;

    CAtnPointerObject() : CAtnObject(kType) {}
    explicit CAtnPointerObject(const POINT& aTip) : CAtnObject(kType), m_x(aTip.x), m_y(aTip.y) {}

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;
    int InitObjectID(IAnnotationMgr* aMgr) override;
    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    RECT CalcObjectRect() override;

    // A copy of the zero-terminated label; null keeps none.
    void SetText(const WCHAR* aText);
    // Null without a label.
    const WCHAR* GetText() const { return m_Label.empty() ? nullptr : m_Label.data(); }
    void SetColor(COLORREF aColor) { m_Color = aColor; }
    COLORREF GetColor() const { return m_Color; }

private:
    LONG m_x = 0;
    LONG m_y = 0;
    std::vector<WCHAR> m_Label; // zero-terminated, or empty for none
    COLORREF m_Color = 255;
};
