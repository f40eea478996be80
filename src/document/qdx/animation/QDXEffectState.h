#pragma once
// What an effect routine reads and changes: the placement, progress, colours and text styles of a shape group
// or a paragraph while its chain of effects is applied.
#include "util/QDXGeometry.h"

struct QDXEffectState
{
    QDXRect bounds; // the target when the chain began
    int32_t x, y;
    int32_t width, height;
    float rotation; // tenths of a degree
    float transparency; // 0 opaque .. 100 invisible
    DWORD flags; // the bits of QDXDrawState's flags
    int32_t percent;
    int32_t centreX, centreY;
    BYTE lineColorIn[3];
    BYTE lineColor[3];
    BYTE fillColorIn[3];
    BYTE fillColor[3];
    char fontName[50];
    float textScale;
    BYTE bold, italic, underline;
};

constexpr DWORD kQDXStatePosition = 0x1, kQDXStateSize = 0x2, kQDXStateRotation = 0x4, kQDXStateTransparency = 0x8,
                kQDXStateClip = 0x10, kQDXStateLineColor = 0x20, kQDXStateFillColor = 0x40, kQDXStateFontName = 0x80,
                kQDXStateTextScale = 0x100, kQDXStateBold = 0x200, kQDXStateItalic = 0x400, kQDXStateUnderline = 0x800;
