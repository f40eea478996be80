#pragma once
// Colours of a presentation part: the theme's slots, the master's colour map, and colour elements with their
// modifiers resolved into one value.
#include <map>
#include <string>

#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"

class CXMLElement;

struct QDXPptxColorValue
{
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE alpha; // 255 opaque
};

// Slots as COLORREF (red in the low byte); the map takes a "clrMap" name to the slot it stands for.
struct QDXPptxColorScheme
{
    int m_bValid;
    COLORREF accent1, accent2, accent3, accent4, accent5, accent6;
    COLORREF lt1, lt2, dk1, dk2, hlink, folHlink;
    std::map<std::string, std::string>* m_pColorMap;
};

struct QDXPptxContext
{
    QDXPptxColorScheme* m_pScheme;
    void* m_pBackground;
    char m_szPackage[256];
    char m_szSlidePath[256];
    int m_nShapeId;
};

QDXPptxColorScheme* QDXNewColorScheme();
void QDXFreeColorScheme(QDXPptxColorScheme* aScheme);
void QDXResetColorScheme(QDXPptxColorScheme* aScheme);
bool QDXIsColorSchemeReady(const QDXPptxColorScheme* aScheme);
QDXPptxContext* QDXNewPptxContext();
void QDXFreePptxContext(QDXPptxContext*& aContext);
bool QDXIsPptxContextReady(const QDXPptxContext* aContext);

int QDXParseDecimal(const char* aText);
int QDXParseHex(const char* aText);
// Hue in degrees 0..360, saturation and luminance in percent 0..100.
void QDXRgbBytesToHsl(BYTE aRed, BYTE aGreen, BYTE aBlue, float& aHue, float& aSat, float& aLum);
void QDXHslToRgb(float aHue, float aSat, float aLum, BYTE& aRed, BYTE& aGreen, BYTE& aBlue);
std::string QDXReadValAttribute(const CXMLElement* aElement);
bool QDXGetThemeColorByName(COLORREF* aOut, const QDXPptxColorScheme* aScheme, const char* aName);
// False only for a null element or a context that is not ready; a colour that cannot be resolved is black.
bool QDXReadPptxColor(QDXPptxColorValue* aOut, const CXMLElement* aElement, const QDXPptxContext* aContext);
