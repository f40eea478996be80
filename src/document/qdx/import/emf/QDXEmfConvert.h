#pragma once
// The enhanced-metafile converter: replays one EMF against a device-context model and appends what it draws to
// one general shape as page records. Every size, count and offset the file gives is checked against the record
// before it is read. One thread; the bits stay the caller's.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "import/emf/QDXFontRealise.h"
#include "import/emf/QDXGraphicContext.h"
#include "util/QDXGeometry.h"

class CQDXDocument;
class CQDXShapeGeneral;
struct QDXPathStyle;
struct HDC__;
typedef HDC__* HDC;

// The warning boxes of the converters ("unable to read enhanced meta file ...").
void QDXShowConvertWarning(HWND aOwner, const char* aText);

class CQDXEmfConvert
{
public:
    CQDXEmfConvert(const BYTE* aBits, DWORD aSize, CQDXDocument* aDocument, CQDXShapeGeneral* aShape);
    virtual ~CQDXEmfConvert();
    CQDXEmfConvert(const CQDXEmfConvert&) = delete;
    CQDXEmfConvert& operator=(const CQDXEmfConvert&) = delete;

    // 1 when every record could be read, else 0 (the records already converted stay in the shape).
    int Convert();
    int Run();

    CQDXGraphicContext* GetContext() const { return m_pContext; }
    const CQDXMetaObjectTable& GetObjects() const { return m_objects; }
    size_t GetSavedCount() const { return m_saved.size(); }
    bool InPath() const { return m_bInPath; }
    size_t GetPathPointCount() const { return m_pathPoints.size(); }
    // Records read (header included) and records whose handler dropped them.
    DWORD GetRecordsRead() const { return m_nRead; }

    // Kind and description of a handle (stock or table); the New form hands out a fresh copy for stock pens and
    // brushes (QDXFree) and null otherwise, the plain one the table's own description.
    int GetObjectKind(DWORD aHandle) const;
    const BYTE* GetObjectData(DWORD aHandle, DWORD* aSize) const;

    void UpdateDeviceScale();
    QDXPoint LogicalToPage(int aX, int aY) const;
    QDXPoint LogicalToPageSize(int aX, int aY) const;
    QDXPoint DeviceToPage(int aX, int aY) const;
    int ScaleLength(int aWidth) const;
    int ScaleDeviceLength(int aWidth) const;
    void ScalePen(BYTE* aPen, int aKind) const;
    float GetDeviceScaleX() const { return m_deviceScaleX; }
    float GetDeviceScaleY() const { return m_deviceScaleY; }

    // The font descriptor of a wide logical font, realised through the drawing layer; its character set out.
    DWORD AddFontDescriptor(const BYTE* aLogFont, BYTE* aCharset);

protected:
    struct Record
    {
        const BYTE* data;
        DWORD size;
        DWORD type;
    };

    bool ReadHeader(const BYTE* aRecord, DWORD aSize);
    bool ReadRecord(const Record& aRecord);
    int Dispatch(const Record& aRecord);

    // Handlers (0 when the record was dropped).
    int ConvertPoly(const Record& aRecord, bool aShort);
    int ConvertPolyPoly(const Record& aRecord, bool aShort);
    int ConvertPolyDraw(const Record& aRecord, bool aShort);
    int ConvertBox(const Record& aRecord);
    int ConvertArcs(const Record& aRecord);
    int ConvertLineTo(const Record& aRecord);
    int ConvertAngleArc(const Record& aRecord);
    int ConvertPathUse(const Record& aRecord);
    int ConvertSelectClipPath(const Record& aRecord);
    int ConvertClip(const Record& aRecord);
    int ConvertExtSelectClipRgn(const Record& aRecord);
    int ConvertRegion(const Record& aRecord);
    int ConvertBitmap(const Record& aRecord);
    int ConvertSaveDC();
    int ConvertRestoreDC(const Record& aRecord);
    int ConvertSelectObject(const Record& aRecord);
    int ConvertCreate(const Record& aRecord);
    int ConvertBeginPath();
    int ConvertEndPath();
    int ConvertExtTextOut(const Record& aRecord, bool aWide);
    int ConvertPolyTextOut(const Record& aRecord, bool aWide);
    int ConvertSmallTextOut(const Record& aRecord);

    // A packed DIB of a record's bitmap (offsets checked), with a palette-index colour table rebuilt from the
    // current palette for usage 1; null when refused.
    BYTE* CopyRecordDib(const Record& aRecord, DWORD aOffBmi, DWORD aCbBmi, DWORD aOffBits, DWORD aCbBits, DWORD aUsage,
                        DWORD* aHeaderSize, DWORD* aSize);
    bool StyleFor(QDXPathStyle* aStyle, bool aPen, bool aBrush, BYTE** aOwnedPen, BYTE** aOwnedBrush,
                  DWORD* aBrushSize);
    // Region data of a record mapped to page units (QDXFree); null when not type 1 or not all there.
    BYTE* MapRegion(const BYTE* aData, uint64_t aSize, bool aDevice, DWORD* aOut);
    // Text emit: characters already UTF-16.
    int EmitText(DWORD aFontId, int aX, int aY, const QDXRect* aRect, bool aMapRect, std::u16string& aChars,
                 DWORD aOptions, const std::vector<DWORD>* aAdvances);
    bool TableFont(BYTE aFont[92]) const;

    CQDXGraphicContext* m_pContext;
    CQDXMetaObjectTable m_objects;
    int32_t m_bounds[4] = {};
    int m_devicePixelsX = 0, m_devicePixelsY = 0;
    int m_deviceMillimetresX = 0, m_deviceMillimetresY = 0;
    DWORD m_nBytes = 0, m_nRecords = 0;
    WORD m_nHandles = 0;
    std::vector<CQDXGraphicContext*> m_saved;
    HWND m_hMessageOwner = nullptr;
    HDC m_hPathDc = nullptr;
    bool m_bInPath = false;
    float m_deviceScaleX = 1.0f, m_deviceScaleY = 1.0f;
    CQDXDocument* m_pDocument;
    int m_nLastBrushKind = 0;
    BYTE m_lastBrush[12] = {};
    std::vector<QDXPoint> m_pathPoints; // logical units
    std::vector<BYTE> m_pathTypes;
    std::vector<BYTE> m_pathRegion; // logical units
    CQDXShapeGeneral* m_pShape;
    const BYTE* m_pBits;
    DWORD m_nByteSize;
    DWORD m_nRead = 0;
    // Fonts realised so far, by their 92-byte description: a page's texts share a few fonts.
    std::map<std::string, QDXRealisedFont> m_realised;
};
