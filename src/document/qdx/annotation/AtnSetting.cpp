/*
 * Builds the module-wide default settings on first use and copies them into each settings object
 * as it is constructed. A new object has a font description but no font handle; the handle comes
 * with SetLogFont and is freed on replacement or destruction.
 */
#include "annotation/AtnSetting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KwGdiObjects.h"
#include "KwUserResources.h"
#include "engine/QDXEngines.h"

CAtnDefault& CAtnDefault::Get()
{
    static CAtnDefault defaults = [] {
        CAtnDefault d;
        // Face and height come from the resource library; without it (or its strings) the module still runs.
        char face[LF_FACESIZE] = {};
        char height[16] = {};
        HMODULE resources = QDXEngines::ResourceModule();
        if (resources == nullptr || LoadStringA(resources, 6101, face, sizeof(face)) <= 0)
            std::strcpy(face, "Arial");
        if (resources == nullptr || LoadStringA(resources, 6102, height, sizeof(height)) <= 0)
            std::strcpy(height, "12");
        // The copy stops at LF_FACESIZE - 1 bytes and the array starts zeroed, so the name stays
        // terminated.
        std::memcpy(d.font.lfFaceName, face, std::min<size_t>(std::strlen(face), LF_FACESIZE - 1));
        // A positive height asks GDI for a cell height; a string that is no number gives 0, GDI's
        // default height.
        d.font.lfHeight = std::atoi(height);
        return d;
    }();
    return defaults;
}

CAtnSetting::CAtnSetting()
{
    const CAtnDefault& d = CAtnDefault::Get();
    m_color = d.color;
    m_textColor = d.textColor;
    m_pointerColor = d.pointerColor;
    m_hilightColor = d.hilightColor;
    m_bHilightOpaque = d.hilightOpaque;
    m_nLineWidth = d.lineWidth;
    m_font = d.font;
}

CAtnSetting::~CAtnSetting()
{
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
}

void CAtnSetting::SetLogFont(const LOGFONTA* aFont)
{
    if (aFont == nullptr)
        return;
    m_font = *aFont;
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    m_hFont = CreateFontIndirectA(&m_font);
}
