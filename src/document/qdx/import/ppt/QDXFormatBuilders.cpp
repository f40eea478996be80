#include "import/ppt/QDXFormatBuilders.h"

#include <cstring>

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBitmap.h"
#include "records/QDXFormats.h"
#include "records/QDXRawData.h"
#include "records/QDXStringObject.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
// Twips as the blocks keep them: the 16-bit result, sign-extended.
int32_t Twips16(float aPoints)
{
    return int32_t(int16_t(uint16_t(uint32_t(QDXPointsToTwips(aPoints)))));
}

BYTE Percent(float aFraction)
{
    return BYTE(QDXFloatToInt(aFraction * 100.0f));
}

DWORD AddToPage(CQDXIDObject* aRecord, CQDXDocument* aDocument)
{
    if (aRecord == nullptr)
        return kQDXNoObject;
    if (aDocument == nullptr || aDocument->GetWorkingPage() == nullptr) {
        delete aRecord;
        return kQDXNoObject;
    }
    aRecord->SetDocument(aDocument);
    const DWORD id = aDocument->AddObject(aRecord, 1, 0, nullptr);
    return id == 0 ? kQDXNoObject : id;
}

void Put16(std::vector<BYTE>& aOut, size_t aAt, uint32_t aValue)
{
    aOut[aAt] = BYTE(aValue), aOut[aAt + 1] = BYTE(aValue >> 8);
}

void Put32(std::vector<BYTE>& aOut, size_t aAt, uint32_t aValue)
{
    Put16(aOut, aAt, aValue), Put16(aOut, aAt + 2, aValue >> 16);
}

void PutFloat(std::vector<BYTE>& aOut, size_t aAt, float aValue)
{
    uint32_t bits;
    std::memcpy(&bits, &aValue, 4);
    Put32(aOut, aAt, bits);
}

void Put3(std::vector<BYTE>& aOut, size_t aAt, const BYTE aColor[3])
{
    std::memcpy(&aOut[aAt], aColor, 3);
}

void FillAction(const QDXPptAction& aAction, QDXActionDescriptor& aOut, CQDXDocument* aDocument)
{
    aOut = QDXActionDescriptor{};
    if (aAction.action < 0) {
        aOut.action = 255;
        return;
    }
    aOut.action = BYTE(aAction.action);
    aOut.hyperlinkId = aAction.address.empty() ? kQDXNoObject : QDXAddStringObject(aAction.address, aDocument);
    aOut.mode = aAction.flag != 0 ? 2 : 0;
    aOut.value = DWORD(aAction.slideIndex);
}
} // namespace

int QDXPointsToTwips(float aPoints)
{
    return QDXFloatToInt(aPoints * 20.0f);
}

float QDXTwipsToPoints(int aTwips)
{
    return float(aTwips) / 20.0f;
}

void QDXPointsToTwipsPair(float aX, float aY, int* aOutX, int* aOutY)
{
    if (aOutX != nullptr)
        *aOutX = QDXPointsToTwips(aX);
    if (aOutY != nullptr)
        *aOutY = QDXPointsToTwips(aY);
}

void QDXRectPointsToTwips(float aLeft, float aTop, float aRight, float aBottom, int aOut[4])
{
    aOut[0] = QDXPointsToTwips(aLeft), aOut[1] = QDXPointsToTwips(aTop);
    aOut[2] = QDXPointsToTwips(aRight), aOut[3] = QDXPointsToTwips(aBottom);
}

int QDXToTenths(float aValue)
{
    return QDXRoundFloat(aValue * 10.0f);
}

int QDXToTenMillionths(float aValue)
{
    return QDXSaturateInt(double(aValue) * 10000000.0);
}

void QDXResolveSchemeColor(DWORD aColor, DWORD aType, int aIndex, DWORD aThemeFlag, const QDXPptColorContext* aContext,
                           BYTE aOut[3])
{
    DWORD color = aColor;
    if (aType == 2 && aContext != nullptr && aContext->validMask != 0) {
        if (aContext->scheme == nullptr || (aContext->version > 11 && aThemeFlag != 0)) {
            if (aContext->theme != nullptr && aIndex >= 1 && aIndex <= 16)
                color = aContext->theme[aIndex - 1];
        } else if (aIndex >= 1 && aIndex <= 8) {
            color = aContext->scheme[aIndex - 1];
        }
    }
    QDXColorToRgbTriple(QDXColorRGB(color), aOut);
}

CQDXStrokeLineFormat* QDXMakeLineFormat(const QDXPptLine& aLine)
{
    if (aLine.lineStyle == -2 || aLine.lineStyle == 0)
        return nullptr;
    if (aLine.dashStyle == -2 && aLine.pattern == -2)
        return nullptr;
    QDXLineFormatBlock b{};
    b.first = BYTE(aLine.visible);
    b.style = BYTE(aLine.lineStyle);
    b.width = WORD(QDXPointsToTwips(aLine.weight));
    if (aLine.dashStyle == -2) {
        b.kind = 2;
        b.pattern = BYTE(aLine.pattern);
        QDXColorToRgbTriple(aLine.foreColor, b.foreground);
        QDXColorToRgbTriple(aLine.backColor, b.background);
    } else {
        b.kind = 1;
        b.solidKind = BYTE(aLine.dashStyle);
        QDXColorToRgbTriple(aLine.foreColor, b.color);
        b.transparency = Percent(aLine.transparency);
    }
    b.value2 = aLine.lineEnd[0];
    b.value1 = aLine.lineEnd[1];
    const bool arrows = aLine.beginStyle > 1 || aLine.endStyle > 1;
    b.arrowHeads = arrows ? 1 : 0;
    auto* line = new CQDXStrokeLineFormat;
    line->SetData(b);
    if (arrows) {
        auto* heads = static_cast<QDXArrowHeads*>(QDXAlloc(sizeof(QDXArrowHeads)));
        if (heads == nullptr) {
            delete line;
            return nullptr;
        }
        heads->beginStyle = BYTE(aLine.beginStyle), heads->beginLength = BYTE(aLine.beginLength);
        heads->beginWidth = BYTE(aLine.beginWidth);
        heads->endStyle = BYTE(aLine.endStyle), heads->endLength = BYTE(aLine.endLength);
        heads->endWidth = BYTE(aLine.endWidth);
        line->SetArrowHeads(heads);
    }
    return line;
}

CQDXFillFormat* QDXMakeFillFormat(QDXPptFill& aFill, const QDXPptColorContext* aContext, CQDXDocument* aDocument)
{
    if (aFill.type < 1 || aFill.type > 6)
        return nullptr;
    QDXFillFormatBlock b{};
    b.kind = BYTE(aFill.type);
    b.value = aFill.transparency;
    switch (aFill.type) {
    case 1:
        QDXResolveSchemeColor(aFill.color.rgb, aFill.color.type, aFill.color.index, aFill.color.themeFlag, aContext,
                              b.color);
        b.transparency = Percent(aFill.solidTransparency);
        break;
    case 2:
        b.pattern = BYTE(aFill.pattern);
        QDXColorToRgbTriple(aFill.foreColor, b.foreground);
        QDXColorToRgbTriple(aFill.backColor, b.background);
        break;
    case 3: {
        const QDXPptGradient& g = aFill.gradient;
        b.gradient[0] = BYTE(g.colorType), b.gradient[1] = BYTE(g.style), b.gradient[2] = BYTE(g.variant);
        b.gradient[3] = g.pptxByte, b.gradient[4] = BYTE(g.shading), b.gradient[5] = BYTE(g.pathKind);
        b.gradientValue = g.angle;
        b.stopCount = DWORD(g.stops.size());
        b.stops = g.stops.empty() ? nullptr : g.stops.data();
        break;
    }
    case 4:
    case 6: {
        const DWORD id = QDXAddPictureBitmap(aFill.picture, aDocument);
        if (id == kQDXNoObject) {
            QDXTrace("QDX QDXMakeFillFormat(). no bitmap for fill kind %d", int(aFill.type));
            return nullptr;
        }
        b.pictureId = id;
        break;
    }
    default:
        break;
    }
    auto* fill = new CQDXFillFormat;
    fill->SetData(b);
    if (b.stopCount > 0 && fill->GetStops().m_nLength != b.stopCount * sizeof(QDXFillStop)) {
        delete fill;
        return nullptr;
    }
    return fill;
}

CQDXShadowFormat* QDXMakeShadowFormat(const QDXPptShadow& aShadow)
{
    if (aShadow.type < 1 || aShadow.type > 20)
        return nullptr;
    QDXShadowFormatBlock b{};
    b.type = BYTE(aShadow.type);
    b.transparency = Percent(aShadow.transparency);
    b.source = BYTE(aShadow.obscured);
    QDXColorToRgbTriple(aShadow.color, b.color);
    b.offsetX = int16_t(Twips16(aShadow.offsetX));
    b.offsetY = int16_t(Twips16(aShadow.offsetY));
    auto* shadow = new CQDXShadowFormat;
    shadow->SetData(b);
    return shadow;
}

CQDXThreeDFormat* QDXMakeThreeDFormat(const QDXPptThreeD& aThreeD)
{
    if (aThreeD.preset < 1 || aThreeD.preset > 20)
        return nullptr;
    const auto tenths = [](float aAngle) { return WORD(uint32_t(QDXToTenths(aAngle))); };
    QDXThreeDFormatBlock b{};
    b.preset = BYTE(aThreeD.preset);
    b.depth = Twips16(aThreeD.depth) + 600;
    b.rotation1 = tenths(aThreeD.rotationX);
    b.rotation2 = tenths(aThreeD.rotationY);
    b.presets[0] = BYTE(aThreeD.lightingDirection);
    b.presets[1] = BYTE(aThreeD.lightingSoftness);
    b.presets[2] = BYTE(aThreeD.material);
    b.presets[3] = BYTE(aThreeD.extrusionColorType);
    b.byte1 = BYTE(aThreeD.extrusionDirection);
    QDXColorToRgbTriple(aThreeD.extrusionColor, b.extrusionColor);
    b.extrusionColorType = BYTE(aThreeD.perspective); // offset 40 carries the perspective
    b.extent.left = Twips16(float(aThreeD.sizes[0]));
    b.extent.top = Twips16(float(aThreeD.sizes[1]));
    b.extent.right = Twips16(float(aThreeD.sizes[2]));
    b.extent.bottom = Twips16(float(aThreeD.sizes[3]));
    b.byte2 = aThreeD.version;
    b.rotation3 = tenths(aThreeD.rotationZ);
    b.byte3 = BYTE(aThreeD.camera);
    b.byte4 = BYTE(aThreeD.bevelTopType);
    b.length1 = Twips16(aThreeD.bevelTopInset) + 600;
    b.length2 = Twips16(aThreeD.bevelTopDepth) + 600;
    b.byte5 = BYTE(aThreeD.bevelBottomType);
    b.length3 = Twips16(aThreeD.bevelBottomInset) + 600;
    b.length4 = Twips16(aThreeD.bevelBottomDepth) + 600;
    b.length5 = Twips16(aThreeD.contourWidth) + 600;
    QDXColorToRgbTriple(aThreeD.contourColor, b.contourColor);
    b.word = int32_t(aThreeD.presetLighting);
    b.tenths = tenths(aThreeD.lightAngle);
    auto* threeD = new CQDXThreeDFormat;
    threeD->SetData(b);
    return threeD;
}

CQDXActionSettings* QDXMakeActionSettings(const QDXPptActionPair& aActions, CQDXDocument* aDocument)
{
    if (aActions.click.action == 0 && aActions.over.action == 0)
        return nullptr;
    QDXActionSettingsBlock b{};
    FillAction(aActions.click, b.click, aDocument);
    FillAction(aActions.over, b.over, aDocument);
    auto* actions = new CQDXActionSettings;
    actions->SetData(b);
    return actions;
}

CQDXAnimationSettings* QDXMakeAnimationSettings(const QDXPptAnimationSettings& aSettings, bool aTextShape, bool aChart)
{
    if (aSettings.entryEffect < 257)
        return nullptr;
    QDXAnimationSettingsBlock b{};
    b.value = DWORD(aSettings.order);
    b.value2 = BYTE(aSettings.advanceMode);
    b.advanceTime = DWORD(QDXFloatToInt(aSettings.advanceTime)) * 1000u;
    b.entryEffect = WORD(aSettings.entryEffect);
    b.value3 = aSettings.trailing;
    b.word = 0xFFFFFFFFu;
    const QDXPptPlaySettings& p = aSettings.play;
    b.flags = BYTE((p.playOnEntry != 0 ? 1 : 0) | (p.pauseAnimation != 0 ? 2 : 0) | (p.loopUntilStopped != 0 ? 4 : 0) |
                   (p.rewindMovie != 0 ? 8 : 0) | (p.hideWhileNotPlaying != 0 ? 16 : 0));
    b.value4 = BYTE(aSettings.afterEffect);
    QDXColorToRgbTriple(aSettings.dimColor, b.dimColor);
    if (aTextShape) {
        b.effect[0] = BYTE(aSettings.textLevelEffect);
        b.effect[1] = BYTE(aSettings.textUnitEffect);
        b.effect[2] = BYTE(aSettings.animateTextInReverse);
        b.effect[3] = BYTE(aSettings.animateBackground);
    } else if (aChart) {
        b.effect[0] = BYTE(aSettings.chartUnitEffect);
    }
    auto* animation = new CQDXAnimationSettings;
    animation->SetData(b);
    return animation;
}

CQDXStringObject* QDXMakeStringObject(const std::u16string& aText)
{
    auto* text = new CQDXStringObject;
    QDXStringHeader h{};
    h.encoding = 1;
    h.count = DWORD(aText.size());
    text->SetData(h);
    if (!text->SetString(aText.data(), true, DWORD(aText.size()))) {
        delete text;
        return nullptr;
    }
    return text;
}

CQDXBitmap* QDXMakeBitmap(const QDXPptPicture& aPicture)
{
    if (aPicture.hasStream == 0 || aPicture.stream.empty())
        return nullptr;
    if (aPicture.imageKind != 1 && aPicture.imageKind != 2)
        return nullptr;
    const bool jpeg = aPicture.imageKind == 1;
    QDXBitmapHeader h{};
    h.width = WORD(aPicture.width);
    h.height = WORD(aPicture.height);
    h.bitsPerPixel = jpeg ? 24 : 8;
    h.pictureKind = jpeg ? 8 : 9;
    h.compressedLength = 0;
    h.headerLength = DWORD(aPicture.dibSize);
    auto* bitmap = new CQDXBitmap;
    bitmap->SetData(h);
    if (!bitmap->SetBitmapData(nullptr, 0, aPicture.stream.data(), DWORD(aPicture.stream.size()), nullptr, 0)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

DWORD QDXAddLineFormat(const QDXPptLine& aLine, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeLineFormat(aLine), aDocument);
}

DWORD QDXAddFillFormat(QDXPptFill& aFill, const QDXPptColorContext* aContext, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeFillFormat(aFill, aContext, aDocument), aDocument);
}

DWORD QDXAddShadowFormat(const QDXPptShadow& aShadow, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeShadowFormat(aShadow), aDocument);
}

DWORD QDXAddThreeDFormat(const QDXPptThreeD& aThreeD, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeThreeDFormat(aThreeD), aDocument);
}

DWORD QDXAddActionSettings(const QDXPptActionPair& aActions, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeActionSettings(aActions, aDocument), aDocument);
}

DWORD QDXAddAnimationSettings(const QDXPptAnimationSettings& aSettings, bool aTextShape, bool aChart,
                              CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeAnimationSettings(aSettings, aTextShape, aChart), aDocument);
}

DWORD QDXAddRawData(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument)
{
    if (aBytes == nullptr || aCount == 0)
        return kQDXNoObject;
    auto* raw = new CQDXRawData;
    if (!raw->SetRawData(aBytes, aCount)) {
        delete raw;
        return kQDXNoObject;
    }
    return AddToPage(raw, aDocument);
}

DWORD QDXAddPictureBitmap(QDXPptPicture& aPicture, CQDXDocument* aDocument)
{
    aPicture.cache[0] = 0;
    DWORD id = kQDXNoObject;
    if (aPicture.hasStream != 0) {
        id = AddToPage(QDXMakeBitmap(aPicture), aDocument);
    } else if (aPicture.width > 0 && aPicture.height > 0 && aPicture.dibSize > 0 &&
               size_t(aPicture.dibSize) <= aPicture.dib.size()) {
        // Header and palette: 40 + entries x 4, the entries from the header or 2^depth up to 8 bits.
        const BYTE* dib = aPicture.dib.data();
        uint32_t used = 0;
        if (aPicture.dib.size() >= 40)
            std::memcpy(&used, dib + 32, 4);
        const uint64_t depth = uint64_t(uint32_t(aPicture.bitDepth));
        uint64_t entries = used != 0 ? used : (depth >= 1 && depth <= 8 ? (uint64_t(1) << depth) : 0);
        const uint64_t headBytes = 40 + entries * 4;
        const uint64_t imageBytes = (depth * uint64_t(aPicture.width) + 31) / 32 * 4 * uint64_t(aPicture.height);
        if (headBytes + imageBytes <= uint64_t(aPicture.dibSize))
            id = QDXAddBitmap(dib, DWORD(headBytes), dib + headBytes, DWORD(imageBytes), aDocument);
    }
    if (id == kQDXNoObject)
        return kQDXNoObject;
    aPicture.cache[0] = 1;
    aPicture.cache[1] = id;
    return id;
}

DWORD QDXAddStringObject(const std::u16string& aText, CQDXDocument* aDocument)
{
    return AddToPage(QDXMakeStringObject(aText), aDocument);
}

DWORD QDXAddMediaData(const BYTE* aBytes, DWORD aCount, CQDXDocument* aDocument)
{
    (void)aBytes, (void)aCount, (void)aDocument;
    return kQDXNoObject;
}

std::array<BYTE, 6> QDXArrowBlockBytes(const CQDXStrokeLineFormat& aLine)
{
    std::array<BYTE, 6> out{};
    if (const QDXArrowHeads* a = aLine.GetArrowHeads())
        out = {a->beginStyle, a->beginLength, a->beginWidth, a->endStyle, a->endLength, a->endWidth};
    return out;
}

std::vector<BYTE> QDXFormatBlockBytes(CQDXIDObject* aRecord)
{
    if (aRecord == nullptr)
        return {};
    std::vector<BYTE> out;
    switch (aRecord->GetType()) {
    case 83: {
        const QDXLineFormatBlock& b = *static_cast<CQDXStrokeLineFormat*>(aRecord)->GetHeader();
        out.assign(28, 0);
        out[12] = b.first, out[13] = b.kind, out[14] = b.solidKind, out[15] = b.style;
        Put16(out, 16, b.width);
        if (b.kind == 2) {
            out[18] = b.pattern;
            Put3(out, 19, b.foreground);
            Put3(out, 22, b.background);
        } else {
            Put3(out, 18, b.color);
            out[21] = b.transparency;
        }
        out[25] = b.arrowHeads, out[26] = b.value1, out[27] = b.value2;
        break;
    }
    case 82: {
        const QDXFillFormatBlock& b = *static_cast<CQDXFillFormat*>(aRecord)->GetHeader();
        out.assign(40, 0);
        out[12] = b.kind;
        PutFloat(out, 16, b.value);
        if (b.kind == 1) {
            Put3(out, 20, b.color);
            out[23] = b.transparency;
        } else if (b.kind == 2) {
            out[20] = b.pattern;
            Put3(out, 21, b.foreground);
            Put3(out, 24, b.background);
        } else if (b.kind == 3) {
            std::memcpy(&out[20], b.gradient, 6);
            PutFloat(out, 28, b.gradientValue);
            Put32(out, 32, b.stopCount);
        } else if (b.kind == 4 || b.kind == 6) {
            Put32(out, 20, b.pictureId);
        }
        break;
    }
    case 86: {
        const QDXShadowFormatBlock& b = *static_cast<CQDXShadowFormat*>(aRecord)->GetHeader();
        out.assign(24, 0);
        out[12] = b.type, out[13] = b.transparency, out[14] = b.source;
        Put3(out, 15, b.color);
        Put16(out, 18, uint16_t(b.offsetX));
        Put16(out, 20, uint16_t(b.offsetY));
        break;
    }
    case 87: {
        const QDXThreeDFormatBlock& b = *static_cast<CQDXThreeDFormat*>(aRecord)->GetHeader();
        out.assign(104, 0);
        out[12] = b.preset;
        Put32(out, 16, uint32_t(b.depth));
        PutFloat(out, 20, b.value1);
        PutFloat(out, 24, b.value2);
        Put16(out, 28, b.rotation1);
        Put16(out, 30, b.rotation2);
        std::memcpy(&out[32], b.presets, 4);
        out[36] = b.byte1;
        Put3(out, 37, b.extrusionColor);
        out[40] = b.extrusionColorType;
        Put32(out, 44, uint32_t(b.extent.left));
        Put32(out, 48, uint32_t(b.extent.top));
        Put32(out, 52, uint32_t(b.extent.right));
        Put32(out, 56, uint32_t(b.extent.bottom));
        out[60] = b.byte2;
        Put16(out, 62, b.rotation3);
        out[64] = b.byte3, out[65] = b.byte4;
        Put32(out, 68, uint32_t(b.length1));
        Put32(out, 72, uint32_t(b.length2));
        out[76] = b.byte5;
        Put32(out, 80, uint32_t(b.length3));
        Put32(out, 84, uint32_t(b.length4));
        Put32(out, 88, uint32_t(b.length5));
        Put3(out, 92, b.contourColor);
        Put32(out, 96, uint32_t(b.word));
        Put16(out, 100, b.tenths);
        break;
    }
    case 84: {
        const QDXActionSettingsBlock& b = *static_cast<CQDXActionSettings*>(aRecord)->GetHeader();
        out.assign(68, 0);
        const auto put = [&out](size_t aAt, const QDXActionDescriptor& aAction) {
            out[aAt] = aAction.action;
            Put32(out, aAt + 4, aAction.hyperlinkId);
            out[aAt + 8] = aAction.mode;
            Put32(out, aAt + 12, aAction.value);
        };
        put(12, b.click);
        put(40, b.over);
        break;
    }
    case 85: {
        const QDXAnimationSettingsBlock& b = *static_cast<CQDXAnimationSettings*>(aRecord)->GetHeader();
        out.assign(48, 0);
        Put32(out, 12, b.value);
        out[16] = b.value2;
        Put32(out, 20, b.advanceTime);
        Put16(out, 24, b.entryEffect);
        out[28] = b.value3;
        Put32(out, 32, b.word);
        out[36] = b.flags, out[37] = b.value4;
        Put3(out, 38, b.dimColor);
        std::memcpy(&out[41], b.effect, 4);
        break;
    }
    case 48: {
        const QDXStringHeader& h = static_cast<CQDXStringObject*>(aRecord)->GetHeader();
        out.assign(20, 0);
        Put32(out, 12, h.encoding);
        Put32(out, 16, h.count);
        break;
    }
    case 34: {
        const QDXBitmapHeader& h = static_cast<CQDXBitmap*>(aRecord)->GetHeader();
        out.assign(36, 0);
        Put16(out, 12, h.width);
        Put16(out, 14, h.height);
        out[16] = h.bitsPerPixel, out[17] = h.pictureKind;
        Put16(out, 18, h.compression);
        out[20] = h.further;
        Put32(out, 24, h.compressedLength);
        Put32(out, 28, h.headerLength);
        break;
    }
    default:
        return {};
    }
    out[0] = BYTE(aRecord->GetType());
    return out;
}
