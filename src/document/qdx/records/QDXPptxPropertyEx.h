#pragma once
// The extended effects of a shape or a text run (record type 94): gradient and picture fills, glow, soft edge,
// outer shadow, reflection, a line fill and a custom geometry. Each is an optional descriptor; three flag words
// say which are there.
#include <vector>

#include "records/QDXIDObject.h"

// On file: the fourth byte first, then red, green, blue.
struct QDXPptxColor
{
    BYTE red, green, blue, extra;
    bool operator==(const QDXPptxColor&) const = default;
};

struct QDXPptxStop
{
    DWORD position;
    QDXPptxColor color;
    bool operator==(const QDXPptxStop&) const = default;
};

struct QDXPptxGlow
{
    float radius;
    QDXPptxColor color;
    bool operator==(const QDXPptxGlow&) const = default;
};

struct QDXPptxEffectBlock
{
    float a, b, c;
    QDXPptxColor color;
    bool operator==(const QDXPptxEffectBlock&) const = default;
};

struct QDXPptxOuterShadow
{
    BYTE flag;
    float value, distance, direction; // degrees
    float scaleX, scaleY; // percent
    float skewX, skewY; // degrees
    DWORD alignment; // 0-8
    QDXPptxColor color;
    bool operator==(const QDXPptxOuterShadow&) const = default;
};

struct QDXPptxReflection
{
    BYTE flag;
    float values[12]; // [1] the distance, [7] the end position in percent
    DWORD word;
    DWORD value; // a byte on file
    bool operator==(const QDXPptxReflection&) const = default;
};

struct QDXPptxTextEffect
{
    BYTE byte0, byte1;
    DWORD width;
    WORD word0;
    DWORD dword1, dword2;
    WORD word1;
    DWORD dword3, dword4;
    BYTE bytes[3]; // the bytes at 32, 33 and 34
    QDXPptxColor color;
    bool operator==(const QDXPptxTextEffect&) const = default;
};

struct QDXPptxGradient
{
    WORD word0, word1;
    DWORD dword0;
    WORD word2;
    WORD pathKind;
    float first;
    std::vector<QDXPptxStop> stops;
    BYTE allocated = 1;
    float second;
    DWORD dword1;
    int32_t rectA[4], rectB[4];
    bool operator==(const QDXPptxGradient&) const = default;
};

struct QDXPptxFillUnion
{
    WORD kind; // 0 none, 1 solid, 3 gradient
    QDXPptxColor color;
    QDXPptxGradient gradient;
    bool operator==(const QDXPptxFillUnion& aOther) const;
};

struct QDXPptxPictureFill
{
    BYTE kind = 6; // 2 or 6
    BYTE bytes[3];
    BYTE byte4, byte5;
    int32_t rectC[4], rectD[4], rectE[4];
    DWORD words[9]; // the last: the length of data A
    std::vector<BYTE> dataA;
    std::vector<BYTE> dataB;
    DWORD flag; // non-zero selects data B
    DWORD last;
    bool operator==(const QDXPptxPictureFill&) const = default;
};

struct QDXPptxBlock1025
{
    BYTE data[1024];
    BYTE last; // the strike kind of a text run
    bool operator==(const QDXPptxBlock1025&) const = default;
};

struct QDXPptxBlock80
{
    BYTE data[80];
    bool operator==(const QDXPptxBlock80&) const = default;
};

struct QDXPptxCommand
{
    BYTE kind; // bit 3 aside: 5 takes two points, 6 three, others one
    BYTE rest[27];
    bool operator==(const QDXPptxCommand&) const = default;
};

struct QDXPptxPath
{
    std::vector<QDXPptxCommand> commands;
    bool operator==(const QDXPptxPath&) const = default;
};

struct QDXPptxGeometry
{
    std::vector<QDXPptxPath> paths;
    bool operator==(const QDXPptxGeometry&) const = default;
};

// Each descriptor is a separate allocation (new), null when absent.
struct QDXPptxPropertySet
{
    QDXPptxGlow* glow = nullptr;
    float* softEdge = nullptr;
    QDXPptxEffectBlock* effectBlock = nullptr;
    QDXPptxOuterShadow* outerShadow = nullptr;
    QDXPptxReflection* reflection = nullptr;
    QDXPptxTextEffect* textEffect = nullptr;
    QDXPptxFillUnion* lineFill = nullptr;
    QDXPptxBlock1025* block1025 = nullptr;
    QDXPptxBlock80* block80 = nullptr;
    QDXPptxGeometry* geometry = nullptr;
    QDXPptxGradient* gradientFill = nullptr;
    QDXPptxPictureFill* pictureFill = nullptr;
    QDXPptxColor* solidColor = nullptr;
};

void QDXFreePropertySet(QDXPptxPropertySet* aSet);
// Unites aRect with the box of its outer shadow (scaled, aligned, skewed, moved); aOwner names the caller in the
// log lines, aPi is the caller's value of pi.
void QDXInflateByOuterShadow(QDXRect& aRect, const QDXPptxOuterShadow& aShadow, double aPi, const char* aOwner);
// Path kind from the two rectangles (1 to 5, else 0); stored in the gradient and returned.
WORD QDXGradientPathKind(QDXPptxGradient* aGradient);
float QDXGradientTakeSecondValue(QDXPptxGradient* aGradient);
int QDXGeometryPointCount(const QDXPptxGeometry* aGeometry);
int QDXGeometryCommandCount(const QDXPptxGeometry* aGeometry);

constexpr DWORD kQDXPptxFillGradient = 0x1, kQDXPptxFillSolid = 0x2, kQDXPptxFillPicture = 0x4;
constexpr DWORD kQDXPptxGlow = 0x1, kQDXPptxOuterShadow = 0x2, kQDXPptxEffectBlock = 0x4, kQDXPptxReflection = 0x8,
                kQDXPptxSoftEdge = 0x10;
constexpr DWORD kQDXPptxTextEffect = 0x1, kQDXPptxLineFill = 0x2, kQDXPptxBlock1025 = 0x4, kQDXPptxBlock80 = 0x8,
                kQDXPptxGeometry = 0x10;

class CQDXPptxPropertyEx : public CQDXIDObject
{
public:
    CQDXPptxPropertyEx();
    ~CQDXPptxPropertyEx() override;
    DWORD GetDataLength() override;
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Each copies the descriptor (null clears it) and sets or clears its flag.
    void SetGlow(const QDXPptxGlow* aGlow);
    void SetSoftEdge(const float* aRadius);
    void SetEffectBlock(const QDXPptxEffectBlock* aBlock);
    void SetOuterShadow(const QDXPptxOuterShadow* aShadow);
    void SetReflection(const QDXPptxReflection* aReflection);
    void SetTextEffect(const QDXPptxTextEffect* aEffect);
    void SetLineFill(const QDXPptxFillUnion* aFill);
    void SetBlock1025(const QDXPptxBlock1025* aBlock);
    void SetBlock80(const QDXPptxBlock80* aBlock);
    void SetGradientFill(const QDXPptxGradient* aGradient);
    void SetPictureFill(const QDXPptxPictureFill* aFill);
    void SetSolidColor(const QDXPptxColor* aColor);
    void SetGeometry(const QDXPptxGeometry* aGeometry);
    void SetAll(const QDXPptxPropertySet& aSet);

    const QDXPptxPropertySet* GetPropertySet() const { return &m_set; }
    DWORD GetFillFlags() const { return m_dwFillFlags; }
    DWORD GetEffectFlags() const { return m_dwEffectFlags; }
    DWORD GetExtraFlags() const { return m_dwExtraFlags; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    DWORD m_dwFillFlags = 0;
    DWORD m_dwEffectFlags = 0;
    DWORD m_dwExtraFlags = 0;
    QDXPptxPropertySet m_set;
};
