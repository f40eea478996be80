#pragma once
// The format records of an imported shape (fill 82, line 83, action 84, animation 85, shadow 86, 3-D 87), the
// bitmaps (34), raw data (16) and strings (48) they refer to, and the unit and colour conversions they share.
// Make... give a new record the caller owns, or null when there is nothing to make; Add... give the record to the
// document's working page (equal records shared) and return its id, kQDXNoObject (-1) when nothing was added.
// Import thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "import/emf/QDXMetaRecords.h"
#include "import/ppt/QDXPptRecords.h"

class CQDXDocument;
class CQDXIDObject;
class CQDXFillFormat;
class CQDXStrokeLineFormat;
class CQDXShadowFormat;
class CQDXThreeDFormat;
class CQDXActionSettings;
class CQDXAnimationSettings;
class CQDXStringObject;
class CQDXBitmap;

// The colour tables a group is converted with: the slide's eight scheme colours and, for PowerPoint above 11,
// its sixteen theme slots (twelve theme colours, then four scheme copies). The tables stay the importer's.
struct QDXPptColorContext
{
    DWORD validMask;
    DWORD zero;
    DWORD version;
    const COLORREF* scheme; // 8 entries, or null
    const COLORREF* theme; // 16 entries, or null
};

int QDXPointsToTwips(float aPoints);
float QDXTwipsToPoints(int aTwips);
void QDXPointsToTwipsPair(float aX, float aY, int* aOutX, int* aOutY);
void QDXRectPointsToTwips(float aLeft, float aTop, float aRight, float aBottom, int aOut[4]);
int QDXToTenths(float aValue);
int QDXToTenMillionths(float aValue);

// The three colour bytes of a read colour.
void QDXResolveSchemeColor(DWORD aColor, DWORD aType, int aIndex, DWORD aThemeFlag, const QDXPptColorContext* aContext,
                           BYTE aOut[3]);

CQDXStrokeLineFormat* QDXMakeLineFormat(const QDXPptLine& aLine);
// Texture and picture fills add their picture as a bitmap record first.
CQDXFillFormat* QDXMakeFillFormat(QDXPptFill& aFill, const QDXPptColorContext* aContext, CQDXDocument* aDocument);
CQDXShadowFormat* QDXMakeShadowFormat(const QDXPptShadow& aShadow);
CQDXThreeDFormat* QDXMakeThreeDFormat(const QDXPptThreeD& aThreeD);
// Hyperlink addresses become string records on the working page.
CQDXActionSettings* QDXMakeActionSettings(const QDXPptActionPair& aActions, CQDXDocument* aDocument);
CQDXAnimationSettings* QDXMakeAnimationSettings(const QDXPptAnimationSettings& aSettings, bool aTextShape, bool aChart);
CQDXStringObject* QDXMakeStringObject(const std::u16string& aText);
// A JPEG or PNG stream's bitmap; a DIB goes through QDXAddPictureBitmap.
CQDXBitmap* QDXMakeBitmap(const QDXPptPicture& aPicture);

DWORD QDXAddLineFormat(const QDXPptLine& aLine, CQDXDocument* aDocument);
DWORD QDXAddFillFormat(QDXPptFill& aFill, const QDXPptColorContext* aContext, CQDXDocument* aDocument);
DWORD QDXAddShadowFormat(const QDXPptShadow& aShadow, CQDXDocument* aDocument);
DWORD QDXAddThreeDFormat(const QDXPptThreeD& aThreeD, CQDXDocument* aDocument);
DWORD QDXAddActionSettings(const QDXPptActionPair& aActions, CQDXDocument* aDocument);
DWORD QDXAddAnimationSettings(const QDXPptAnimationSettings& aSettings, bool aTextShape, bool aChart,
                              CQDXDocument* aDocument);
DWORD QDXAddRawData(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument);
// Marks the picture with the record's id: cache[0] 1 and cache[1] the id on success, cache[0] 0 otherwise.
DWORD QDXAddPictureBitmap(QDXPptPicture& aPicture, CQDXDocument* aDocument);
DWORD QDXAddStringObject(const std::u16string& aText, CQDXDocument* aDocument);
DWORD QDXAddMediaData(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument);

// A record's block as it is laid out for viewers of the 32-bit form: type at 0, head bytes 1..11 zero, fields at
// their offsets; the fill's stop pointer (36..39) is zero, the stops travel with the record. Empty for records
// that have no such block.
std::vector<BYTE> QDXFormatBlockBytes(CQDXIDObject* aRecord);
// The line record's six arrow-head bytes in block order: begin style, length, width, end style, length, width.
std::array<BYTE, 6> QDXArrowBlockBytes(const CQDXStrokeLineFormat& aLine);
