/*
 * Draws, measures and enumerates text for the GDI layer with FreeType. Under the layer's recursive
 * lock a text call finds its DC and resolves the DC's logical font to a cached one, which keeps an
 * open face, pixel metrics and the glyphs rendered so far. The text becomes code points with pixel
 * advances, and then either glyph bitmaps blended into the target or, in a path bracket or under a
 * reshaping world transform, outlines. DrawText cuts its text into lines first and sends them
 * through the same output routine as TextOut. The ANSI entry points convert to UTF-16 and join the
 * wide route. The font and glyph caches have no lock of their own, so code that reaches them must
 * hold the layer's.
 */
#include "KwGdiText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformCodePages.h"
#include "internal/KwGdiFont.h"
#include "internal/KwGdiInternal.h"
#include "internal/KwGdiPath.h"

namespace {

// Positions a record's advances and sizes add up to, held to what a LONG carries.
LONG HeldToLong(int64_t aValue)
{
    // Without the clamp the narrowing would wrap: 3000000000 would become -1294967296 and throw
    // the text far to the left, whereas here it becomes 2147483647.
    return static_cast<LONG>(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX));
}

// Both directories end in a slash because FileOf appends the file name directly.
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
// A font collection, of which Open takes face 0. RealFont also compares against this name to see
// whether a font needs a separate CJK face.
constexpr const char* kCjkFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A character as GlyphOf renders and caches it. One with nothing to draw has zero sizes and empty
// coverage, so the blend loops visit no pixel of it, while its advance may still be set, as for a
// space.
struct CKwGlyph
{
    // Rounded from 26.6 and without the DC's character spacing, which Advances adds. The cache is
    // shared between DCs whose spacing may differ.
    int m_Advance = 0; // pixels
    // From the pen to the bitmap's left column; negative when the glyph reaches back over the pen.
    int m_Left = 0;
    // Rows from the baseline up to the bitmap's top row. Drawing subtracts it, since y grows
    // downwards on the surface.
    int m_Top = 0;
    int m_Width = 0;
    int m_Rows = 0;
    // Holds m_Width * m_Rows bytes with no padding between rows, unlike FreeType's bitmaps. A font
    // with m_Mono set yields 0 and 255 alone.
    std::vector<BYTE> m_Coverage; // 0..255 per pixel
};

// A face opened at one size, with its metrics in pixels and its rendered glyphs.
struct CKwRealFont
{
    // Null when the file could not be opened. The font is cached all the same, with zero cell
    // metrics and blank glyphs, so its text takes no room and the file is not tried again.
    FT_Face m_Face = nullptr;
    // Stays null when m_Face itself comes from the CJK file, since a second look in the same file
    // would find nothing more.
    FT_Face m_Cjk = nullptr; // for characters m_Face lacks
    // Set when the style is wanted but one file serves all weights. A file with its own bold cut
    // leaves it false, or the strokes would be thickened twice.
    bool m_Bold = false; // drawn bolder than the file
    bool m_Italic = false; // slanted by the layer
    // Follows NONANTIALIASED_QUALITY and switches both the hinting and the rendering of glyphs to
    // one bit per pixel.
    bool m_Mono = false;
    std::string m_File;
    LONG m_Ascent = 0;
    LONG m_Descent = 0;
    LONG m_Internal = 0;
    LONG m_External = 0;
    LONG m_Average = 0;
    LONG m_Max = 0;
    LONG m_UnderlinePos = 0; // below the baseline
    LONG m_UnderlineThick = 1;
    LONG m_StrikePos = 0; // above the baseline
    // Keyed by code point. The map does not move its elements, so a reference from GlyphOf stays
    // valid while further glyphs are added.
    std::unordered_map<uint32_t, CKwGlyph> m_Glyphs;
};

// The process-wide font cache. RealFont adds entries and nothing removes them, so the raw pointers
// it hands out stay valid.
struct CKwFonts
{
    FT_Library m_Library = nullptr;
    // Remembers a failed start, so that FreeType is neither started nor reported again at the next
    // call.
    bool m_Failed = false;
    // The key is built in RealFont from the file, the height and the synthesised styles. The fonts
    // are held by pointer, so their addresses do not depend on the map.
    std::map<std::string, std::unique_ptr<CKwRealFont>> m_Fonts;
};

// Allocated at the first call and not destroyed at exit, so text calls made from other objects'
// static destructors still find the faces and glyphs.
CKwFonts& Fonts()
{
    static CKwFonts* fonts = new CKwFonts;
    if (fonts->m_Library == nullptr && !fonts->m_Failed && FT_Init_FreeType(&fonts->m_Library) != 0) {
        fonts->m_Failed = true;
        KwGdiNote("FreeType did not start: text is not drawn");
    }
    return *fonts;
}

// Lowers ASCII letters and leaves other characters as they are. It stops at LF_FACESIZE units,
// because a face name that fills its array has no terminating zero.
std::u16string Lower(const WCHAR* aFace)
{
    std::u16string s;
    for (int i = 0; i < LF_FACESIZE && aFace[i] != 0; ++i)
        s += (aFace[i] >= u'A' && aFace[i] <= u'Z') ? static_cast<char16_t>(aFace[i] + 32) : aFace[i];
    return s;
}

// The family picks the file in FileOf. Other stands both for DejaVu Sans and for a face the table
// does not know, when the character set does not make it Cjk.
enum class EKwFamily
{
    Sans,
    Serif,
    Mono,
    Cjk,
    Other
};

// The faces of the table: the listed ones are what EnumFontFamiliesEx offers; the dialog aliases map to a face
// without being one. Every face also has the ANSI character set.
struct CKwFace
{
    const char16_t* m_Name;
    EKwFamily m_Family;
    // The character set a face has besides the ANSI one. ANSI_CHARSET here means that there is no
    // second set, and ListFonts then makes one entry instead of two.
    BYTE m_CharSet;
    bool m_bListed;
};

// ListFonts walks the table from top to bottom, so the order here is the order in which an
// enumeration callback sees the faces. The Chinese names need entries of their own, as they are
// compared as plain text with the Latin ones.
constexpr CKwFace kFaces[] = {
    {u"Arial", EKwFamily::Sans, ANSI_CHARSET, true},
    {u"Tahoma", EKwFamily::Sans, ANSI_CHARSET, true},
    {u"MS Sans Serif", EKwFamily::Sans, ANSI_CHARSET, true},
    {u"Microsoft Sans Serif", EKwFamily::Sans, ANSI_CHARSET, true},
    {u"Verdana", EKwFamily::Sans, ANSI_CHARSET, true},
    {u"MS Shell Dlg", EKwFamily::Sans, ANSI_CHARSET, false},
    {u"MS Shell Dlg 2", EKwFamily::Sans, ANSI_CHARSET, false},
    {u"Times New Roman", EKwFamily::Serif, ANSI_CHARSET, true},
    {u"Courier New", EKwFamily::Mono, ANSI_CHARSET, true},
    {u"SimSun", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"NSimSun", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"SimHei", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"Microsoft YaHei", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"MingLiU", EKwFamily::Cjk, CHINESEBIG5_CHARSET, true},
    {u"PMingLiU", EKwFamily::Cjk, CHINESEBIG5_CHARSET, true},
    {u"宋体", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"新宋体", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"黑体", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"微软雅黑", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"细明体", EKwFamily::Cjk, CHINESEBIG5_CHARSET, true},
    {u"新细明体", EKwFamily::Cjk, CHINESEBIG5_CHARSET, true},
    {u"仿宋", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"楷体", EKwFamily::Cjk, GB2312_CHARSET, true},
    {u"DejaVu Sans", EKwFamily::Other, ANSI_CHARSET, true},
    // The packaged faces by their own names, as LibreOffice writes them into metafiles (a PDF it imports names
    // them without the space).
    {u"Liberation Sans", EKwFamily::Sans, ANSI_CHARSET, false},
    {u"LiberationSans", EKwFamily::Sans, ANSI_CHARSET, false},
    {u"Liberation Serif", EKwFamily::Serif, ANSI_CHARSET, false},
    {u"LiberationSerif", EKwFamily::Serif, ANSI_CHARSET, false},
    {u"Liberation Mono", EKwFamily::Mono, ANSI_CHARSET, false},
    {u"LiberationMono", EKwFamily::Mono, ANSI_CHARSET, false},
};

// aLower (lower case) is the face aName in any case.
bool SameFace(const std::u16string& aLower, const char16_t* aName)
{
    size_t i = 0;
    for (; aName[i] != 0; ++i) {
        const char16_t c = (aName[i] >= u'A' && aName[i] <= u'Z') ? static_cast<char16_t>(aName[i] + 32) : aName[i];
        // The length is checked before the character is read, since aLower may be shorter than the
        // name.
        if (i >= aLower.size() || aLower[i] != c)
            return false;
    }
    // The name has ended, and it matches only if aLower ends there too: "arial narrow" agrees with
    // "Arial" for five characters but has twelve, so it is another face.
    return i == aLower.size();
}

// A known name wins over the character set: Arial with GB2312_CHARSET stays Sans and takes its
// Chinese characters from the fallback face. Names the table lacks go by the character set. DejaVu
// Sans is passed over in the loop, so it goes by the character set as well.
EKwFamily FamilyOf(const LOGFONTW& aLog)
{
    std::u16string f = Lower(aLog.lfFaceName);
    for (const CKwFace& face : kFaces)
        if (face.m_Family != EKwFamily::Other && SameFace(f, face.m_Name))
            return face.m_Family;
    switch (aLog.lfCharSet) {
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
    case 128: // SHIFTJIS_CHARSET
    case 129: // HANGUL_CHARSET
        return EKwFamily::Cjk;
    default:
        return EKwFamily::Other;
    }
}

// The file of a logical font and what the layer adds to it.
std::string FileOf(const LOGFONTW& aLog, bool& aSynthBold, bool& aSynthItalic)
{
    // Two weights exist here, split at FW_SEMIBOLD: 500 gives the regular file and 600 the bold
    // one.
    bool bold = aLog.lfWeight >= FW_SEMIBOLD;
    bool italic = aLog.lfItalic != 0;
    aSynthBold = false;
    aSynthItalic = false;
    const char* style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    switch (FamilyOf(aLog)) {
    case EKwFamily::Sans:
        return std::string(kLiberation) + "LiberationSans-" + style + ".ttf";
    case EKwFamily::Serif:
        return std::string(kLiberation) + "LiberationSerif-" + style + ".ttf";
    case EKwFamily::Mono:
        return std::string(kLiberation) + "LiberationMono-" + style + ".ttf";
    case EKwFamily::Cjk:
        // One file serves all styles of this family, so both bold and italic are left to the
        // layer. The Liberation families have a file for each of the four styles and leave both
        // flags false.
        aSynthBold = bold;
        aSynthItalic = italic;
        return kCjkFile;
    default:
        // The core package has no slanted DejaVu Sans: the layer slants it.
        aSynthItalic = italic;
        return std::string(kDejaVu) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    }
}

// Opens the first face of a file, or notes the failure and returns null. The caller owns the face:
// RealFont keeps it in the cache and ListFonts closes it. It has no size yet, so SetSize must come
// before glyphs are loaded.
FT_Face Open(const std::string& aFile)
{
    FT_Face face = nullptr;
    if (Fonts().m_Library == nullptr || FT_New_Face(Fonts().m_Library, aFile.c_str(), 0, &face) != 0) {
        KwGdiNote("the font file " + aFile + " cannot be opened: its text is not drawn");
        return nullptr;
    }
    return face;
}

// The em size in 26.6 pixels for a logical height.
FT_F26Dot6 EmOf(FT_Face aFace, LONG aHeight)
{
    // A height of 0 asks for the default font, taken as an em of 12 pixels.
    if (aHeight == 0)
        aHeight = -12;
    // A negative height is the em size itself: -16 gives 16 * 64 = 1024.
    if (aHeight < 0)
        return static_cast<FT_F26Dot6>(-aHeight) * 64;
    // A positive height is that of the cell, ascent plus descent, so the em is the matching share
    // of it. With 2048 units to the em and a cell of 2288 units, a height of 16 gives round(16 *
    // 64 * 2048 / 2288) = 917, about 14.3 pixels.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(aFace, FT_SFNT_OS2));
    double cell = os2 != nullptr ? static_cast<double>(os2->usWinAscent) + os2->usWinDescent
                                 : static_cast<double>(aFace->ascender - aFace->descender);
    // Keeps a font with unusable metrics from dividing by zero. The cell then counts as one em, so
    // the height is used as the em size.
    if (cell <= 0)
        cell = aFace->units_per_EM;
    return static_cast<FT_F26Dot6>(std::lround(aHeight * 64.0 * aFace->units_per_EM / cell));
}

// Size and slant are stored in the face and apply to the glyphs loaded from it afterwards. That
// suffices because a cached font does not share its faces with another one.
void SetSize(FT_Face aFace, FT_F26Dot6 aEm, bool aItalic)
{
    // At 72 dots per inch a point is a pixel, so aEm can be given in 26.6 pixels. The width of 0
    // makes it the same as the height.
    FT_Set_Char_Size(aFace, 0, aEm, 72, 72);
    if (aItalic) {
        // The matrix is in 16.16 fixed point: 0x366A / 0x10000 is about 0.2126, the tangent of 12
        // degrees, and each point moves right by that share of its height above the baseline.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
        FT_Set_Transform(aFace, &shear, nullptr);
    } else {
        FT_Set_Transform(aFace, nullptr, nullptr);
    }
}

// Finds or builds the cached font for a logical one. The result is not null and belongs to the
// cache, but its m_Face may be null. Callers take metrics and glyphs from here, and the underline
// and strike-out flags from the LOGFONT.
CKwRealFont* RealFont(const LOGFONTW& aLog)
{
    bool synthBold = false;
    bool synthItalic = false;
    std::string file = FileOf(aLog, synthBold, synthItalic);
    bool mono = aLog.lfQuality == NONANTIALIASED_QUALITY;
    // The key holds what changes the pixels and nothing else, so Arial and Tahoma at the same
    // height and style share one entry. Bold SimSun at -16 gets the file name followed by
    // "|-16|b". Whatever else comes to influence rendering must go into the key too.
    std::string key = file + "|" + std::to_string(aLog.lfHeight) + "|" + (synthBold ? "b" : "") +
                      (synthItalic ? "i" : "") + (mono ? "m" : "");
    CKwFonts& fonts = Fonts();
    auto it = fonts.m_Fonts.find(key);
    if (it != fonts.m_Fonts.end())
        return it->second.get();
    auto font = std::make_unique<CKwRealFont>();
    font->m_File = file;
    font->m_Bold = synthBold;
    font->m_Italic = synthItalic;
    font->m_Mono = mono;
    font->m_Face = Open(file);
    if (font->m_Face != nullptr) {
        FT_Face f = font->m_Face;
        FT_F26Dot6 em = EmOf(f, aLog.lfHeight);
        SetSize(f, em, synthItalic);
        // Pixels per font unit: an em of 1024 (16 pixels) in a face of 2048 units gives 0.0078125.
        double scale = em / 64.0 / f->units_per_EM;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        // The same ascent and descent that EmOf takes for the cell, so that a positive height
        // comes back as ascent plus descent, apart from rounding. The face's own descender is
        // negative below the baseline, hence the minus sign.
        double winAscent = os2 ? os2->usWinAscent : f->ascender;
        double winDescent = os2 ? os2->usWinDescent : -f->descender;
        font->m_Ascent = std::lround(winAscent * scale);
        font->m_Descent = std::lround(winDescent * scale);
        // What the cell has beyond the em: with ascent and descent adding up to 16 and an em of
        // 14.3 pixels, 16 - 14 = 2.
        font->m_Internal = font->m_Ascent + font->m_Descent - std::lround(em / 64.0);
        if (hhea != nullptr) {
            // The line gap counts only as far as it exceeds what the OS/2 cell already adds to the
            // hhea one. A gap of 100 with cells of 2300 and 2250 units leaves 100 - 50 = 50 units.
            // A negative rest becomes 0 below.
            double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
            font->m_External = std::max<LONG>(0, std::lround(gap * scale));
        }
        // Without an OS/2 table half an em serves as the average: em / 128 is em / 64 pixels
        // divided by two.
        font->m_Average = os2 ? std::lround(os2->xAvgCharWidth * scale) : std::lround(em / 128.0);
        font->m_Max = std::lround((f->bbox.xMax - f->bbox.xMin) * scale);
        // FreeType gives the position as negative below the baseline. At least one row is kept, or
        // at small sizes the line would run into the feet of the letters.
        font->m_UnderlinePos = std::max<LONG>(1, std::lround(-f->underline_position * scale));
        // At least one, because the drawing loop runs once for each row of thickness and would
        // draw nothing at 0.
        font->m_UnderlineThick = std::max<LONG>(1, std::lround(f->underline_thickness * scale));
        font->m_StrikePos = os2 ? std::lround(os2->yStrikeoutPosition * scale) : font->m_Ascent / 3;
        // Emboldened glyphs come out wider than the file's metrics say, so both widths get one
        // pixel more.
        if (synthBold) {
            ++font->m_Average;
            ++font->m_Max;
        }
        // The fallback face gets the same em and slant, so that its characters fit in with the
        // others. The line metrics stay those of the main face.
        if (file != kCjkFile) {
            font->m_Cjk = Open(kCjkFile);
            if (font->m_Cjk != nullptr)
                SetSize(font->m_Cjk, em, synthItalic);
        }
    }
    // The pointer is taken before the move empties the unique_ptr. The font object itself does not
    // move.
    CKwRealFont* out = font.get();
    fonts.m_Fonts.emplace(key, std::move(font));
    return out;
}

// Renders a character at its first use and answers from the cache from then on. Drawing, measuring
// and GetCharABCWidthsW all come here, so what is measured is what gets drawn.
const CKwGlyph& GlyphOf(CKwRealFont& aFont, uint32_t aCode)
{
    auto it = aFont.m_Glyphs.find(aCode);
    if (it != aFont.m_Glyphs.end())
        return it->second;
    // The entry goes in before anything can fail. A glyph that cannot be loaded or rendered
    // therefore stays as a blank one and is not tried again.
    CKwGlyph& g = aFont.m_Glyphs[aCode];
    FT_Face face = aFont.m_Face;
    FT_UInt index = face ? FT_Get_Char_Index(face, aCode) : 0;
    // The fallback is asked only when the main face lacks the character. If neither has it, index
    // 0 of the main face remains, which is that face's missing-glyph shape.
    if (index == 0 && aFont.m_Cjk != nullptr && FT_Get_Char_Index(aFont.m_Cjk, aCode) != 0) {
        face = aFont.m_Cjk;
        index = FT_Get_Char_Index(face, aCode);
    }
    // Control characters take no room (line ends in single-line text, tabs left unexpanded).
    if (face == nullptr || aCode < 0x20)
        return g;
    // The hinting target has to suit the render mode below: outlines fitted for grey levels give
    // uneven stems in one bit per pixel.
    FT_Int32 flags = aFont.m_Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | flags) != 0)
        return g;
    // Emboldening works on the outline and also widens the advance, so it has to come before the
    // advance is read and before the glyph is rendered.
    if (aFont.m_Bold)
        FT_GlyphSlot_Embolden(face->glyph);
    // Rounds 26.6 to whole pixels: 544, which is 8.5, gives (544 + 32) >> 6 = 9. It is set before
    // rendering, so a glyph that fails to render still takes its room.
    g.m_Advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(face->glyph, aFont.m_Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    // The bitmap belongs to the face and the next load overwrites it, which is why the pixels are
    // copied out.
    const FT_Bitmap& b = face->glyph->bitmap;
    g.m_Left = face->glyph->bitmap_left;
    g.m_Top = face->glyph->bitmap_top;
    g.m_Width = static_cast<int>(b.width);
    g.m_Rows = static_cast<int>(b.rows);
    g.m_Coverage.resize(static_cast<size_t>(g.m_Width) * g.m_Rows);
    for (int y = 0; y < g.m_Rows; ++y) {
        // The pitch is the distance between rows in bytes. It may be larger than the width and may
        // be negative, so the product is signed.
        const BYTE* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        // A mono bitmap packs eight pixels into a byte, the leftmost in the highest bit: x = 10 is
        // bit 5 of row[1]. It is spread to 0 or 255 so that the blend code meets one format.
        for (int x = 0; x < g.m_Width; ++x)
            g.m_Coverage[static_cast<size_t>(y) * g.m_Width + x] =
                b.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0) : row[x];
    }
    return g;
}

// A glyph's outline gathered as closed figures of logical points, the glyph's origin at (m_X, m_Y).
struct CKwOutlineWalk
{
    // Not owned: the caller's list, which may already hold the figures of earlier characters.
    std::vector<CKwGdiFigure>* m_Out;
    double m_X;
    double m_Y;
    // The last point in output coordinates. FreeType's callbacks do not pass the start of a curve,
    // and OutlineConic needs it.
    double m_LastX = 0;
    double m_LastY = 0;
    // Turns 26.6 font coordinates, with y upwards, into points with y downwards. With the origin
    // at (10, 20) the point (128, 64) becomes (12, 19).
    void Add(BYTE aType, const FT_Vector* aAt)
    {
        m_LastX = m_X + aAt->x / 64.0;
        m_LastY = m_Y - aAt->y / 64.0;
        m_Out->back().push_back(CKwGdiFigurePoint{aType, m_LastX, m_LastY});
    }
};

// Begins a figure for each contour. FreeType reports a contour's start before its lines and
// curves, so the other callbacks can rely on back(). The 0 they return lets the decomposition go
// on.
int OutlineMove(const FT_Vector* aTo, void* aUser)
{
    auto* w = static_cast<CKwOutlineWalk*>(aUser);
    w->m_Out->emplace_back();
    w->Add(PT_MOVETO, aTo);
    return 0;
}

int OutlineLine(const FT_Vector* aTo, void* aUser)
{
    static_cast<CKwOutlineWalk*>(aUser)->Add(PT_LINETO, aTo);
    return 0;
}

// Converts its points itself instead of calling Add, because the control points it stores are
// computed ones that FreeType did not supply.
int OutlineConic(const FT_Vector* aControl, const FT_Vector* aTo, void* aUser)
{
    // The quadratic curve as the cubic one it equals.
    auto* w = static_cast<CKwOutlineWalk*>(aUser);
    double x0 = w->m_LastX, y0 = w->m_LastY;
    double cx = w->m_X + aControl->x / 64.0, cy = w->m_Y - aControl->y / 64.0;
    double x3 = w->m_X + aTo->x / 64.0, y3 = w->m_Y - aTo->y / 64.0;
    CKwGdiFigure& f = w->m_Out->back();
    // Each cubic control point lies two thirds of the way from its end to the quadratic one. For
    // (0, 0), (3, 3), (6, 0) they are (2, 2) and (4, 2).
    f.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x0 + (cx - x0) * 2 / 3, y0 + (cy - y0) * 2 / 3});
    f.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x3 + (cx - x3) * 2 / 3, y3 + (cy - y3) * 2 / 3});
    f.push_back(CKwGdiFigurePoint{PT_BEZIERTO, x3, y3});
    // Add was bypassed, so the end point has to be kept here, or a curve that follows would start
    // from the wrong place.
    w->m_LastX = x3;
    w->m_LastY = y3;
    return 0;
}

// A cubic curve is three consecutive PT_BEZIERTO points, two controls and the end, which is also
// the grouping SurfacePolygons reads.
int OutlineCubic(const FT_Vector* aControl1, const FT_Vector* aControl2, const FT_Vector* aTo, void* aUser)
{
    auto* w = static_cast<CKwOutlineWalk*>(aUser);
    w->Add(PT_BEZIERTO, aControl1);
    w->Add(PT_BEZIERTO, aControl2);
    w->Add(PT_BEZIERTO, aTo);
    return 0;
}

// Appends the closed figures of a character's outline (unhinted, emboldened and slanted as its bitmap is), its
// origin at the logical point (aX, aY).
void GlyphOutline(CKwRealFont& aFont, uint32_t aCode, double aX, double aY, std::vector<CKwGdiFigure>& aOut)
{
    // The same choice of face as in GlyphOf, so that a character has the same shape as an outline
    // and as a bitmap.
    FT_Face face = aFont.m_Face;
    FT_UInt index = face ? FT_Get_Char_Index(face, aCode) : 0;
    if (index == 0 && aFont.m_Cjk != nullptr && FT_Get_Char_Index(aFont.m_Cjk, aCode) != 0) {
        face = aFont.m_Cjk;
        index = FT_Get_Char_Index(face, aCode);
    }
    // Bitmaps embedded in the font are refused because they have no outline to return. Hinting is
    // off because fitting to the pixel grid makes no sense for a shape that may still be turned or
    // scaled.
    if (face == nullptr || aCode < 0x20 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    if (aFont.m_Bold)
        FT_GlyphSlot_Embolden(face->glyph);
    // Remembers where this character's figures begin, so that a decomposition that fails halfway
    // takes back its own and leaves those of earlier characters.
    size_t first = aOut.size();
    CKwOutlineWalk walk{&aOut, aX, aY};
    FT_Outline_Funcs funcs{OutlineMove, OutlineLine, OutlineConic, OutlineCubic, 0, 0};
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0)
        aOut.resize(first);
    // The contours are closed by a flag on the last point, without an extra line. Each figure has
    // at least its starting point, so back() exists.
    for (size_t i = first; i < aOut.size(); ++i)
        aOut[i].back().m_Type |= PT_CLOSEFIGURE;
}

// Joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
// without its partner passes through as it is. The result may be shorter than the text, so callers
// that work per UTF-16 unit count two for values from 0x10000 up.
std::vector<uint32_t> CodePoints(const WCHAR* aText, size_t aCount)
{
    std::vector<uint32_t> out;
    out.reserve(aCount);
    for (size_t i = 0; i < aCount; ++i) {
        uint32_t c = aText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < aCount && aText[i + 1] >= 0xDC00 && aText[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (aText[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// A negative count means zero-terminated text. Null text gives an empty string, as does a failed
// conversion.
std::u16string FromAnsi(LPCSTR aText, int aCount)
{
    if (aText == nullptr)
        return std::u16string();
    if (aCount < 0)
        aCount = static_cast<int>(std::strlen(aText));
    // Sized before the conversion and cut to the real length after it. The extra unit keeps the
    // buffer from being empty when the count is 0.
    std::u16string out(static_cast<size_t>(aCount) * 2 + 1, u'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, aText, aCount, reinterpret_cast<LPWSTR>(out.data()),
                                static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

size_t WideLength(LPCWSTR aText)
{
    size_t n = 0;
    while (aText[n] != 0)
        ++n;
    return n;
}

// What a text call works with. The shared pointer keeps the DC alive, and with it the font object
// that m_Log points to while it is selected. m_Font belongs to the cache, and TextOutImpl may
// exchange it for one at the device size.
struct CKwTextDc
{
    std::shared_ptr<CKwGdiDc> m_Dc;
    CKwGdiFont* m_Log = nullptr;
    CKwRealFont* m_Font = nullptr;
};

// Fails for an unknown DC. On success all three members are set, with m_Font at the logical
// height, so measurements made with it are in logical units. It relies on the DC having a font
// selected and on the caller holding the lock.
bool OpenText(HDC aDc, CKwTextDc& aOut)
{
    aOut.m_Dc = KwGdiFindDc(aDc);
    if (!aOut.m_Dc)
        return false;
    aOut.m_Log = static_cast<CKwGdiFont*>(aOut.m_Dc->m_State.m_Font.get());
    aOut.m_Font = RealFont(aOut.m_Log->m_Log);
    return true;
}

// Pixel advances of a run (with the DC's character spacing).
std::vector<int> Advances(CKwTextDc& aText, const std::vector<uint32_t>& aCodes)
{
    // One entry per code point. The spacing is added after the last character too, so it is part
    // of the run's width.
    std::vector<int> out;
    out.reserve(aCodes.size());
    for (uint32_t c : aCodes)
        out.push_back(GlyphOf(*aText.m_Font, c).m_Advance + aText.m_Dc->m_State.m_CharExtra);
    return out;
}

// Adds up the advances with no kerning, the same way DrawRun moves its pen.
int Width(CKwTextDc& aText, const std::u16string& aLine)
{
    int w = 0;
    for (int a : Advances(aText, CodePoints(reinterpret_cast<const WCHAR*>(aLine.data()), aLine.size())))
        w += a;
    return w;
}

// Chooses between the two blend routines, which give the same pixels. It is atomic because
// KwGdiUseRowBlend sets it without taking the layer's lock.
std::atomic<bool> g_RowBlend{true};

// One channel of text over what is there, coverage aAlpha of 255.
inline uint32_t BlendChannels(uint32_t aDest, uint32_t aSolid, uint32_t aAlpha)
{
    // Handles the three low bytes in turn and leaves the top one 0. Adding 127 rounds to the
    // nearest value: 200 under a text value of 0 at coverage 64 gives (200 * 191 + 127) / 255 =
    // 150.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t dc = (aDest >> shift) & 0xFF;
        uint32_t sc = (aSolid >> shift) & 0xFF;
        out |= ((dc * (255 - aAlpha) + sc * aAlpha + 127) / 255) << shift;
    }
    return out;
}

// The glyph's pixels inside aBox through the target's pixel calls: any depth.
void BlendPlain(CKwGdiBitmap& aTarget, const CKwGlyph& aGlyph, LONG aGx, LONG aGy, const RECT& aBox, uint32_t aSolid)
{
    // The box must lie inside both the glyph and the target, because the coverage is indexed
    // without a check. DrawRun ensures the first by intersecting with the glyph's rectangle. An
    // empty box runs no loop.
    for (LONG y = aBox.top; y < aBox.bottom; ++y)
        for (LONG x = aBox.left; x < aBox.right; ++x) {
            uint32_t a = aGlyph.m_Coverage[static_cast<size_t>(y - aGy) * aGlyph.m_Width + (x - aGx)];
            if (a == 0)
                continue;
            // Palette indices cannot be mixed, so on an indexed target the coverage is cut at
            // half: 127 leaves the pixel and 128 sets it. Full coverage needs no blending at any
            // depth and saves reading the pixel.
            if (a == 255 || aTarget.Indexed()) {
                if (a >= 128)
                    aTarget.Set(static_cast<int>(x), static_cast<int>(y), aSolid);
                continue;
            }
            uint32_t d = aTarget.Get(static_cast<int>(x), static_cast<int>(y));
            aTarget.Set(static_cast<int>(x), static_cast<int>(y), BlendChannels(d, aSolid, a));
        }
}

// The same on a 32-bit target, a row at a time: the same values as BlendPlain.
void BlendRows32(CKwGdiBitmap& aTarget, const CKwGlyph& aGlyph, LONG aGx, LONG aGy, const RECT& aBox, uint32_t aSolid)
{
    // The top byte is cleared, so pixels written here hold 0 in it, as the blended ones from
    // BlendChannels do.
    const uint32_t solid = aSolid & 0x00FFFFFFu;
    const uint32_t sr = (solid >> 16) & 0xFF;
    const uint32_t sg = (solid >> 8) & 0xFF;
    const uint32_t sb = solid & 0xFF;
    // (v + 127) / 255 for v below 65536, without the division.
    auto div255 = [](uint32_t aV) {
        // For v = 38200 the sum is 38327, and (38327 + 149 + 1) >> 8 = 150, the same as 38327 /
        // 255 rounded down.
        aV += 127;
        return (aV + (aV >> 8) + 1) >> 8;
    };
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes: every sum stays below 65536, so the values are those of the loop below.
    const __m128i zero = _mm_setzero_si128();
    // The colour's bytes widened to 16 bits, twice over, because blend2 takes two pixels at a
    // time.
    const __m128i solid16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(solid)), zero);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c127 = _mm_set1_epi16(127);
    const __m128i c1 = _mm_set1_epi16(1);
    const __m128i low24 = _mm_set1_epi32(0x00FFFFFF);
    auto blend2 = [&](__m128i aD, __m128i aA) {
        // The largest case is 255 * 255 + 127 = 65152, and the later additions of 254 and 1 bring
        // it to 65407, still within an unsigned 16-bit lane.
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(aD, _mm_sub_epi16(c255, aA)), _mm_mullo_epi16(solid16, aA));
        t = _mm_add_epi16(t, c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), c1), 8);
    };
    // Four pixels over aD with four coverage bytes; where the coverage is 0 the pixel stays, its fourth byte too.
    auto blend4 = [&](__m128i aD, uint32_t aCover) {
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(aCover)), zero);
        // Repeats each coverage value for the four channels of its pixel: c0 c0 c1 c1 and so on
        // here, then four times each in the two halves handed to blend2.
        __m128i cc = _mm_unpacklo_epi16(c, c);
        __m128i lo = blend2(_mm_unpacklo_epi8(aD, zero), _mm_unpacklo_epi32(cc, cc));
        __m128i hi = blend2(_mm_unpackhi_epi8(aD, zero), _mm_unpackhi_epi32(cc, cc));
        __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), low24);
        // Widens each coverage value to its pixel's 32 bits, so the comparison gives a whole-pixel
        // mask. Where it is set, the old pixel is kept with its top byte, which low24 would
        // otherwise clear.
        __m128i none = _mm_cmpeq_epi32(_mm_unpacklo_epi16(c, zero), zero);
        return _mm_or_si128(_mm_and_si128(none, aD), _mm_andnot_si128(none, out));
    };
#endif
    for (LONG y = aBox.top; y < aBox.bottom; ++y) {
        // Reads the row as 32-bit words, so the target must have 32 bits per pixel. DrawRun checks
        // that before choosing this routine.
        uint32_t* row = reinterpret_cast<uint32_t*>(aTarget.Row(static_cast<int>(y)));
        const BYTE* cover = aGlyph.m_Coverage.data() + static_cast<size_t>(y - aGy) * aGlyph.m_Width;
        LONG x = aBox.left;
#if defined(__SSE2__)
        if (aBox.right - x >= 4) {
            // The last four pixels from what is there before the row is drawn, stored last: where they overlap the
            // four before them both give the same values.
            const LONG last = aBox.right - 4;
            auto at = [&](LONG aX) { return reinterpret_cast<__m128i*>(row + aX); };
            auto cover4 = [&](LONG aX) {
                uint32_t c4;
                std::memcpy(&c4, cover + (aX - aGx), sizeof(c4));
                return c4;
            };
            // For ten pixels from 0, last is 6: the loop draws 0 to 3 and 4 to 7, and the saved
            // result covers 6 to 9. Blending the last four after the loop instead would apply the
            // coverage of 6 and 7 twice. With exactly four pixels the loop does not run.
            const uint32_t lastCover = cover4(last);
            const __m128i lastOut = lastCover != 0 ? blend4(_mm_loadu_si128(at(last)), lastCover) : zero;
            for (; x < last; x += 4) {
                uint32_t c4 = cover4(x);
                if (c4 != 0)
                    _mm_storeu_si128(at(x), blend4(_mm_loadu_si128(at(x)), c4));
            }
            if (lastCover != 0)
                _mm_storeu_si128(at(last), lastOut);
            continue;
        }
#endif
        // Takes rows narrower than four pixels, or whole rows where SSE2 is not available. Its
        // rounding has to match the vector code and BlendPlain.
        for (; x < aBox.right; ++x) {
            uint32_t a = cover[x - aGx];
            if (a == 0)
                continue;
            if (a == 255) {
                row[x] = solid;
                continue;
            }
            uint32_t d = row[x];
            uint32_t na = 255 - a;
            uint32_t r = div255(((d >> 16) & 0xFF) * na + sr * a);
            uint32_t g = div255(((d >> 8) & 0xFF) * na + sg * a);
            uint32_t b = div255((d & 0xFF) * na + sb * a);
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
}

} // namespace

// Relaxed order is enough, since the flag guards no other data. DrawRun reads it once at its
// start, so a change applies from the next run on.
void KwGdiUseRowBlend(bool aOn)
{
    g_RowBlend.store(aOn, std::memory_order_relaxed);
}

namespace {

// Blends the glyphs of a run into the DC's target, the pen starting at device point (aX, aBaseline).
void DrawRun(CKwTextDc& aText, LONG aX, LONG aBaseline, const std::vector<uint32_t>& aCodes,
             const std::vector<int>& aAdvances, const std::vector<RECT>& aClip)
{
    // The DC must have a target; TextOutImpl checks that before it gets here.
    CKwGdiBitmap& target = *aText.m_Dc->Target();
    COLORREF colour = aText.m_Dc->m_State.m_TextColor;
    // The colour in the target's own pixel format, worked out once for the whole run.
    uint32_t solid = target.ValueOf(colour);
    const bool rows = target.m_Bpp == 32 && g_RowBlend.load(std::memory_order_relaxed);
    // Advances are a record's word: positions go in 64 bits.
    const auto held = HeldToLong;
    int64_t pen = aX;
    for (size_t i = 0; i < aCodes.size(); ++i) {
        const CKwGlyph& g = GlyphOf(*aText.m_Font, aCodes[i]);
        LONG gx = held(pen + g.m_Left);
        LONG gy = held(int64_t{aBaseline} - g.m_Top);
        // The rectangles of the clip must not overlap, because a partly covered pixel that lies in
        // two of them would be blended twice.
        for (const RECT& r : aClip) {
            RECT box = KwGdiIntersect(r, RECT{gx, gy, held(int64_t{gx} + g.m_Width), held(int64_t{gy} + g.m_Rows)});
            if (rows)
                BlendRows32(target, g, gx, gy, box, solid);
            else
                BlendPlain(target, g, gx, gy, box, solid);
        }
        pen += aAdvances[i];
    }
    const LOGFONTW& log = aText.m_Log->m_Log;
    CKwGdiPattern line = KwGdiSolidPattern(target, colour);
    // The lines run from the start to where the pen ended, so they also pass under spaces. They
    // are drawn after the glyphs, when the end of the pen is known.
    auto rule = [&](int64_t aY) {
        for (LONG t = 0; t < aText.m_Font->m_UnderlineThick; ++t)
            KwGdiFillSpan(target, aClip, held(aY + t), aX, held(pen), line, 0xF0);
    };
    if (log.lfUnderline)
        rule(int64_t{aBaseline} + aText.m_Font->m_UnderlinePos);
    if (log.lfStrikeOut)
        rule(int64_t{aBaseline} - aText.m_Font->m_StrikePos);
}

// Logical polygons through the DC's transforms to surface points, curves cut into lines of about a pixel.
std::vector<CKwGdiPolygonF> SurfacePolygons(const CKwGdiDc& aDc, const std::vector<CKwGdiFigure>& aFigures)
{
    std::vector<CKwGdiPolygonF> out;
    for (const CKwGdiFigure& f : aFigures) {
        CKwGdiPolygonF p;
        auto map = [&](double aX, double aY) {
            CKwGdiPointF q{0, 0};
            KwGdiToDeviceF(aDc, aX, aY, q.m_X, q.m_Y);
            return q;
        };
        for (size_t i = 0; i < f.size(); ++i) {
            // A curve needs a point before it and two after it in the figure. A Bezier point that
            // lacks them is taken as a plain corner by the other branch.
            if ((f[i].m_Type & ~PT_CLOSEFIGURE) == PT_BEZIERTO && i + 2 < f.size() && !p.empty()) {
                CKwGdiPointF p0 = p.back();
                CKwGdiPointF p1 = map(f[i].m_X, f[i].m_Y);
                CKwGdiPointF p2 = map(f[i + 1].m_X, f[i + 1].m_Y);
                CKwGdiPointF p3 = map(f[i + 2].m_X, f[i + 2].m_Y);
                // The length along the control points is at least that of the curve, so one step
                // per pixel of it is fine enough. A length of 20.7 gives 20 steps, and the count
                // is held between 2 and 64. A length that is not finite gets 64, since it could
                // not be converted to an int.
                double length = std::hypot(p1.m_X - p0.m_X, p1.m_Y - p0.m_Y) +
                                std::hypot(p2.m_X - p1.m_X, p2.m_Y - p1.m_Y) +
                                std::hypot(p3.m_X - p2.m_X, p3.m_Y - p2.m_Y);
                int steps = std::isfinite(length) ? static_cast<int>(std::clamp(length, 2.0, 64.0)) : 64;
                // Starts at 1 because the start point is already in the polygon. At the last step
                // t is 1 and the point is exactly p3, so the next segment joins without a gap.
                for (int k = 1; k <= steps; ++k) {
                    double t = static_cast<double>(k) / steps;
                    double u = 1 - t;
                    double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    p.push_back(CKwGdiPointF{b0 * p0.m_X + b1 * p1.m_X + b2 * p2.m_X + b3 * p3.m_X,
                                             b0 * p0.m_Y + b1 * p1.m_Y + b2 * p2.m_Y + b3 * p3.m_Y});
                }
                // Skips the two further points of the curve, and the loop's own increment skips
                // the first.
                i += 2;
            } else {
                p.push_back(map(f[i].m_X, f[i].m_Y));
            }
        }
        // Fewer than three points enclose no area.
        if (p.size() > 2)
            out.push_back(std::move(p));
    }
    return out;
}

// The rows a clip holds, for scans that need only those.
std::pair<LONG, LONG> ClipRows(const std::vector<RECT>& aClip)
{
    // For an empty clip the top stays above the bottom, INT32_MAX against INT32_MIN, which is a
    // range without rows.
    LONG top = INT32_MAX;
    LONG bottom = INT32_MIN;
    for (const RECT& r : aClip) {
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    return {top, bottom};
}

// Fills logical polygons in a colour inside the clip.
void FillLogical(CKwTextDc& aText, const std::vector<CKwGdiFigure>& aFigures, COLORREF aColor,
                 const std::vector<RECT>& aClip)
{
    // The figures are scanned together, with the nonzero winding rule, and not one glyph at a
    // time. The clip's rows limit the scan, and the spans are cut to its rectangles as they are
    // filled.
    CKwGdiBitmap& target = *aText.m_Dc->Target();
    CKwGdiPattern p = KwGdiSolidPattern(target, aColor);
    const auto [top, bottom] = ClipRows(aClip);
    for (const CKwRgnBand& b : KwGdiPolygonBandsF(SurfacePolygons(*aText.m_Dc, aFigures), WINDING, top, bottom))
        for (LONG y = b.m_Top; y < b.m_Bottom; ++y)
            for (const auto& s : b.m_Spans)
                KwGdiFillSpan(target, aClip, y, s.first, s.second, p, 0xF0);
}

// Text as the outlines of its glyphs, for a path bracket (recorded there) or a world transform that turns, shears
// or scales (filled in the text colour, without smoothing, together with the background box, the opaque and the
// clipping rectangle, the underline and the strike-out line, all gone through the transform).
BOOL OutlineText(CKwTextDc& aText, POINT aStart, UINT aOptions, const RECT* aRect, const std::vector<uint32_t>& aCodes,
                 const std::vector<int>& aAdvances, LONG aWidth)
{
    CKwGdiDc& dc = *aText.m_Dc;
    CKwGdiDcState& s = dc.m_State;
    const CKwRealFont& font = *aText.m_Font;
    // TA_CENTER contains the bit of TA_RIGHT, as TA_BASELINE contains that of TA_BOTTOM. The value
    // is therefore masked and compared whole, since a test for the single bit would take centred
    // text for right-aligned.
    UINT horizontal = s.m_TextAlign & TA_CENTER;
    double left = horizontal == TA_CENTER  ? aStart.x - aWidth / 2
                  : horizontal == TA_RIGHT ? aStart.x - aWidth
                                           : aStart.x;
    UINT vertical = s.m_TextAlign & TA_BASELINE;
    // The start point is the baseline, the bottom or the top of the cell. From the bottom the
    // baseline lies a descent higher, and from the top an ascent lower.
    double baseline = vertical == TA_BASELINE ? aStart.y
                      : vertical == TA_BOTTOM ? aStart.y - font.m_Descent
                                              : aStart.y + font.m_Ascent;
    std::vector<CKwGdiFigure> glyphs;
    // Everything up to the fill is in logical units, with the font at its logical height. The
    // transform is applied to the finished outlines in SurfacePolygons.
    double pen = left;
    for (size_t i = 0; i < aCodes.size(); ++i) {
        GlyphOutline(*aText.m_Font, aCodes[i], pen, baseline, glyphs);
        pen += aAdvances[i];
    }
    const LOGFONTW& log = aText.m_Log->m_Log;
    auto rule = [&](double aTop) {
        glyphs.push_back(KwGdiRectFigure(left, aTop, left + aWidth, aTop + font.m_UnderlineThick, AD_COUNTERCLOCKWISE));
    };
    if (log.lfUnderline)
        rule(baseline + font.m_UnderlinePos);
    if (log.lfStrikeOut)
        rule(baseline - font.m_StrikePos);
    // The current position moves by the logical width: back for right-aligned text, on for
    // left-aligned, and not at all for centred text. This comes before the path branch, so
    // recorded text moves it as well.
    if (s.m_TextAlign & TA_UPDATECP)
        s.m_Pos.x = HeldToLong(int64_t{aStart.x} + (horizontal == TA_RIGHT    ? -int64_t{aWidth}
                                                    : horizontal == TA_CENTER ? 0
                                                                              : aWidth));
    if (KwGdiPathRecording(dc)) {
        // The position is put back after the figures are added, so the contours of the glyphs
        // cannot leave it somewhere in a letter. What was set for TA_UPDATECP above is kept.
        POINT pos = s.m_Pos;
        for (const CKwGdiFigure& f : glyphs)
            KwGdiPathAdd(dc, f);
        s.m_Pos = pos;
        // Makes what is recorded next begin a figure of its own instead of continuing the last
        // contour. The function returns here, so neither a background nor a rectangle is painted
        // while a path is recorded.
        s.m_Path.m_NewFigure = true;
        return TRUE;
    }
    std::vector<RECT> clip = KwGdiClipRects(dc);
    if (aRect != nullptr && (aOptions & (ETO_OPAQUE | ETO_CLIPPED))) {
        std::vector<CKwGdiFigure> box{
            KwGdiRectFigure(aRect->left, aRect->top, aRect->right, aRect->bottom, AD_COUNTERCLOCKWISE)};
        if (aOptions & ETO_OPAQUE)
            FillLogical(aText, box, s.m_BkColor, clip);
        if (aOptions & ETO_CLIPPED) {
            const auto [top, bottom] = ClipRows(clip);
            // Under a turning transform the rectangle is no longer upright, so the clip is cut to
            // the bands of its polygon. The opaque fill above comes first and uses the clip as it
            // was.
            clip = KwGdiClipToBands(clip, KwGdiPolygonBandsF(SurfacePolygons(dc, box), WINDING, top, bottom));
        }
    }
    if (s.m_BkMode == OPAQUE && !(aOptions & ETO_OPAQUE))
        FillLogical(aText,
                    {KwGdiRectFigure(left, baseline - font.m_Ascent, left + aWidth, baseline + font.m_Descent,
                                     AD_COUNTERCLOCKWISE)},
                    s.m_BkColor, clip);
    // The text goes last, over the backgrounds filled above.
    FillLogical(aText, glyphs, s.m_TextColor, clip);
    return TRUE;
}

// Device pixels to a logical unit along one axis of a page mapping (its size only).
double ScaleOf(int aMapMode, LONG aViewport, LONG aWindow)
{
    // A page without scaling, or an extent of 0 that cannot be divided by, counts as 1. The sign
    // is dropped because a mirrored axis changes where text goes but not the size of its glyphs: a
    // viewport of -300 over a window of 100 gives 3.
    if (aMapMode == MM_TEXT || aWindow == 0 || aViewport == 0)
        return 1;
    return std::fabs(static_cast<double>(aViewport) / aWindow);
}

// The logical font at its device size; a font that maps below a pixel keeps one, a giant one is held to what a
// glyph bitmap can be.
LOGFONTW DeviceLog(const LOGFONTW& aLog, double aSx, double aSy)
{
    constexpr double kMaxPixels = 16384;
    LOGFONTW out = aLog;
    auto scaled = [&](LONG aValue, double aScale) {
        // A value of 0 has a meaning of its own and must not become one pixel. For the width it
        // passes through; for the height it is replaced before this is called.
        if (aValue == 0)
            return aValue;
        // The size is held to the limits without its sign, which is put back below because it
        // tells an em height from a cell height. -12 at a scale of 0.05 is 0.6, held to 1, so the
        // result is -1.
        double v = std::clamp(std::fabs(aValue * aScale), 1.0, kMaxPixels);
        LONG n = static_cast<LONG>(std::lround(v));
        return aValue < 0 ? -n : n;
    };
    // A height of 0 asks for the default size, which is logical too.
    out.lfHeight = scaled(aLog.lfHeight == 0 ? -12 : aLog.lfHeight, aSy);
    out.lfWidth = scaled(aLog.lfWidth, aSx);
    return out;
}

// The text output of TextOut and ExtTextOut, in logical coordinates.
BOOL TextOutImpl(HDC aDc, int aX, int aY, UINT aOptions, const RECT* aRect, const WCHAR* aText, size_t aCount,
                 const INT* aDx)
{
    // DrawTextImpl calls this with the lock already held, which works because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    // A DC without a bitmap cannot be drawn on, though it can still be measured with.
    if (!OpenText(aDc, t) || t.m_Dc->Target() == nullptr)
        return FALSE;
    CKwGdiDcState& s = t.m_Dc->m_State;
    std::vector<uint32_t> codes = CodePoints(aText, aCount);
    std::vector<int> adv = Advances(t, codes);
    if (aDx != nullptr) {
        // Given spacing is per UTF-16 unit; a surrogate pair takes its first unit's.
        size_t unit = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Given spacing replaces the font's advance together with the DC's character spacing.
            adv[i] = aDx[unit];
            unit += codes[i] >= 0x10000 ? 2 : 1;
        }
    }
    // Advances are the caller's (or a record's): their sum is held to what a LONG carries.
    int64_t total = 0;
    for (int a : adv)
        total += a;
    const LONG width = static_cast<LONG>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    // With TA_UPDATECP the text starts at the current position and the caller's aX and aY are not
    // used.
    POINT start = (s.m_TextAlign & TA_UPDATECP) ? s.m_Pos : POINT{aX, aY};
    // Neither a path nor a turned transform can take bitmaps. Below this line the mapping at most
    // scales and moves.
    if (KwGdiPathRecording(*t.m_Dc) || KwGdiWorldReshapes(*t.m_Dc))
        return OutlineText(t, start, aOptions, aRect, codes, adv, width);
    // A font's height and the advances are logical lengths: under a page mapping that scales, the glyphs are
    // rendered at the device size and the advances land where the mapping puts them.
    const double sx = ScaleOf(s.m_MapMode, s.m_ViewportExt.cx, s.m_WindowExt.cx);
    const double sy = ScaleOf(s.m_MapMode, s.m_ViewportExt.cy, s.m_WindowExt.cy);
    LONG deviceWidth = width;
    if (sx != 1 || sy != 1) {
        // From here on the font's ascent, descent and line thickness are device pixels, to go with
        // the device coordinates below. The logical width is kept apart in width.
        t.m_Font = RealFont(DeviceLog(t.m_Log->m_Log, sx, sy));
        std::vector<int> own = Advances(t, codes);
        double at = 0;
        int64_t placed = 0;
        for (size_t i = 0; i < adv.size(); ++i) {
            // Rounded where each character starts, so that a long run does not drift.
            at += aDx != nullptr ? adv[i] * sx : own[i];
            // Rounds the positions and takes the advances from their differences. Spacing of 5 at
            // a scale of 1.5 puts the characters at 7.5, 15 and 22.5, rounded to 8, 15 and 23, so
            // the advances are 8, 7 and 8. Rounding each advance by itself would end at 24.
            const int64_t next = static_cast<int64_t>(std::llround(std::clamp(at, -2e9, 2e9)));
            adv[i] = static_cast<int>(std::clamp<int64_t>(next - placed, INT32_MIN, INT32_MAX));
            placed = next;
        }
        deviceWidth = HeldToLong(placed);
    }
    // The start is mapped first and the alignment applied afterwards, in device pixels with the
    // device width.
    POINT d = KwGdiToDevice(*t.m_Dc, start.x, start.y);
    UINT horizontal = s.m_TextAlign & TA_CENTER;
    LONG left = HeldToLong(horizontal == TA_CENTER  ? int64_t{d.x} - deviceWidth / 2
                           : horizontal == TA_RIGHT ? int64_t{d.x} - deviceWidth
                                                    : d.x);
    UINT vertical = s.m_TextAlign & TA_BASELINE;
    LONG baseline = HeldToLong(vertical == TA_BASELINE ? d.y
                               : vertical == TA_BOTTOM ? int64_t{d.y} - t.m_Font->m_Descent
                                                       : int64_t{d.y} + t.m_Font->m_Ascent);
    std::vector<RECT> clip = KwGdiClipRects(*t.m_Dc);
    RECT devRect{0, 0, 0, 0};
    if (aRect != nullptr) {
        POINT a = KwGdiToDevice(*t.m_Dc, aRect->left, aRect->top);
        POINT b = KwGdiToDevice(*t.m_Dc, aRect->right, aRect->bottom);
        // The mapping may mirror an axis, so the corners are sorted to give a rectangle with left
        // below right and top above bottom.
        devRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    if (aRect != nullptr && (aOptions & ETO_OPAQUE))
        KwGdiFillRects(*t.m_Dc->Target(), clip, {devRect}, KwGdiSolidPattern(*t.m_Dc->Target(), s.m_BkColor), 0xF0);
    if (aRect != nullptr && (aOptions & ETO_CLIPPED)) {
        // A rectangle that misses the clip leaves the list empty. Nothing is drawn then, but the
        // call still succeeds and the current position still moves.
        std::vector<RECT> inside;
        for (const RECT& r : clip) {
            RECT i = KwGdiIntersect(r, devRect);
            if (!KwGdiEmpty(i))
                inside.push_back(i);
        }
        clip = inside;
    }
    if (s.m_BkMode == OPAQUE && !(aOptions & ETO_OPAQUE))
        KwGdiFillRects(
            *t.m_Dc->Target(), clip,
            {RECT{left, HeldToLong(int64_t{baseline} - t.m_Font->m_Ascent), HeldToLong(int64_t{left} + deviceWidth),
                  HeldToLong(int64_t{baseline} + t.m_Font->m_Descent)}},
            KwGdiSolidPattern(*t.m_Dc->Target(), s.m_BkColor), 0xF0);
    // Must follow the background fills, which would otherwise cover the glyphs.
    DrawRun(t, left, baseline, codes, adv, clip);
    // The current position is logical, so it moves by width and not by deviceWidth.
    if (s.m_TextAlign & TA_UPDATECP)
        s.m_Pos.x = HeldToLong(int64_t{start.x} + (horizontal == TA_RIGHT    ? -int64_t{width}
                                                   : horizontal == TA_CENTER ? 0
                                                                             : width));
    return TRUE;
}

// One line of DrawText: its characters after prefix handling and the index of the underlined one.
struct CKwLine
{
    std::u16string m_Text;
    // An index into m_Text, after the ampersands are gone, or -1 for none.
    int m_Underline = -1;
};

// "&Save" becomes "Save" with index 0, and "A&&B" becomes "A&B" with none. Of several marked
// characters the first is kept. DT_HIDEPREFIX removes the ampersands but marks nothing, and an
// ampersand at the very end is dropped.
CKwLine StripPrefix(const std::u16string& aText, UINT aFormat)
{
    CKwLine line;
    if (aFormat & DT_NOPREFIX) {
        line.m_Text = aText;
        return line;
    }
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == u'&' && i + 1 < aText.size()) {
            ++i;
            if (aText[i] != u'&' && line.m_Underline < 0 && !(aFormat & DT_HIDEPREFIX))
                line.m_Underline = static_cast<int>(line.m_Text.size());
        } else if (aText[i] == u'&') {
            continue;
        }
        line.m_Text += aText[i];
    }
    return line;
}

std::u16string ExpandTabs(CKwTextDc& aText, const std::u16string& aLine, UINT aFormat)
{
    if (!(aFormat & DT_EXPANDTABS) || aLine.find(u'\t') == std::u16string::npos)
        return aLine;
    // Tab stops every eight average characters, filled with spaces as wide as they reach.
    int stop = 8 * std::max<LONG>(1, aText.m_Font->m_Average);
    // At least 1, or the loop that adds spaces would not end for a font whose space has no width.
    int space = std::max(1, Width(aText, u" "));
    std::u16string out;
    int x = 0;
    for (char16_t c : aLine) {
        if (c != u'\t') {
            out += c;
            x += Width(aText, std::u16string(1, c));
            continue;
        }
        // With an average width of 7 a stop is 56, so a tab at 60 reaches for (60 / 56 + 1) * 56 =
        // 112, which takes 13 spaces 4 pixels wide. Spaces that do not fit evenly end a little
        // past the stop. A tab that stands exactly on a stop goes to the next one.
        int next = (x / stop + 1) * stop;
        while (x < next) {
            out += u' ';
            x += space;
        }
    }
    return out;
}

// The longest head of aLine that fits aWidth with "..." after it.
std::u16string Ellipsis(CKwTextDc& aText, const std::u16string& aLine, int aWidth)
{
    if (Width(aText, aLine) <= aWidth)
        return aLine;
    const std::u16string dots = u"...";
    std::u16string head = aLine;
    // Measures the head together with the dots after each character taken off. When even the dots
    // are too wide they are returned alone. A shortened result is therefore the head plus exactly
    // three characters, which DrawTextImpl counts on.
    while (!head.empty() && Width(aText, head + dots) > aWidth)
        head.pop_back();
    return head + dots;
}

// Splits at line ends and, with DT_WORDBREAK, at words that would pass aWidth. The result has at
// least one line, even for empty text. Ampersands stay in the lines, as DrawTextImpl strips them
// later.
std::vector<std::u16string> BreakLines(CKwTextDc& aText, const std::u16string& aText16, UINT aFormat, int aWidth)
{
    std::vector<std::u16string> paragraphs;
    if (aFormat & DT_SINGLELINE) {
        std::u16string one;
        // Line ends are dropped and not replaced, so the words on either side of one close up.
        for (char16_t c : aText16)
            if (c != u'\r' && c != u'\n')
                one += c;
        paragraphs.push_back(one);
    } else {
        std::u16string cur;
        for (size_t i = 0; i < aText16.size(); ++i) {
            if (aText16[i] == u'\r' || aText16[i] == u'\n') {
                paragraphs.push_back(cur);
                cur.clear();
                // A carriage return with its line feed is one line end, and either alone is one
                // too. An end at the very end of the text adds an empty last line, which counts in
                // the height.
                if (aText16[i] == u'\r' && i + 1 < aText16.size() && aText16[i + 1] == u'\n')
                    ++i;
                continue;
            }
            cur += aText16[i];
        }
        paragraphs.push_back(cur);
    }
    if (!(aFormat & DT_WORDBREAK) || (aFormat & DT_SINGLELINE))
        return paragraphs;
    std::vector<std::u16string> lines;
    for (const std::u16string& p : paragraphs) {
        std::u16string line;
        size_t i = 0;
        while (i < p.size()) {
            // The next word and the spaces before it.
            size_t j = i;
            while (j < p.size() && p[j] == u' ')
                ++j;
            size_t k = j;
            // A CJK character is a word of its own.
            if (k < p.size() && p[k] >= 0x2E80)
                ++k;
            else
                while (k < p.size() && p[k] != u' ' && p[k] < 0x2E80)
                    ++k;
            std::u16string candidate = line + p.substr(i, k - i);
            // The candidate is measured without its ampersands, which will not be drawn, though
            // the line keeps them. A line that is still empty takes the word whatever its width,
            // so an overlong word is not split.
            if (!line.empty() && StripPrefix(candidate, aFormat).m_Text.size() > 0 &&
                Width(aText, StripPrefix(candidate, aFormat).m_Text) > aWidth) {
                lines.push_back(line);
                // The spaces before the word are left behind at the break: "one two" becomes "one"
                // and "two".
                line = p.substr(j, k - j);
            } else {
                line = candidate;
            }
            i = k;
        }
        // Also passes on a paragraph without characters, which keeps blank lines in the output.
        lines.push_back(line);
    }
    return lines;
}

// Returns the height of the text, or 0 without a rectangle or a DC. Both the measuring and the
// drawing use go through the same line breaking, so the size reported with DT_CALCRECT fits the
// lines drawn later.
int DrawTextImpl(HDC aDc, const std::u16string& aText, LPRECT aRect, UINT aFormat)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    if (aRect == nullptr || !OpenText(aDc, t))
        return 0;
    RECT r = *aRect;
    int width = r.right - r.left;
    LONG lineHeight =
        t.m_Font->m_Ascent + t.m_Font->m_Descent + ((aFormat & DT_EXTERNALLEADING) ? t.m_Font->m_External : 0);
    std::vector<std::u16string> raw = BreakLines(t, aText, aFormat, width);
    std::vector<CKwLine> lines;
    int widest = 0;
    for (const std::u16string& l : raw) {
        CKwLine line = StripPrefix(ExpandTabs(t, l, aFormat), aFormat);
        // Measuring skips the shortening, so that the reported width is that of the full text.
        if ((aFormat & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(aFormat & DT_CALCRECT)) {
            std::u16string cut = Ellipsis(t, line.m_Text, width);
            // The last three characters are dots, so an index from there on belonged to a
            // character that was cut. In "Saving" cut to "Sav..." the index 4 is past the 3 kept
            // letters, and the underline is dropped.
            if (cut != line.m_Text && line.m_Underline >= static_cast<int>(cut.size()) - 3)
                line.m_Underline = -1;
            line.m_Text = cut;
        }
        widest = std::max(widest, Width(t, line.m_Text));
        lines.push_back(line);
    }
    LONG height = lineHeight * static_cast<LONG>(lines.size());
    if (aFormat & DT_CALCRECT) {
        // With word breaking the width stays as given, unless a single word is wider than it.
        if (!(aFormat & DT_WORDBREAK) || widest > width)
            aRect->right = aRect->left + widest;
        aRect->bottom = aRect->top + height;
        return height;
    }
    LONG top = r.top;
    // Vertical placement applies to single-line text; otherwise the lines start at the top of the
    // rectangle.
    if (aFormat & DT_SINGLELINE) {
        if (aFormat & DT_VCENTER)
            top = r.top + (r.bottom - r.top - lineHeight) / 2;
        else if (aFormat & DT_BOTTOM)
            top = r.bottom - lineHeight;
    }
    CKwGdiDcState& s = t.m_Dc->m_State;
    UINT oldAlign = s.m_TextAlign;
    // Each line is placed by its left and top below, so the caller's alignment must not shift it
    // again. This also switches off TA_UPDATECP, which would ignore the positions passed in.
    s.m_TextAlign = TA_LEFT | TA_TOP;
    // Brackets the clip narrowed below, which RestoreDC takes back.
    int saved = SaveDC(aDc);
    if (!(aFormat & DT_NOCLIP))
        IntersectClipRect(aDc, r.left, r.top, r.right, r.bottom);
    for (size_t i = 0; i < lines.size(); ++i) {
        const CKwLine& line = lines[i];
        int w = Width(t, line.m_Text);
        LONG x = (aFormat & DT_CENTER) ? r.left + (width - w) / 2 : (aFormat & DT_RIGHT) ? r.right - w : r.left;
        LONG y = top + lineHeight * static_cast<LONG>(i);
        TextOutImpl(aDc, x, y, 0, nullptr, reinterpret_cast<const WCHAR*>(line.m_Text.data()), line.m_Text.size(),
                    nullptr);
        if (line.m_Underline >= 0) {
            int before = Width(t, line.m_Text.substr(0, static_cast<size_t>(line.m_Underline)));
            int under = Width(t, line.m_Text.substr(static_cast<size_t>(line.m_Underline), 1));
            POINT d = KwGdiToDevice(*t.m_Dc, x + before, y + t.m_Font->m_Ascent + t.m_Font->m_UnderlinePos);
            KwGdiFillSpan(*t.m_Dc->Target(), KwGdiClipRects(*t.m_Dc), d.y, d.x, d.x + under,
                          KwGdiSolidPattern(*t.m_Dc->Target(), s.m_TextColor), 0xF0);
        }
    }
    RestoreDC(aDc, saved);
    // The state was saved after the alignment had been changed, so RestoreDC brings back the
    // changed one. The caller's has to be put back after it.
    t.m_Dc->m_State.m_TextAlign = oldAlign;
    return static_cast<int>(top - r.top + height);
}

// Takes the sizes from the real font and the weight, style flags and character set from the
// logical one, so a program reads back what it asked for even when another file serves the face.
void FillMetrics(const CKwTextDc& aText, TEXTMETRICW& aM)
{
    const CKwRealFont& f = *aText.m_Font;
    const LOGFONTW& l = aText.m_Log->m_Log;
    aM = TEXTMETRICW{};
    aM.tmAscent = f.m_Ascent;
    aM.tmDescent = f.m_Descent;
    aM.tmHeight = f.m_Ascent + f.m_Descent;
    aM.tmInternalLeading = f.m_Internal;
    aM.tmExternalLeading = f.m_External;
    aM.tmAveCharWidth = f.m_Average;
    aM.tmMaxCharWidth = f.m_Max;
    // A weight of 0 means that none was asked for, and it is reported as normal.
    aM.tmWeight = l.lfWeight == 0 ? FW_NORMAL : l.lfWeight;
    aM.tmDigitizedAspectX = 96;
    aM.tmDigitizedAspectY = 96;
    aM.tmFirstChar = 0x20;
    aM.tmLastChar = 0xFFFC;
    aM.tmDefaultChar = 0x1F;
    aM.tmBreakChar = 0x20;
    aM.tmItalic = l.lfItalic;
    aM.tmUnderlined = l.lfUnderline;
    aM.tmStruckOut = l.lfStrikeOut;
    // TrueType and variable pitch bits, as the system sets them (the low bit set means variable pitch).
    aM.tmPitchAndFamily = static_cast<BYTE>((FamilyOf(l) == EKwFamily::Mono ? 0 : 1) | 0x04 | 0x02);
    aM.tmCharSet = l.lfCharSet;
}

} // namespace

BOOL GetTextMetricsW(HDC aDc, LPTEXTMETRICW aMetrics)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    if (aMetrics == nullptr || !OpenText(aDc, t))
        return FALSE;
    FillMetrics(t, *aMetrics);
    return TRUE;
}

BOOL GetTextMetricsA(HDC aDc, LPTEXTMETRICA aMetrics)
{
    TEXTMETRICW w;
    if (aMetrics == nullptr || !GetTextMetricsW(aDc, &w))
        return FALSE;
    // The two structures agree up to tmFirstChar, where the wide one goes on with 16-bit
    // characters and the other with bytes. The rest is therefore set field by field.
    std::memcpy(aMetrics, &w, offsetof(TEXTMETRICA, tmFirstChar));
    aMetrics->tmFirstChar = 0x20;
    aMetrics->tmLastChar = 0xFF;
    aMetrics->tmDefaultChar = 0x1F;
    aMetrics->tmBreakChar = 0x20;
    aMetrics->tmItalic = w.tmItalic;
    aMetrics->tmUnderlined = w.tmUnderlined;
    aMetrics->tmStruckOut = w.tmStruckOut;
    aMetrics->tmPitchAndFamily = w.tmPitchAndFamily;
    aMetrics->tmCharSet = w.tmCharSet;
    return TRUE;
}

UINT GetOutlineTextMetricsA(HDC aDc, UINT aSize, OUTLINETEXTMETRICA* aMetrics)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    // Other is refused although its file has an outline: the name either is DejaVu Sans or is not
    // in the table.
    if (!OpenText(aDc, t) || t.m_Font == nullptr || t.m_Font->m_Face == nullptr ||
        FamilyOf(t.m_Log->m_Log) == EKwFamily::Other)
        return 0;
    const UINT size = sizeof(OUTLINETEXTMETRICA);
    // Without a buffer the call tells the size it needs. A buffer that is too small gets 0 and is
    // not written to.
    if (aMetrics == nullptr || aSize == 0)
        return size;
    if (aSize < size)
        return 0;
    FT_Face face = t.m_Font->m_Face;
    TEXTMETRICW w;
    FillMetrics(t, w);
    // Built in a local and copied out as a whole at the end, so the caller's buffer receives a
    // complete structure.
    OUTLINETEXTMETRICA m{};
    m.otmSize = size;
    std::memcpy(&m.otmTextMetrics, &w, offsetof(TEXTMETRICA, tmFirstChar));
    m.otmTextMetrics.tmFirstChar = 0x20;
    m.otmTextMetrics.tmLastChar = 0xFF;
    m.otmTextMetrics.tmDefaultChar = 0x1F;
    m.otmTextMetrics.tmBreakChar = 0x20;
    m.otmTextMetrics.tmItalic = w.tmItalic;
    m.otmTextMetrics.tmUnderlined = w.tmUnderlined;
    m.otmTextMetrics.tmStruckOut = w.tmStruckOut;
    m.otmTextMetrics.tmPitchAndFamily = w.tmPitchAndFamily;
    m.otmTextMetrics.tmCharSet = w.tmCharSet;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr) {
        m.otmfsSelection = os2->fsSelection;
        m.otmfsType = os2->fsType;
        std::memcpy(&m.otmPanoseNumber, os2->panose, sizeof(m.otmPanoseNumber));
    }
    // A face the layer makes bold or slanted itself reports it as the system does for such a face.
    if (t.m_Font->m_Bold)
        m.otmfsSelection |= 0x20;
    if (t.m_Font->m_Italic)
        m.otmfsSelection |= 0x01;
    m.otmEMSquare = face->units_per_EM;
    m.otmAscent = t.m_Font->m_Ascent;
    // In this structure depths below the baseline are negative, while the font keeps them
    // positive. The underline position below is turned round for the same reason.
    m.otmDescent = -t.m_Font->m_Descent;
    m.otmLineGap = UINT(t.m_Font->m_External);
    m.otmsUnderscorePosition = -t.m_Font->m_UnderlinePos;
    m.otmsUnderscoreSize = t.m_Font->m_UnderlineThick;
    m.otmsStrikeoutPosition = t.m_Font->m_StrikePos;
    m.otmsStrikeoutSize = UINT(t.m_Font->m_UnderlineThick);
    m.otmsCharSlopeRise = 1;
    std::memcpy(aMetrics, &m, size);
    return size;
}

BOOL GetCharABCWidthsW(HDC aDc, UINT aFirst, UINT aLast, LPABC aWidths)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    // The caller's array must hold aLast - aFirst + 1 entries. The span is limited before anything
    // is rendered.
    if (aWidths == nullptr || aLast < aFirst || aLast - aFirst > 0x10FFFF || !OpenText(aDc, t) || t.m_Font == nullptr)
        return FALSE;
    for (UINT c = aFirst; c <= aLast; ++c) {
        const CKwGlyph& g = GlyphOf(*t.m_Font, c);
        ABC& abc = aWidths[c - aFirst];
        abc.abcA = g.m_Left;
        abc.abcB = UINT(g.m_Width);
        // The rest of the advance, so that the three add up to it exactly: an advance of 9 with 1
        // on the left and a width of 7 leaves 1. It is negative when the glyph reaches past its
        // advance.
        abc.abcC = g.m_Advance - g.m_Left - g.m_Width;
        // Leaves before the increment, because with the largest UINT as aLast the counter would
        // wrap to 0 and the loop would not end.
        if (c == aLast)
            break;
    }
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC aDc, LPCWSTR aText, int aCount, LPSIZE aSize)
{
    return GetTextExtentExPointW(aDc, aText, aCount, 0, nullptr, nullptr, aSize);
}

BOOL GetTextExtentPoint32A(HDC aDc, LPCSTR aText, int aCount, LPSIZE aSize)
{
    if (aText == nullptr && aCount > 0)
        return FALSE;
    // A negative count is taken as empty text here, since FromAnsi would read it as
    // zero-terminated.
    std::u16string w = FromAnsi(aText, aCount < 0 ? 0 : aCount);
    return GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(w.data()), static_cast<int>(w.size()), aSize);
}

// The size covers the whole text whatever aMaxExtent says; the limit only affects aFit. aDx needs
// room for aCount entries, as it is filled per UTF-16 unit.
BOOL GetTextExtentExPointW(HDC aDc, LPCWSTR aText, int aCount, int aMaxExtent, int* aFit, int* aDx, LPSIZE aSize)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    if (aSize == nullptr || aCount < 0 || (aText == nullptr && aCount > 0) || !OpenText(aDc, t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<uint32_t> codes = CodePoints(aText, static_cast<size_t>(aCount));
    std::vector<int> adv = Advances(t, codes);
    int x = 0;
    int fit = 0;
    size_t unit = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        x += adv[i];
        int units = codes[i] >= 0x10000 ? 2 : 1;
        // Both units of a surrogate pair get the same end position, so they fit or fail together.
        for (int u = 0; u < units; ++u, ++unit) {
            if (aDx != nullptr)
                aDx[unit] = x;
            // Counts the units that end within the limit: with advances of 10, 10 and 10 and a
            // limit of 25 the count is 2.
            if (x <= aMaxExtent)
                ++fit;
        }
    }
    if (aFit != nullptr)
        *aFit = fit;
    aSize->cx = x;
    aSize->cy = t.m_Font->m_Ascent + t.m_Font->m_Descent;
    return TRUE;
}

// Returns the name asked for, not that of the file in use. Without a buffer the result includes
// the terminating zero, with one it does not: for "Arial" it is 6 without a buffer, and a buffer
// of 4 receives "Ari" with the result 3.
int GetTextFaceW(HDC aDc, int aCount, LPWSTR aFace)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwTextDc t;
    if (!OpenText(aDc, t))
        return 0;
    const WCHAR* face = t.m_Log->m_Log.lfFaceName;
    int n = 0;
    while (n < LF_FACESIZE && face[n] != 0)
        ++n;
    if (aFace == nullptr)
        return n + 1;
    int copy = std::min(n, aCount - 1);
    if (copy < 0)
        return 0;
    std::memcpy(aFace, face, static_cast<size_t>(copy) * sizeof(WCHAR));
    aFace[copy] = 0;
    return copy;
}

int GetTextFaceA(HDC aDc, int aCount, LPSTR aFace)
{
    // One unit longer than the name may be, so that a name filling its whole array arrives with a
    // zero after it.
    WCHAR face[LF_FACESIZE + 1] = {};
    int n = GetTextFaceW(aDc, LF_FACESIZE + 1, face);
    if (n <= 0)
        return 0;
    char ansi[LF_FACESIZE * 2 + 1] = {};
    // The last byte is kept out of the conversion and stays 0 from the initialisation.
    int m = WideCharToMultiByte(CP_ACP, 0, face, n, ansi, sizeof(ansi) - 1, nullptr, nullptr);
    if (aFace == nullptr)
        return m + 1;
    int copy = std::min(m, aCount - 1);
    if (copy < 0)
        return 0;
    std::memcpy(aFace, ansi, static_cast<size_t>(copy));
    aFace[copy] = 0;
    return copy;
}

// The flags are stored as given and interpreted when text is drawn. GDI_ERROR reports an unknown
// DC.
UINT SetTextAlign(HDC aDc, UINT aAlign)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return GDI_ERROR;
    UINT old = dc->m_State.m_TextAlign;
    dc->m_State.m_TextAlign = aAlign;
    return old;
}

UINT GetTextAlign(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    return dc ? dc->m_State.m_TextAlign : GDI_ERROR;
}

int SetTextCharacterExtra(HDC aDc, int aExtra)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    // The failure value is the lowest int, because 0 and small negative numbers are ordinary
    // spacings.
    if (!dc)
        return static_cast<int>(0x80000000u);
    int old = dc->m_State.m_CharExtra;
    dc->m_State.m_CharExtra = aExtra;
    return old;
}

BOOL TextOutW(HDC aDc, int aX, int aY, LPCWSTR aText, int aCount)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return FALSE;
    return TextOutImpl(aDc, aX, aY, 0, nullptr, aText, static_cast<size_t>(aCount), nullptr);
}

BOOL TextOutA(HDC aDc, int aX, int aY, LPCSTR aText, int aCount)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return FALSE;
    std::u16string w = FromAnsi(aText, aCount);
    return TextOutImpl(aDc, aX, aY, 0, nullptr, reinterpret_cast<const WCHAR*>(w.data()), w.size(), nullptr);
}

BOOL ExtTextOutW(HDC aDc, int aX, int aY, UINT aOptions, const RECT* aRect, LPCWSTR aText, UINT aCount, const INT* aDx)
{
    if (aText == nullptr && aCount > 0)
        return FALSE;
    return TextOutImpl(aDc, aX, aY, aOptions, aRect, aText, aCount, aDx);
}

BOOL ExtTextOutA(HDC aDc, int aX, int aY, UINT aOptions, const RECT* aRect, LPCSTR aText, UINT aCount, const INT* aDx)
{
    if (aText == nullptr && aCount > 0)
        return FALSE;
    std::u16string w = FromAnsi(aText, static_cast<int>(aCount));
    // Spacing given per byte does not follow multi-byte characters: only used when the counts agree.
    const INT* dx = w.size() == aCount ? aDx : nullptr;
    return TextOutImpl(aDc, aX, aY, aOptions, aRect, reinterpret_cast<const WCHAR*>(w.data()), w.size(), dx);
}

int DrawTextW(HDC aDc, LPCWSTR aText, int aCount, LPRECT aRect, UINT aFormat)
{
    if (aText == nullptr)
        return 0;
    // A negative count means that the text ends at its zero.
    size_t n = aCount < 0 ? WideLength(aText) : static_cast<size_t>(aCount);
    return DrawTextImpl(aDc, std::u16string(reinterpret_cast<const char16_t*>(aText), n), aRect, aFormat);
}

int DrawTextA(HDC aDc, LPCSTR aText, int aCount, LPRECT aRect, UINT aFormat)
{
    if (aText == nullptr)
        return 0;
    return DrawTextImpl(aDc, FromAnsi(aText, aCount), aRect, aFormat);
}

// Gives the path that text in this font would be drawn from, without opening the file. A short
// buffer gets the beginning with its terminating zero, and the result is the number of characters
// stored: a path of 60 in a buffer of 20 gives 19.
int KwPlatformFontFile(HFONT aFont, char* aPath, int aSize)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto font = KwGdiFindAs<CKwGdiFont>(aFont, EKwGdiKind::Font);
    if (!font || aPath == nullptr || aSize <= 0)
        return 0;
    bool b = false;
    bool i = false;
    std::string file = FileOf(font->m_Log, b, i);
    std::snprintf(aPath, static_cast<size_t>(aSize), "%s", file.c_str());
    return static_cast<int>(std::min<size_t>(file.size(), static_cast<size_t>(aSize - 1)));
}

namespace {

const char16_t* ScriptOf(BYTE aCharSet)
{
    switch (aCharSet) {
    case GB2312_CHARSET:
        return u"CHINESE_GB2312";
    case CHINESEBIG5_CHARSET:
        return u"CHINESE_BIG5";
    default:
        return u"Western";
    }
}

DWORD CodePageBitOf(BYTE aCharSet)
{
    switch (aCharSet) {
    case GB2312_CHARSET:
        return 1u << 18;
    case CHINESEBIG5_CHARSET:
        return 1u << 20;
    default:
        return 1u; // Latin 1
    }
}

// Cuts a name that is too long and ends it with a zero, so aSize must be at least 1.
void CopyName(WCHAR* aOut, size_t aSize, const char16_t* aName)
{
    size_t i = 0;
    for (; i + 1 < aSize && aName[i] != 0; ++i)
        aOut[i] = aName[i];
    aOut[i] = 0;
}

// The cell height of the listed logical fonts.
constexpr LONG kListedHeight = 16;

// One entry as the callback receives it. The LOGFONTW at the start of m_Log and the text metrics
// at the start of m_Metrics are what the callback's parameters point to, and the receiver may cast
// them back to the larger structures.
struct CKwListedFont
{
    ENUMLOGFONTEXW m_Log;
    NEWTEXTMETRICEXW m_Metrics;
};

// The listed faces that aFilter asks for (a face, or all for an empty one; a character set, or all for
// DEFAULT_CHARSET), each whose file opens, with its metrics at the listed height.
std::vector<CKwListedFont> ListFonts(const LOGFONTW& aFilter)
{
    std::vector<CKwListedFont> out;
    const std::u16string wanted = Lower(aFilter.lfFaceName);
    // A memory DC of its own, so the metrics come from the same code that answers GetTextMetricsW
    // for a program. If it cannot be made, the list is empty.
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return out;
    for (const CKwFace& face : kFaces) {
        if (!face.m_bListed || (!wanted.empty() && !SameFace(wanted, face.m_Name)))
            continue;
        LOGFONTW log{};
        log.lfHeight = kListedHeight;
        log.lfWeight = FW_NORMAL;
        log.lfOutPrecision = 3; // OUT_STROKE_PRECIS, as the system lists outline faces
        log.lfClipPrecision = 2;
        log.lfQuality = 1;
        log.lfPitchAndFamily = static_cast<BYTE>(face.m_Family == EKwFamily::Mono    ? FIXED_PITCH | FF_MODERN
                                                 : face.m_Family == EKwFamily::Serif ? VARIABLE_PITCH | FF_ROMAN
                                                                                     : VARIABLE_PITCH | FF_SWISS);
        CopyName(log.lfFaceName, LF_FACESIZE, face.m_Name);
        bool synthBold = false;
        bool synthItalic = false;
        FT_Face file = Open(FileOf(log, synthBold, synthItalic));
        if (file == nullptr)
            continue;
        // The table belongs to the face, so the values are taken out of it before FT_Done_Face
        // below. They are in font units, not pixels.
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(file, FT_SFNT_OS2));
        const UINT em = file->units_per_EM;
        const UINT cell = os2 != nullptr ? static_cast<UINT>(os2->usWinAscent + os2->usWinDescent)
                                         : static_cast<UINT>(file->ascender - file->descender);
        const UINT average = os2 != nullptr ? static_cast<UINT>(std::max<FT_Short>(os2->xAvgCharWidth, 0)) : 0;
        FT_Done_Face(file);
        // A face with a second character set makes two entries: SimSun is listed under ANSI and
        // under GB2312 when the filter takes DEFAULT_CHARSET, and once when it names either.
        const BYTE sets[] = {ANSI_CHARSET, face.m_CharSet};
        for (size_t i = 0; i < (face.m_CharSet == ANSI_CHARSET ? 1u : 2u); ++i) {
            const BYTE set = sets[i];
            if (aFilter.lfCharSet != DEFAULT_CHARSET && aFilter.lfCharSet != set)
                continue;
            CKwListedFont listed{};
            listed.m_Log.elfLogFont = log;
            listed.m_Log.elfLogFont.lfCharSet = set;
            CopyName(listed.m_Log.elfFullName, LF_FULLFACESIZE, face.m_Name);
            CopyName(listed.m_Log.elfStyle, LF_FACESIZE, u"Regular");
            CopyName(listed.m_Log.elfScript, LF_FACESIZE, ScriptOf(set));
            HFONT font = CreateFontIndirectW(&listed.m_Log.elfLogFont);
            HGDIOBJ old = SelectObject(dc, font);
            // Fills the common front part of the metrics. The fields set below lie behind it and
            // are not touched by this call.
            GetTextMetricsW(dc, reinterpret_cast<LPTEXTMETRICW>(&listed.m_Metrics.ntmTm));
            // The old font goes back before the new one is deleted, so the DC is not left with a
            // deleted font.
            SelectObject(dc, old);
            DeleteObject(font);
            listed.m_Metrics.ntmTm.ntmFlags = NTM_REGULAR;
            listed.m_Metrics.ntmTm.ntmSizeEM = em;
            listed.m_Metrics.ntmTm.ntmCellHeight = cell;
            listed.m_Metrics.ntmTm.ntmAvgWidth = average;
            listed.m_Metrics.ntmFontSig.fsCsb[0] = CodePageBitOf(ANSI_CHARSET) | CodePageBitOf(face.m_CharSet);
            out.push_back(listed);
        }
    }
    DeleteDC(dc);
    return out;
}

} // namespace

// Reports the fonts one by one until the callback returns 0, and passes on its last result. With
// no match the result is 1. The list is complete before the first call, so fonts the callback
// creates do not disturb it.
int EnumFontFamiliesExW(HDC, LPLOGFONTW aFont, FONTENUMPROCW aProc, LPARAM aParam, DWORD)
{
    if (aFont == nullptr || aProc == nullptr)
        return 0;
    std::vector<CKwListedFont> fonts;
    {
        std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
        fonts = ListFonts(*aFont);
    }
    // The callback runs without the layer's lock: it may draw.
    int result = 1;
    for (const CKwListedFont& f : fonts) {
        result =
            aProc(&f.m_Log.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&f.m_Metrics), TRUETYPE_FONTTYPE, aParam);
        if (result == 0)
            break;
    }
    return result;
}

namespace {

// Carries the caller's callback through the wide enumeration. It can live on the stack of
// EnumFontFamiliesExA, as the enumeration ends before that returns.
struct CKwAnsiEnum
{
    FONTENUMPROCA m_Proc;
    LPARAM m_Param;
};

void ToAnsi(const WCHAR* aText, char* aOut, int aSize)
{
    int n = WideCharToMultiByte(CP_ACP, 0, aText, -1, aOut, aSize, nullptr, nullptr);
    // A conversion that fails, for instance because the result does not fit, leaves an empty name.
    if (n <= 0)
        aOut[0] = '\0';
    aOut[aSize - 1] = '\0';
}

// Receives a wide entry, rebuilds it with byte strings and calls the real callback. The result
// goes back unchanged, so a 0 from the program ends the wide enumeration.
int CALLBACK AnsiEntry(const LOGFONTW* aFont, const TEXTMETRICW* aMetrics, DWORD aType, LPARAM aParam)
{
    const auto* call = reinterpret_cast<const CKwAnsiEnum*>(aParam);
    // The pointer leads to the start of an ENUMLOGFONTEXW made in ListFonts, so the longer names
    // behind the LOGFONTW can be read through it.
    const auto* wide = reinterpret_cast<const ENUMLOGFONTEXW*>(aFont);
    ENUMLOGFONTEXA log{};
    std::memcpy(&log.elfLogFont, &wide->elfLogFont, offsetof(LOGFONTA, lfFaceName));
    ToAnsi(wide->elfLogFont.lfFaceName, log.elfLogFont.lfFaceName, LF_FACESIZE);
    ToAnsi(wide->elfFullName, reinterpret_cast<char*>(log.elfFullName), LF_FULLFACESIZE);
    ToAnsi(wide->elfStyle, reinterpret_cast<char*>(log.elfStyle), LF_FACESIZE);
    ToAnsi(wide->elfScript, reinterpret_cast<char*>(log.elfScript), LF_FACESIZE);
    const auto* metrics = reinterpret_cast<const NEWTEXTMETRICEXW*>(aMetrics);
    NEWTEXTMETRICEXA ansi{};
    std::memcpy(&ansi.ntmTm, &metrics->ntmTm, offsetof(TEXTMETRICA, tmFirstChar));
    ansi.ntmTm.tmFirstChar = 0x20;
    ansi.ntmTm.tmLastChar = 0xFF;
    ansi.ntmTm.tmDefaultChar = 0x1F;
    ansi.ntmTm.tmBreakChar = 0x20;
    ansi.ntmTm.tmItalic = metrics->ntmTm.tmItalic;
    ansi.ntmTm.tmUnderlined = metrics->ntmTm.tmUnderlined;
    ansi.ntmTm.tmStruckOut = metrics->ntmTm.tmStruckOut;
    ansi.ntmTm.tmPitchAndFamily = metrics->ntmTm.tmPitchAndFamily;
    ansi.ntmTm.tmCharSet = metrics->ntmTm.tmCharSet;
    ansi.ntmTm.ntmFlags = metrics->ntmTm.ntmFlags;
    ansi.ntmTm.ntmSizeEM = metrics->ntmTm.ntmSizeEM;
    ansi.ntmTm.ntmCellHeight = metrics->ntmTm.ntmCellHeight;
    ansi.ntmTm.ntmAvgWidth = metrics->ntmTm.ntmAvgWidth;
    ansi.ntmFontSig = metrics->ntmFontSig;
    return call->m_Proc(&log.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ansi), aType, call->m_Param);
}

} // namespace

int EnumFontFamiliesExA(HDC aDc, LPLOGFONTA aFont, FONTENUMPROCA aProc, LPARAM aParam, DWORD aFlags)
{
    if (aFont == nullptr || aProc == nullptr)
        return 0;
    LOGFONTW wide{};
    std::memcpy(&wide, aFont, offsetof(LOGFONTA, lfFaceName));
    char face[LF_FACESIZE + 1] = {};
    // The name may fill all of its bytes without a zero, so it goes through a buffer one byte
    // longer before it is converted as zero-terminated text.
    std::memcpy(face, aFont->lfFaceName, LF_FACESIZE);
    // The last unit is left out of the conversion and keeps the zero it was initialised with.
    MultiByteToWideChar(CP_ACP, 0, face, -1, wide.lfFaceName, LF_FACESIZE - 1);
    CKwAnsiEnum call{aProc, aParam};
    return EnumFontFamiliesExW(aDc, &wide, &AnsiEntry, reinterpret_cast<LPARAM>(&call), aFlags);
}

namespace {

// The next stop after aX (both from the tab origin): aSpace wide beyond the last listed stop.
long long NextTabStop(int aX, int aTabCount, const INT* aTabStops, int aDefault, int aSpace)
{
    // No list, or a single stop that is not positive, uses the default distance, which also keeps
    // the division below away from 0. TabbedRuns passes a default above 0.
    if (aTabCount <= 0 || aTabStops == nullptr || (aTabCount == 1 && aTabStops[0] <= 0))
        return (aX / aDefault + 1LL) * aDefault;
    // A single stop repeats: with 40 and a position of 85 the next one is (85 / 40 + 1) * 40 =
    // 120.
    if (aTabCount == 1)
        return (aX / aTabStops[0] + 1LL) * aTabStops[0];
    // Takes the first listed stop beyond the position, so the list should rise. With 50 and 120,
    // position 60 goes to 120, and 130 is past both and moves on by a space.
    for (int i = 0; i < aTabCount; ++i) {
        long long stop = std::llabs((long long)aTabStops[i]);
        if (stop > aX)
            return stop;
    }
    return (long long)aX + aSpace;
}

// Lays out the runs between tabs from aX: aRun(run x, start, length) for each; the extent from aX.
template <class TRun>
DWORD TabbedRuns(HDC aDc, const WCHAR* aText, int aCount, int aX, int aTabCount, const INT* aTabStops, int aTabOrigin,
                 TRun aRun)
{
    // Also serves as the check of the DC: an unknown one ends here with 0, before a run is handed
    // out.
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(aDc, &metrics))
        return 0;
    SIZE space{0, 0};
    GetTextExtentPoint32W(aDc, u" ", 1, &space);
    int defaultTab = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth * 8 : 8;
    // In 64 bits and clamped where it is handed on: a caller's origin may lie near either end of 32 bits.
    auto clamp = [](long long aValue) {
        return int(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, aValue)));
    };
    long long x = aX;
    int start = 0;
    // Goes one step past the text, where the end acts like a last tab and hands out the final run.
    for (int i = 0; i <= aCount; ++i) {
        if (i < aCount && aText[i] != u'\t')
            continue;
        // Two tabs in a row have no run between them, but each still moves to its stop.
        if (i > start) {
            SIZE size{0, 0};
            GetTextExtentPoint32W(aDc, aText + start, i - start, &size);
            aRun(clamp(x), start, i - start);
            x += size.cx;
        }
        // Stops are counted from the tab origin, so the position is taken relative to it and moved
        // back afterwards. For "ab", a tab and "c", with "ab" 14 wide and stops of 56 from an
        // origin at the start, "c" begins at 56.
        if (i < aCount)
            x = aTabOrigin + NextTabStop(clamp(x - aTabOrigin), aTabCount, aTabStops, defaultTab, space.cx);
        start = i + 1;
    }
    // Packs the width in the low word and the height in the high one, each cut to 16 bits.
    return static_cast<DWORD>((x - aX) & 0xFFFF) | (static_cast<DWORD>(metrics.tmHeight & 0xFFFF) << 16);
}

} // namespace

LONG TabbedTextOutW(HDC aDc, int aX, int aY, LPCWSTR aText, int aCount, int aTabCount, const INT* aTabStops,
                    int aTabOrigin)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return 0;
    // The drawing is done inside the layout, each run at the position the layout hands over. The
    // result is the same packed extent that GetTabbedTextExtentW returns.
    return static_cast<LONG>(
        TabbedRuns(aDc, aText, aCount, aX, aTabCount, aTabStops, aTabOrigin,
                   [&](int aRunX, int aStart, int aLength) { TextOutW(aDc, aRunX, aY, aText + aStart, aLength); }));
}

LONG TabbedTextOutA(HDC aDc, int aX, int aY, LPCSTR aText, int aCount, int aTabCount, const INT* aTabStops,
                    int aTabOrigin)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return 0;
    std::u16string w = FromAnsi(aText, aCount);
    // The count handed on is that of the converted text, which can be smaller than the number of
    // bytes.
    return TabbedTextOutW(aDc, aX, aY, reinterpret_cast<const WCHAR*>(w.data()), static_cast<int>(w.size()), aTabCount,
                          aTabStops, aTabOrigin);
}

DWORD GetTabbedTextExtentW(HDC aDc, LPCWSTR aText, int aCount, int aTabCount, const INT* aTabStops)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return 0;
    // The same layout with a run handler that draws nothing. It measures from 0 with the tab
    // origin at 0, so it agrees with TabbedTextOutW when that starts at its own tab origin.
    return TabbedRuns(aDc, aText, aCount, 0, aTabCount, aTabStops, 0, [](int, int, int) {});
}

DWORD GetTabbedTextExtentA(HDC aDc, LPCSTR aText, int aCount, int aTabCount, const INT* aTabStops)
{
    if (aCount < 0 || (aText == nullptr && aCount > 0))
        return 0;
    std::u16string w = FromAnsi(aText, aCount);
    return GetTabbedTextExtentW(aDc, reinterpret_cast<const WCHAR*>(w.data()), static_cast<int>(w.size()), aTabCount,
                                aTabStops);
}
