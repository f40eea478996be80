#pragma once
// What the PowerPoint read steps keep of a shape before its page records are built: line, fill, shadow, 3-D,
// picture, action and animation records. Owned by the import thread; buffers are the records' own.
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "records/QDXFormats.h"

// A colour as read in the detailed form: type 1 RGB, 2 a scheme or theme slot (index 1..16, -2 none).
struct QDXPptColor
{
    DWORD themeFlag = 0;
    DWORD type = 1;
    int32_t index = -2;
    DWORD rgb = 0;
};

struct QDXPptLine
{
    DWORD visible = 1;
    int16_t dashStyle = -2;
    int16_t lineStyle = -2;
    DWORD foreColor = 0;
    DWORD backColor = 0;
    int16_t pattern = -2;
    float transparency = 0;
    float weight = 0; // points
    int16_t beginStyle = 0;
    DWORD beginLength = 0;
    DWORD beginWidth = 0;
    int16_t endStyle = 0;
    DWORD endLength = 0;
    DWORD endWidth = 0;
    BYTE lineEnd[2] = {}; // first and second line-end byte of the package's line
};

struct QDXPptGradient
{
    int16_t colorType = 0; // 1 one colour, 2 two colours, 3 preset, 4 multi-colour
    int16_t style = 0;
    DWORD variant = 0;
    int16_t shading = 0; // 2 path gradient
    int16_t pathKind = 0;
    float angle = 0; // degrees
    BYTE pptxByte = 0;
    std::vector<QDXFillStop> stops; // position 0..100, red, green, blue, alpha
};

// A picture as captured: a DIB (kind 0) or a JPEG (1) or PNG (2) stream.
struct QDXPptPicture
{
    DWORD cache[4] = {}; // [0] 1 once a bitmap record holds it, [1] that record's id
    int32_t width = 0, height = 0, bitDepth = 0;
    int32_t imageKind = 0;
    int32_t dibSize = 0; // 40 + palette + image bytes; 0 when a stream is kept
    std::vector<BYTE> dib; // bitmap info, palette, bits
    std::vector<BYTE> stream;
    int32_t hasStream = 0;
    DWORD jpeg = 0;
};

struct QDXPptFill
{
    int16_t type = 0; // 1 solid .. 6 picture, -2 not visible, 0 not read
    float transparency = 0;
    QDXPptColor color; // solid
    float solidTransparency = 0;
    int16_t pattern = 0; // pattern fill
    DWORD foreColor = 0, backColor = 0;
    QDXPptGradient gradient;
    int32_t presetTexture = 0;
    QDXPptPicture picture; // texture and picture fills
};

struct QDXPptShadow
{
    int16_t type = -2;
    float offsetX = 0, offsetY = 0; // points
    DWORD color = 0;
    float transparency = 0;
    DWORD obscured = 0;
};

struct QDXPptThreeD
{
    int16_t preset = -2;
    float depth = 0;
    float fieldOfView = 0, zOffset = 0;
    float rotationX = 0, rotationY = 0, rotationZ = 0;
    int16_t camera = 0;
    int16_t bevelTopType = 0;
    float bevelTopInset = 0, bevelTopDepth = 0;
    int16_t bevelBottomType = 0;
    float bevelBottomInset = 0, bevelBottomDepth = 0;
    float contourWidth = 0;
    DWORD contourColor = 0;
    DWORD presetLighting = 0;
    float lightAngle = 0;
    int16_t lightingDirection = 0;
    int16_t lightingSoftness = 0;
    int16_t material = 0;
    int16_t extrusionColorType = 0;
    DWORD extrusionColor = 0;
    DWORD extrusionDirection = 0;
    DWORD perspective = 0;
    int32_t sizes[4] = {}; // points
    BYTE version = 0;
    BYTE present = 0;
};

// One trigger: action -2 none, 0..6 PowerPoint's kinds, 7, 13 or 14 hyperlinks.
struct QDXPptAction
{
    int16_t action = -2;
    std::u16string address;
    int32_t slideIndex = 0;
    DWORD flag = 0;
};

struct QDXPptActionPair
{
    QDXPptAction click;
    QDXPptAction over;
};

struct QDXPptPlaySettings
{
    std::string actionVerb;
    int32_t stopAfterSlides = 0;
    DWORD hideWhileNotPlaying = 0, loopUntilStopped = 0, pauseAnimation = 0, playOnEntry = 0, rewindMovie = 0;
};

struct QDXPptAnimationSettings
{
    DWORD shapeId = 0;
    DWORD animate = 0;
    int32_t order = 0;
    int32_t advanceMode = 0;
    float advanceTime = 0; // seconds
    int32_t entryEffect = 0;
    int32_t afterEffect = 0;
    DWORD dimColor = 0;
    int32_t textLevelEffect = 0;
    int32_t textUnitEffect = 0;
    DWORD animateTextInReverse = 0;
    DWORD animateBackground = 0;
    int32_t chartUnitEffect = 0;
    QDXPptPlaySettings play;
    BYTE trailing = 0;
};
