#pragma once
// The Windows-metafile converter: replays a 16-bit metafile (with or without its placeable header) against the
// device-context model and appends page records to one general shape. Records are bounded by the bytes there
// really are as well as by the header's size. One thread; the bytes stay the caller's.
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "import/emf/QDXGraphicContext.h"
#include "util/QDXGeometry.h"

class CQDXDocument;
class CQDXShapeGeneral;
struct QDXPathStyle;

constexpr DWORD kQDXPlaceableKey = 0x9AC6CDD7u;

struct QDXPlaceableHeader
{
    DWORD key;
    WORD handle;
    int16_t left, top, right, bottom;
    WORD unitsPerInch;
    DWORD reserved;
    WORD checksum;
};

class CQDXWmfConvert
{
public:
    CQDXWmfConvert(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
    virtual ~CQDXWmfConvert();
    CQDXWmfConvert(const CQDXWmfConvert&) = delete;
    CQDXWmfConvert& operator=(const CQDXWmfConvert&) = delete;

    // Only the first call has an effect.
    void SetFrame(const QDXPlaceableHeader& aHeader);
    void EnableClipRunLimit() { m_bClipRunLimit = true; }
    // 1 when the records up to the declared size were converted; 0 for a header that cannot be read or a record
    // whose size is 0, too small or past the bytes.
    int Run();
    // The fonts (60-byte narrow logical fonts) and character counts of the META_EXTTEXTOUT records; with null
    // arrays only their count. aCapacity bounds what is written.
    int PickTextInfo(BYTE* aFonts, DWORD* aLengths, int aCapacity = 0x7FFFFFFF);

    CQDXGraphicContext* GetContext() const { return m_pContext; }
    const CQDXMetaObjectTable& GetObjects() const { return m_objects; }
    size_t GetSavedCount() const { return m_saved.size(); }
    float GetDeviceScale() const { return m_scale; }
    // Left, top, width and height in metafile units.
    const int32_t* GetFrame() const { return m_frame; }
    QDXPoint MapPoint(int aX, int aY) const;
    QDXPoint MapSize(int aX, int aY) const;
    DWORD AddFontDescriptor(const BYTE* aLogFont, BYTE* aCharset);

protected:
    struct Record
    {
        const BYTE* data;
        DWORD size; // bytes
        WORD function;
    };
    bool ReadHeader(QDXPlaceableHeader* aPlaceable);
    void Convert(const Record& aRecord);
    bool ClipRunSkips(WORD aFunction);
    int ConvertFigure(const Record& aRecord);
    int ConvertPoly(const Record& aRecord);
    int ConvertRegionDraw(const Record& aRecord);
    int ConvertBitmap(const Record& aRecord);
    int ConvertCreate(const Record& aRecord);
    int ConvertSelectObject(const Record& aRecord);
    int ConvertRestoreDC(const Record& aRecord);
    int ConvertTextOut(const Record& aRecord);
    int ConvertExtTextOut(const Record& aRecord);
    bool StyleFor(QDXPathStyle* aStyle, bool aWithPen, bool aWithBrush, bool aNullPenIsNone, BYTE** aPen,
                  BYTE** aBrush);
    // A region object mapped to page units (QDXFree); null when it is not a region.
    BYTE* MappedRegion(DWORD aIndex, DWORD* aSize);
    int EmitText(int aX, int aY, const BYTE* aText, DWORD aBytes, DWORD aOptions, const QDXRect& aRect,
                 const int16_t* aWidths, DWORD aWidthCount);

    CQDXGraphicContext* m_pContext;
    CQDXMetaObjectTable m_objects;
    int32_t m_frame[4] = {};
    uint64_t m_nDeclared = 0;
    uint64_t m_nOffset = 18;
    bool m_bFrameSet = false;
    std::vector<CQDXGraphicContext*> m_saved;
    float m_scale = 1.0f;
    CQDXDocument* m_pDocument;
    CQDXShapeGeneral* m_pShape;
    const BYTE* m_pBytes;
    DWORD m_nCount;
    bool m_bClipRunLimit = false;
    int m_nPrevious = -1;
    int m_nRun = -1;
    bool m_bSkip = false;
    int m_nTextExtra = 0;
};
