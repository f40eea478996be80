// Drawing of shape groups and general shapes: the group renders its shapes into a cache canvas and blends it
// with its animation state; general shapes replay their drawing records or blend their picture into that canvas,
// and picture shapes blend their bitmap record.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBitmap.h"
#include "records/QDXEffect.h"
#include "records/QDXRawData.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXDib.h"
#include "util/QDXJpegLib.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXMatrix.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

constexpr XFORM kShapeIdentity{1, 0, 0, 1, 0, 0};
// In pixels: 4096 by 4096 is exactly the limit and still passes.
constexpr int64_t kGroupCanvasLimit = 16 * 1024 * 1024;

bool ShapeSameOverrides(const QDXDrawState& aOne, const QDXDrawState& aOther)
{
    // Compares what changes the look of the drawn shapes. A new place, rotation or transparency
    // does not count as a difference. The font name is compared up to its terminator, so leftover
    // bytes behind it do not matter.
    return std::memcmp(aOne.lineColor, aOther.lineColor, 3) == 0 &&
           std::memcmp(aOne.fillColor, aOther.fillColor, 3) == 0 && aOne.textScale == aOther.textScale &&
           aOne.bold == aOther.bold && aOne.italic == aOther.italic && aOne.underline == aOther.underline &&
           std::strncmp(aOne.fontName, aOther.fontName, sizeof(aOne.fontName)) == 0;
}

void ShapeToMmText(HDC aDc)
{
    // Afterwards one unit is one pixel, counted from the canvas corner. The old mapping is lost,
    // so a caller that needs it again must save the DC first.
    SetMapMode(aDc, MM_TEXT);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
}

// Constant alpha of a transparency percentage, with or without the source's own alpha.
DWORD ShapeBlendWord(int aTransparency, bool aPerPixel)
{
    // The layout is that of a BLENDFUNCTION in one word: the constant alpha in bits 16 to 23, the
    // per-pixel flag in the top byte. An alpha of 128 with per-pixel alpha is 0x01800000.
    return (aPerPixel ? 0x01000000u : 0u) | DWORD(QDXTransparencyToAlpha(aTransparency)) << 16;
}

// The pixels of a picture (blue, green, red, alpha rows, top down) premultiplied in a canvas of their own and
// blended onto aTarget at aAt with aSize.
void ShapeBlendPixels(CQDXDibSection& aTarget, const BYTE* aPixels, uint32_t aWidth, uint32_t aHeight, POINT aAt,
                      SIZE aSize)
{
    if (aPixels == nullptr || aWidth == 0 || aHeight == 0)
        return;
    CQDXDibSection picture(aTarget.GetDC());
    if (!picture.QDXCreateDibSection(int(aWidth), int(aHeight)) || !picture.HasPixels())
        return;
    // The pixels are copied first because premultiplying changes them in place, and the decoded
    // picture may be drawn again later.
    std::memcpy(picture.GetBits(), aPixels, size_t(aWidth) * aHeight * 4);
    picture.QDXRGBForAlphaBlend();
    HDC dc = aTarget.GetDC();
    // aAt and aSize are already in pixels, so the page mapping is set aside for the blend;
    // otherwise they would be scaled a second time.
    const int saved = SaveDC(dc);
    ShapeToMmText(dc);
    aTarget.QDXAlphaBlend(aAt.x, aAt.y, aSize.cx, aSize.cy, &picture, 0, 0, int(aWidth), int(aHeight), kQDXBlendOpaque);
    RestoreDC(dc, saved);
}

// The header, colour table and rows of a packed bitmap, checked against its length.
const BITMAPINFO* ShapeCheckedPacked(const BYTE* aInfo, int64_t aLength, const BYTE** aBits)
{
    // aBits is written on success alone. Both results point into aInfo, so they last no longer
    // than the caller's buffer.
    if (aInfo == nullptr || aLength < 40)
        return nullptr;
    const BYTE* info = aInfo;
    const auto& h = *reinterpret_cast<const QDXBitmapInfoHeader*>(info);
    // A negative height marks rows stored top down, so its size is what counts. Widening it first
    // keeps the lowest 32-bit value from overflowing when the sign is dropped.
    const int64_t width = h.biWidth, height = std::llabs(int64_t(h.biHeight));
    const int bits = h.biBitCount;
    // The limit of 100000 a side also keeps the products below well inside 64 bits. Compressed
    // rows are refused, since their length would not follow from the width.
    if (h.biSize != 40 || width <= 0 || height <= 0 || width > 100000 || height > 100000 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || h.biCompression != 0)
        return nullptr;
    // Up to 8 bits a pixel there is a colour table; a count of 0 means the full one, such as 256
    // entries for 8 bits.
    const int64_t colours = bits <= 8 ? (h.biClrUsed != 0 ? int64_t(h.biClrUsed) : int64_t(1) << bits) : 0;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    const int64_t at = 40 + colours * 4;
    // A 10 by 10 picture of 8 bits with a full table needs 40 + 1024 + 12 * 10 = 1184 bytes; a
    // shorter buffer is refused before a row is read.
    if (colours > 256 || at + stride * height > aLength)
        return nullptr;
    *aBits = aInfo + at;
    return reinterpret_cast<const BITMAPINFO*>(info);
}

// The same of a decoded bitmap file, past its 14-byte file header.
const BITMAPINFO* ShapeCheckedDib(const BYTE* aFile, int aLength, const BYTE** aBits)
{
    // Room for both headers is needed before the inner one may be looked at.
    if (aFile == nullptr || aLength < 14 + 40)
        return nullptr;
    return ShapeCheckedPacked(aFile + 14, int64_t(aLength) - 14, aBits);
}

// A picture's pixels (blue, green, red, alpha rows, top down) onto the canvas at the state's place and size.
void ShapeBlendPicture(CQDXDibSection& aCanvas, const BYTE* aPixels, uint32_t aWidth, uint32_t aHeight, POINT aAt,
                       const QDXDrawState& aState)
{
    HDC dc = aCanvas.GetDC();
    // Place and size are converted while the canvas still has its page mapping, because
    // ShapeBlendPixels works in pixels.
    POINT device{};
    QDXLogToDevPoint(dc, &aAt, 1, &device, 1);
    SIZE size = QDXLogToDevSize(dc, SIZE{aState.width, aState.height});
    // A very thin picture can round to 0 pixels; it is kept at one so that it still shows.
    size.cx = std::max<LONG>(size.cx, 1), size.cy = std::max<LONG>(size.cy, 1);
    try {
        ShapeBlendPixels(aCanvas, aPixels, aWidth, aHeight, device, size);
    } catch (int) {
        // The failure stops here, so the other shapes of the group are still drawn.
        QDXTrace("ShapeBlendPicture. No canvas of %u x %u", unsigned(aWidth), unsigned(aHeight));
    }
}

// A packed bitmap (header, colour table, rows) stretched into an opaque layer of the state's device size and
// blended at its place, turned about its centre by the state's rotation, faded by its transparency.
void ShapeStretchPacked(CQDXDibSection& aCanvas, const QDXDrawState& aState, const BITMAPINFO* aInfo, const BYTE* aBits,
                        const char* aName)
{
    HDC dc = aCanvas.GetDC();
    // The centre is converted along with the corner because the turn below is made in device
    // pixels, after the page mapping has been dropped.
    POINT logical[2] = {{aState.left, aState.top}, {aState.centerX, aState.centerY}};
    POINT device[2]{};
    QDXLogToDevPoint(dc, logical, 2, device, 1);
    SIZE size = QDXLogToDevSize(dc, SIZE{aState.width, aState.height});
    size.cx = std::max<LONG>(size.cx, 1), size.cy = std::max<LONG>(size.cy, 1);
    try {
        CQDXDibSection picture(dc);
        picture.QDXCreateDibSection(size.cx, size.cy);
        // HALFTONE averages the source pixels when the picture shrinks, instead of dropping rows
        // and columns.
        const int stretch = SetStretchBltMode(picture.GetDC(), HALFTONE);
        StretchDIBits(picture.GetDC(), 0, 0, size.cx, size.cy, 0, 0, aInfo->bmiHeader.biWidth,
                      std::abs(aInfo->bmiHeader.biHeight), aBits, aInfo, DIB_RGB_COLORS, SRCCOPY);
        SetStretchBltMode(picture.GetDC(), stretch);
        // Opaque pixels faded by the constant alpha: colour and alpha scale together, so a faded picture stays a
        // consistent premultiplied pixel.
        DWORD* p = picture.GetBits();
        // The stretch gives no usable alpha; with 0 left there, the per-pixel blend would take the
        // picture for transparent.
        for (size_t i = 0, n = picture.GetPixelCount(); i < n; ++i)
            p[i] |= 0xFF000000u;
        // Saved before the mapping, the graphics mode and the world transform change, so one
        // RestoreDC undoes all three.
        const int saved = SaveDC(dc);
        ShapeToMmText(dc);
        // A world transform that turns is accepted only in the advanced graphics mode, so the mode
        // comes first.
        SetGraphicsMode(dc, GM_ADVANCED);
        CQDXMatrix turn;
        // The rotation is in tenths of a degree, so 900 is a quarter turn. Without one the matrix
        // stays as constructed.
        if (aState.rotation != 0)
            turn.RotateAbout(QDXTenthDegreeToRadian(short(aState.rotation)), float(device[1].x), float(device[1].y));
        const XFORM world{turn.m11, turn.m12, turn.m21, turn.m22, turn.dx, turn.dy};
        SetWorldTransform(dc, &world);
        aCanvas.QDXAlphaBlend(device[0].x, device[0].y, size.cx, size.cy, &picture, 0, 0, size.cx, size.cy,
                              ShapeBlendWord(aState.transparency, true));
        RestoreDC(dc, saved);
    } catch (int) {
        QDXTrace("%s. No canvas of %ld x %ld", aName, long(size.cx), long(size.cy));
    }
}

// A whole JPEG file decoded and drawn as ShapeStretchPacked draws.
void ShapeBlendJpeg(CQDXDibSection& aCanvas, const QDXDrawState& aState, const BYTE* aData, DWORD aLength,
                    const char* aName)
{
    // The decoder takes its length as an int, so a longer one is refused before the cast.
    if (aData == nullptr || aLength > 0x7FFFFFFFu)
        return;
    BYTE* file = nullptr;
    int length = 0;
    CQDXJpegLib& lib = CQDXJpegLib::Shared();
    // A failed decode may still hand back a buffer, which goes back to the library that made it.
    if (lib.JPEGtoBMP(aData, int(aLength), &file, &length) == -1 || file == nullptr) {
        if (file != nullptr)
            lib.FreeMemory(file);
        QDXTrace("%s. The picture does not decode", aName);
        return;
    }
    const BYTE* bits = nullptr;
    const BITMAPINFO* info = ShapeCheckedDib(file, length, &bits);
    if (info == nullptr)
        QDXTrace("%s. The decoded bitmap is damaged", aName);
    else
        ShapeStretchPacked(aCanvas, aState, info, bits, aName);
    // The header and rows checked above point into this buffer, so it can go only after the
    // drawing.
    lib.FreeMemory(file);
}

void ShapeStretchBitmap(CQDXDibSection& aCanvas, const QDXDrawState& aState, const CQDXBitmap* aBitmap)
{
    DWORD length = 0;
    // A packed copy made for this one draw. It is freed at the end whether or not it passed the
    // check.
    BYTE* packed = QDXNewPackedDib(aBitmap, &length);
    const BYTE* bits = nullptr;
    const BITMAPINFO* info = packed != nullptr ? ShapeCheckedPacked(packed, length, &bits) : nullptr;
    if (info != nullptr)
        ShapeStretchPacked(aCanvas, aState, info, bits, "CQDXShapePicture::DrawPic");
    else
        QDXTrace("CQDXShapePicture::DrawPic. The bitmap is damaged");
    if (packed != nullptr)
        QDXFree(packed);
}

} // namespace

// The shapes hold the plain pointer given to them by SetCanvas. Draw therefore treats a released
// cache as dirty and gives each shape the new canvas before it is used again.
void CQDXShapeGroup::ReleaseCache()
{
    delete m_pCache;
    m_pCache = nullptr;
}

void CQDXShapeGroup::Draw(void* aContext)
{
    // The context is a pointer to the target HDC. The group has two kinds of change: those that
    // alter the shapes redraw the cache, while those of place, turn, size and fade only change how
    // the cache is blended.
    auto* target = static_cast<HDC*>(aContext);
    if (target == nullptr || *target == nullptr)
        return;
    HDC dc = *target;
    QDXRect bounds{};
    GetBoundRect(&bounds);
    const int64_t w = int64_t(bounds.right) - bounds.left, h = int64_t(bounds.bottom) - bounds.top;
    SIZE viewport{}, window{};
    GetViewportExtEx(dc, &viewport);
    GetWindowExtEx(dc, &window);
    // Both extents are divisors in the next step.
    if (window.cx == 0 || window.cy == 0)
        return;
    // The size in pixels is rounded up, apart from fractions under 0.01. With a viewport of 96 and
    // a window of 1440, a width of 1000 is 66.67 and gives 67, while 990 is exactly 66 and stays
    // 66.
    const int dw = QDXSaturateInt(std::trunc(double(viewport.cx) * double(w) / window.cx + 0.99));
    const int dh = QDXSaturateInt(std::trunc(double(viewport.cy) * double(h) / window.cy + 0.99));
    if (dw <= 0 || dh <= 0)
        return;
    // A group many times a screen's size is a damaged record: its canvas would take seconds to fill, each time.
    if (int64_t(dw) * dh > kGroupCanvasLimit) {
        QDXTrace("CQDXShapeGroup::Draw. ID:%d, a canvas of %d x %d is refused", int(m_head.id), dw, dh);
        return;
    }

    // The null test has to come first, as the others use the cache. A new size, after zooming for
    // example, also calls for a new canvas.
    bool dirty = m_pCache == nullptr || m_pCache->GetDC() == nullptr || !m_pCache->HasPixels() ||
                 m_pCache->GetWidth() != dw || m_pCache->GetHeight() != dh;
    if (dirty)
        ReleaseCache();
    // A dim effect on the whole group tints what it shows.
    bool tint = false;
    COLORREF tintColour = 0;
    if (m_pOwnerPage != nullptr)
        for (CQDXIDObject* object : m_pOwnerPage->GetEffects()) {
            // The type is checked before the cast. Only effects with the flag set, on this group
            // and not on one paragraph count; if several match, the last one gives the colour.
            auto* effect = object != nullptr && object->GetType() == 93 ? static_cast<CQDXEffect*>(object) : nullptr;
            if (effect != nullptr && (effect->GetFlags() & 0x08) != 0 && effect->GetShapeGroup() == this &&
                effect->GetParagraph() == nullptr) {
                tint = true;
                const BYTE* c = effect->GetDimColor();
                tintColour = RGB(c[0], c[1], c[2]);
            }
        }
    // Tinting alters the cached pixels themselves, so once it ends the shapes must be drawn again.
    // Testing dirty first also protects the pointer, because a dirty cache may just have been
    // released.
    if (!tint && !dirty && m_pCache->IsRecolored()) {
        dirty = true;
        m_pCache->ClearRecolored();
    }
    BYTE overridden = 0;
    if (m_state.flags >= 0x20) {
        overridden = 1;
        // Compared with the state of the last draw, so the copy below must come after it. While
        // overrides stay the same the cache is kept.
        if (!ShapeSameOverrides(m_state, m_previousState))
            dirty = true;
    }
    m_previousState = m_state;
    // Catches overrides being switched on or off, which the comparison above does not see when
    // they end.
    if (overridden != m_bLastOverride) {
        dirty = true;
        m_bLastOverride = overridden;
    }

    if (dirty) {
        if (m_pCache != nullptr) {
            // A cache of the right size is reused, but cleared to fully transparent, or the old
            // shapes would show through the new.
            m_pCache->QDXFill(0, 0, 0, 0);
        } else {
            // The canvas goes to m_pCache only once it has been created; if that throws, the
            // member stays null and nothing leaks.
            auto canvas = std::make_unique<CQDXDibSection>(dc);
            canvas->QDXCreateDibSection(dw, dh);
            m_pCache = canvas.release();
        }
        HDC cache = m_pCache->GetDC();
        // The cache takes over the target's units so that shapes can draw in page coordinates. The
        // mode is set first, since the extents depend on it.
        SetMapMode(cache, GetMapMode(dc));
        SetWindowExtEx(cache, window.cx, window.cy, nullptr);
        SetViewportExtEx(cache, viewport.cx, viewport.cy, nullptr);
    }
    // A clean cache skips this loop altogether. Shapes without a record are passed over.
    for (int i = 0; i < m_items.GetCount() && dirty; ++i) {
        QDXShapeItem* item = m_items.GetAt(i);
        if (item == nullptr || item->shape == nullptr)
            continue;
        // The shapes read their state and bounds through this link, so it must be set before they
        // draw.
        if (item->shape->GetShapeGroup() != this)
            item->shape->SetShapeGroup(this);
        item->shape->SetCanvas(m_pCache);
        item->shape->Draw(aContext, item->x, item->y);
    }

    // Converted while the target still has its page mapping; after ShapeToMmText these calls would
    // return the logical numbers unchanged.
    POINT logical[2] = {{m_state.left, m_state.top}, {m_state.centerX, m_state.centerY}};
    POINT device[2]{};
    QDXLogToDevPoint(dc, logical, 2, device, 1);
    const SIZE size = QDXLogToDevSize(dc, SIZE{m_state.width, m_state.height});
    // Selected before SaveDC, so the RestoreDC below brings it back and it has to be removed
    // separately at the end.
    if (m_state.clip != nullptr)
        SelectClipRgn(dc, static_cast<HRGN>(m_state.clip));
    const int saved = SaveDC(dc);
    HDC cache = m_pCache->GetDC();
    const int cacheSaved = SaveDC(cache);
    ShapeToMmText(dc);
    ShapeToMmText(cache);
    SetGraphicsMode(dc, GM_ADVANCED);
    CQDXMatrix turn;
    // The turn is about the state's centre in device pixels, so the whole cached picture rotates
    // without being redrawn.
    if (m_state.rotation != 0)
        turn.RotateAbout(QDXTenthDegreeToRadian(short(m_state.rotation)), float(device[1].x), float(device[1].y));
    const XFORM world{turn.m11, turn.m12, turn.m21, turn.m22, turn.dx, turn.dy};
    SetWorldTransform(dc, &world);
    SetWorldTransform(cache, &kShapeIdentity);
    // Has to come before the blend, which reads these pixels.
    if (tint)
        m_pCache->QDXRecolor(tintColour);
    // At 100 percent nothing would show, so the blend is left out. The source is the cache's dw by
    // dh and the target is the state's size, so an animated change of size just scales the cached
    // picture.
    if (m_state.transparency < 100)
        m_pCache->QDXAlphaBlend(dc, device[0].x, device[0].y, size.cx, size.cy, m_pCache, 0, 0, dw, dh,
                                ShapeBlendWord(m_state.transparency, true));
    RestoreDC(cache, cacheSaved);
    RestoreDC(dc, saved);
    // Null takes the clip off altogether; it does not bring back one that was set before this
    // call.
    if (m_state.clip != nullptr)
        SelectClipRgn(dc, nullptr);

    // The text pass runs even when the group is invisible: paragraphs carry their own states.
    for (int i = 0; i < m_items.GetCount(); ++i) {
        QDXShapeItem* item = m_items.GetAt(i);
        if (item == nullptr || item->shape == nullptr)
            continue;
        // Set here as well, because the first loop does not run for a clean cache.
        if (item->shape->GetShapeGroup() != this)
            item->shape->SetShapeGroup(this);
        if (item->shape->HasTextBox())
            item->shape->DrawTextBox(aContext);
    }
}

bool CQDXShapeGeneral::TakePictureData()
{
    CQDXPage* page = ReferencePage();
    CQDXIDObject* found = page != nullptr ? page->GetObjectByID(m_dwPictureId) : nullptr;
    // Looks the record up again at each call and borrows its bytes. If it is missing or of another
    // type, both fields are reset, so no pointer from an earlier call is left behind.
    auto* raw = found != nullptr && found->GetType() == 16 ? dynamic_cast<CQDXRawData*>(found) : nullptr;
    m_pPictureData = raw != nullptr ? raw->GetRawData().m_pData : nullptr;
    m_nPictureSize = raw != nullptr ? raw->GetRawData().m_nLength : 0;
    return m_pPictureData != nullptr && m_nPictureSize != 0;
}

void CQDXShapeGeneral::PreparePicture(CQDXShapeGroup* aGroup)
{
    (void)aGroup;
    // Decodes ahead of the first draw. JPEG data is left to DrawJpeg, and a picture already
    // decoded is not decoded twice.
    if (m_dwPictureId == 0 || !TakePictureData() || m_bJpeg != 0 || m_png.IsLoaded())
        return;
    // A failure is not marked as loaded here, so DrawPng makes one more attempt and then remembers
    // the outcome.
    if (m_png.Load(m_pPictureData, m_nPictureSize)) {
        m_nDecodedWidth = int32_t(m_png.GetWidth());
        m_nDecodedHeight = int32_t(m_png.GetHeight());
        m_png.SetLoaded();
    }
}

void CQDXShapeGeneral::Draw(void* aContext, int aX, int aY)
{
    (void)aX, (void)aY;
    // Worked out once, from the shape's own place: position 100 and size 50 give 125. The group's
    // state, copied in later, replaces what the drawing uses.
    if (m_bCenterComputed == 0) {
        m_drawState.centerX = QDXSaturateInt(std::trunc(m_size.x * 0.5 + m_position.x));
        m_drawState.centerY = QDXSaturateInt(std::trunc(m_size.y * 0.5 + m_position.y));
        m_bCenterComputed = 1;
    }
    // A picture shape has no records to replay, so it ends here even when its data is not found.
    if (m_bPicture != 0) {
        if (m_dwPictureId != 0 && TakePictureData())
            Draw_New(aContext);
        return;
    }
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    // Besides the canvas the group is needed, for the state and for the bounds that place the
    // records.
    if (canvas == nullptr || canvas->GetDC() == nullptr || !canvas->HasPixels() || m_pGroup == nullptr)
        return;
    QDXTrace("CQDXShapeGeneral::Draw().WMF rendering");
    SetDrawState(m_pGroup->GetCurrentState());
    // The records go into the group's canvas like every other shape, so that a clean cache still shows them and
    // they move, turn, fade and clip with the group. They are drawn on a layer of their own first: the drawing
    // layer leaves alpha 0 on what it paints, which tells painted pixels from the untouched ones.
    try {
        HDC cache = canvas->GetDC();
        CQDXDibSection layer(cache);
        layer.QDXCreateDibSection(canvas->GetWidth(), canvas->GetHeight());
        // White with alpha 255 marks each pixel as untouched.
        layer.QDXFill(255, 255, 255, 255);
        HDC dc = layer.GetDC();
        SIZE extent{};
        // The layer gets the canvas's scale, so the records land on the same pixels as the other
        // shapes.
        SetMapMode(dc, GetMapMode(cache));
        GetWindowExtEx(cache, &extent);
        SetWindowExtEx(dc, extent.cx, extent.cy, nullptr);
        GetViewportExtEx(cache, &extent);
        SetViewportExtEx(dc, extent.cx, extent.cy, nullptr);
        QDXRect b{};
        m_pGroup->GetBoundRect(&b);
        // Puts the top-left corner of the group's bounds on pixel (0,0), where the canvas begins.
        SetWindowOrgEx(dc, b.left, b.top, nullptr);
        SetGraphicsMode(dc, GM_ADVANCED);
        // The records stand in the shape's own units from its top-left corner.
        const XFORM place{1, 0, 0, 1, float(m_position.x), float(m_position.y)};
        SetWorldTransform(dc, &place);
        HDC target = dc;
        for (CQDXIDObject* record : m_records) {
            // A metafile's text run belongs to no paragraph, so it has no text bitmap: it is set where it stands.
            if (auto* text = record->GetType() == 5 ? dynamic_cast<CQDXText*>(record) : nullptr)
                text->DrawDirectly(&target);
            else
                record->Draw(&target);
        }
        // Turns the mark round: a painted 0x00336699 becomes the opaque 0xFF336699, while an
        // untouched 0xFFFFFFFF becomes 0 and lets the shapes below show.
        DWORD* p = layer.GetBits();
        for (size_t i = 0, n = layer.GetPixelCount(); i < n; ++i)
            p[i] = (p[i] >> 24) == 0 ? (p[i] | 0xFF000000u) : 0u;
        // The canvas gets its page mapping back after the blend, since the next shapes still need
        // it. The layer is not saved, as it ends with this block.
        const int saved = SaveDC(cache);
        ShapeToMmText(cache);
        SetWorldTransform(cache, &kShapeIdentity);
        // The blend reads the layer in its own pixels, not through the page mapping its records were drawn with.
        ShapeToMmText(dc);
        SetWorldTransform(dc, &kShapeIdentity);
        canvas->QDXAlphaBlend(0, 0, layer.GetWidth(), layer.GetHeight(), &layer, 0, 0, layer.GetWidth(),
                              layer.GetHeight(), kQDXBlendOpaque);
        RestoreDC(cache, saved);
    } catch (int) {
        QDXTrace("CQDXShapeGeneral::Draw. No layer of %d x %d", canvas->GetWidth(), canvas->GetHeight());
    }
    // The clip handle came with the group's state and is forgotten after the draw, so that a stale
    // one is not used next time.
    m_drawState.clip = nullptr;
}

void CQDXShapeGeneral::Draw_New(void* aContext)
{
    (void)aContext;
    QDXTrace("CQDXShapeGeneral::Draw_New()");
    // Takes the group's present state before the clip is tested, because the clip is part of it.
    if (m_pGroup != nullptr)
        SetDrawState(m_pGroup->GetCurrentState());
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    HDC dc = canvas != nullptr ? canvas->GetDC() : nullptr;
    if (dc != nullptr && m_drawState.clip != nullptr)
        SelectClipRgn(dc, static_cast<HRGN>(m_drawState.clip));
    if (m_bJpeg != 0) {
        QDXTrace("CQDXShapeGeneral::Draw_New().JPEG");
        DrawJpeg();
    } else {
        QDXTrace("CQDXShapeGeneral::Draw_New().PNG");
        DrawPng();
    }
    // The clip must come off while the handle is still known, and before the next shape draws on
    // the shared canvas.
    if (dc != nullptr && m_drawState.clip != nullptr)
        SelectClipRgn(dc, nullptr);
    m_drawState.clip = nullptr;
}

void CQDXShapeGeneral::DrawJpeg()
{
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    // The canvas belongs to the group and is absent until the group has drawn, so it is checked
    // here instead of being assumed.
    if (canvas == nullptr || canvas->GetDC() == nullptr || !canvas->HasPixels() || m_pPictureData == nullptr)
        return;
    ShapeBlendJpeg(*canvas, m_drawState, m_pPictureData, m_nPictureSize, "CQDXShapeGeneral::DrawJpeg");
}

void CQDXShapeGeneral::DrawPng()
{
    // The minimum length also keeps the comparison of five bytes below inside the data.
    if (m_pPictureData == nullptr || m_nPictureSize < 16)
        return;
    // Five characters are compared, so the terminator counts too: the fourth letter must be
    // followed by a zero byte. Upper and lower case are the same here.
    if (strncasecmp(reinterpret_cast<const char*>(m_pPictureData), "JPGX", 5) == 0) {
        RenderJpegExDataStream();
        return;
    }
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    if (canvas == nullptr || canvas->GetDC() == nullptr || !canvas->HasPixels())
        return;
    HDC dc = canvas->GetDC();
    // Read in page units and turned into pixels before the blend, which drops the page mapping.
    POINT at{m_drawState.left, m_drawState.top};
    POINT device{};
    QDXLogToDevPoint(dc, &at, 1, &device, 1);
    SIZE size = QDXLogToDevSize(dc, SIZE{m_drawState.width, m_drawState.height});
    size.cx = std::max<LONG>(size.cx, 1), size.cy = std::max<LONG>(size.cy, 1);
    if (!m_png.IsLoaded()) {
        if (m_png.Load(m_pPictureData, m_nPictureSize)) {
            m_nDecodedWidth = int32_t(m_png.GetWidth());
            m_nDecodedHeight = int32_t(m_png.GetHeight());
        }
        // Set after a failure as well, so a damaged picture is not decoded again at each draw;
        // Succeeded then tells the two cases apart.
        m_png.SetLoaded();
    }
    if (!m_png.Succeeded() || m_png.GetPixels() == nullptr)
        return;
    try {
        // The blend is opaque apart from the picture's own alpha. The group's fade is applied
        // later, when the whole canvas is blended onto the page.
        ShapeBlendPixels(*canvas, m_png.GetPixels(), m_png.GetWidth(), m_png.GetHeight(), device, size);
    } catch (int) {
        QDXTrace("CQDXShapeGeneral::DrawPng. No canvas of %u x %u", unsigned(m_png.GetWidth()),
                 unsigned(m_png.GetHeight()));
    }
}

void CQDXShapeGeneral::RenderJpegExDataStream()
{
    QDXTrace("CQDXShapeGeneral::RenderJpegExDataStream()");
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    if (canvas == nullptr || canvas->GetDC() == nullptr || !canvas->HasPixels())
        return;
    // A local object, so unlike the PNG this picture is decoded anew at every call and nothing is
    // kept in the shape.
    CJpgxImage picture;
    if (!picture.Load(m_pPictureData, m_nPictureSize)) {
        QDXTrace("CQDXShapeGeneral::RenderJpegExDataStream. The container is refused");
        return;
    }
    HDC dc = canvas->GetDC();
    POINT at{m_drawState.left, m_drawState.top};
    POINT device{};
    QDXLogToDevPoint(dc, &at, 1, &device, 1);
    SIZE size = QDXLogToDevSize(dc, SIZE{m_drawState.width, m_drawState.height});
    size.cx = std::max<LONG>(size.cx, 1), size.cy = std::max<LONG>(size.cy, 1);
    try {
        ShapeBlendPixels(*canvas, picture.GetPixels(), picture.GetWidth(), picture.GetHeight(), device, size);
    } catch (int) {
        QDXTrace("CQDXShapeGeneral::RenderJpegExDataStream. No canvas of %u x %u", unsigned(picture.GetWidth()),
                 unsigned(picture.GetHeight()));
    }
}

void CQDXShapeAutoBoxedShape::DrawTextBox(void* aContext)
{
    if (m_kind == 1)
        QDXTrace("CQDXShapeAutoBoxedShape::DrawTextBox,ID:%ld", long(m_head.id));
    // The box draws with the canvas this shape was last given, so the group must have handed one
    // out before its text pass.
    CQDXTextBox* box = GetTextBox();
    if (box == nullptr)
        return;
    box->SetCanvas(m_pCanvas);
    box->Draw(aContext);
}

void CQDXShapePicture::Draw(void* aContext, int aX, int aY)
{
    (void)aContext, (void)aX, (void)aY;
    if (m_pGroup != nullptr)
        SetDrawState(m_pGroup->GetCurrentState());
    QDXTrace("CQDXShapePicture::DrawPic()");
    auto* canvas = static_cast<CQDXDibSection*>(m_pCanvas);
    HDC dc = canvas != nullptr ? canvas->GetDC() : nullptr;
    // A reference, not a copy: it follows changes made to the shape's state during the draw.
    const QDXDrawState& s = m_drawState;
    // Half the size is an integer division, so left 100 and width 51 give 125. The centre is kept
    // in 16 bits.
    SetCenter(int16_t(s.left + s.width / 2), int16_t(s.top + s.height / 2));
    if (dc != nullptr && s.clip != nullptr)
        SelectClipRgn(dc, static_cast<HRGN>(s.clip));
    GetFillFormat(), GetLineFormat(), GetShadowFormat();
    CQDXPage* page = ReferencePage();
    CQDXIDObject* object = page != nullptr ? page->GetObjectByID(m_block.pictureId) : nullptr;
    // The cast is made only for the bitmap record type; a missing page, a missing record or
    // another type leaves the picture undrawn.
    auto* bitmap = object != nullptr && object->GetType() == 34 ? static_cast<CQDXBitmap*>(object) : nullptr;
    if (bitmap != nullptr && canvas != nullptr && canvas->HasPixels()) {
        const QDXRecordBuffer& data = bitmap->GetPixels();
        // The kind in the bitmap header picks the decoder: 9 for the streams with alpha, 8 for
        // JPEG, and any other value is treated as a plain bitmap.
        if (bitmap->GetHeader().pictureKind == 9) {
            QDXTrace("CQDXShapePicture::DrawPic.PNG");
            RenderPNDDataStreamAlpha(*canvas, data.m_pData, data.m_nLength);
        } else if (bitmap->GetHeader().pictureKind == 8) {
            QDXTrace("CQDXShapePicture::DrawPic.JPEG");
            ShapeBlendJpeg(*canvas, s, data.m_pData, data.m_nLength, "CQDXShapePicture::DrawPic");
        } else {
            QDXTrace("CQDXShapePicture::DrawPic.BMP");
            ShapeStretchBitmap(*canvas, s, bitmap);
        }
    }
    if (dc != nullptr && s.clip != nullptr) {
        SelectClipRgn(dc, nullptr);
        DeleteObject(static_cast<HRGN>(s.clip));
    }
    m_drawState.clip = nullptr;
}

void CQDXShapePicture::RenderPNDDataStreamAlpha(CQDXDibSection& aCanvas, const BYTE* aData, DWORD aLength)
{
    if (aData == nullptr || aLength < 16)
        return;
    // Still in page units; ShapeBlendPicture converts it, together with the size from the state.
    const POINT at{m_drawState.left, m_drawState.top};
    // The same five-byte test as in DrawPng: such a container may arrive under the PNG kind and
    // has its own decoder.
    if (strncasecmp(reinterpret_cast<const char*>(aData), "JPGX", 5) == 0) {
        QDXTrace("CQDXShapePicture::RenderJpegExDataStream()");
        CJpgxImage picture;
        if (!picture.Load(aData, aLength))
            return;
        QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.AlphaBlend");
        ShapeBlendPicture(aCanvas, picture.GetPixels(), picture.GetWidth(), picture.GetHeight(), at, m_drawState);
        QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.AlphaBlend.finish");
        return;
    }
    // Decoded on the first draw and kept for later ones. The result of Load is not looked at here,
    // because Succeeded reports it below on each draw.
    if (!m_png.IsLoaded()) {
        QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.Load.png");
        m_png.Load(aData, aLength);
        m_png.SetLoaded();
        QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.Load.finish");
    }
    if (!m_png.Succeeded() || m_png.GetPixels() == nullptr)
        return;
    QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.set.png");
    QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.AlphaBlend");
    ShapeBlendPicture(aCanvas, m_png.GetPixels(), m_png.GetWidth(), m_png.GetHeight(), at, m_drawState);
    QDXTrace("CQDXShapePicture::RenderPNDDataStreamAlpha.AlphaBlend.finish");
}
