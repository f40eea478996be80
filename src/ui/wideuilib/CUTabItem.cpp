/*
 * Holds the texts and drawing state of one tab and shortens its name to fit. Each item owns its
 * three heap buffers, which the helpers at the top allocate for the constructors and setters. A
 * null shown name means none has been made yet, and CutName acts only then.
 */
#include "CUTabItem.h"

#include <algorithm>
#include <string>

#include "KwGdiText.h"

namespace {

size_t Length(const WCHAR* aText)
{
    size_t n = 0;
    while (aText != nullptr && aText[n] != 0) {
        ++n;
    }
    return n;
}

// A buffer of at least aChars characters holding the text (cut to aChars - 1).
WCHAR* Buffer(const WCHAR* aText, size_t aChars)
{
    // The zeroed buffer supplies the terminator even for a cut text. aChars must be at least 1, or
    // aChars - 1 wraps.
    auto* out = new WCHAR[aChars]();
    size_t n = std::min(Length(aText), aChars - 1);
    std::copy(aText, aText + n, out);
    return out;
}

// Null stays null, so a copied tab without a shown name can still be shortened later.
WCHAR* Copy(const WCHAR* aText)
{
    return aText == nullptr ? nullptr : Buffer(aText, Length(aText) + 1);
}

int Extent(HDC aDc, const std::u16string& aText)
{
    SIZE size{};
    GetTextExtentPoint32W(aDc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
    return size.cx;
}

} // namespace

CUTabItem::CUTabItem() : m_pName(new WCHAR[kNameChars]()), m_pToolTip(new WCHAR[1]()) {}

CUTabItem::CUTabItem(const CUTabItem& aOther)
    : m_pName(Buffer(aOther.m_pName, kNameChars)), m_pShowName(Copy(aOther.m_pShowName)),
      m_dwUserData(aOther.m_dwUserData), m_nIndex(aOther.m_nIndex), m_nWidth(aOther.m_nWidth),
      m_nHeight(aOther.m_nHeight), m_nState(aOther.m_nState), m_rcItem(aOther.m_rcItem),
      m_pToolTip(Copy(aOther.m_pToolTip)), m_bShow(aOther.m_bShow)
{
    if (m_pToolTip == nullptr) {
        m_pToolTip = new WCHAR[1]();
    }
}

CUTabItem& CUTabItem::operator=(const CUTabItem& aOther)
{
    if (this != &aOther) {
        CUTabItem copy(aOther);
        std::swap(m_pName, copy.m_pName);
        std::swap(m_pShowName, copy.m_pShowName);
        std::swap(m_pToolTip, copy.m_pToolTip);
        m_dwUserData = aOther.m_dwUserData;
        m_nIndex = aOther.m_nIndex;
        m_nWidth = aOther.m_nWidth;
        m_nHeight = aOther.m_nHeight;
        m_nState = aOther.m_nState;
        m_rcItem = aOther.m_rcItem;
        m_bShow = aOther.m_bShow;
    }
    return *this;
}

CUTabItem::~CUTabItem()
{
    delete[] m_pName;
    delete[] m_pShowName;
    delete[] m_pToolTip;
}

void CUTabItem::SetName(LPCWSTR aText)
{
    size_t n = std::min<size_t>(Length(aText), kNameChars - 1);
    std::copy(aText, aText + n, m_pName);
    m_pName[n] = 0;
}

void CUTabItem::SetShowName(LPCWSTR aText)
{
    // Sized to the text: a longer name never runs past the old buffer.
    WCHAR* shown = Buffer(aText, Length(aText) + 1);
    // Freed only after the copy is made, so aText may be the current shown name itself.
    delete[] m_pShowName;
    m_pShowName = shown;
}

void CUTabItem::SetToolTip(LPCWSTR aText)
{
    if (aText == nullptr) {
        return;
    }
    WCHAR* tip = Copy(aText);
    delete[] m_pToolTip;
    m_pToolTip = tip;
}

// Widths depend on the font selected in aDc, so the caller selects the drawing font first.
void CUTabItem::CutName(HDC aDc)
{
    if (m_pShowName != nullptr) {
        return;
    }
    std::u16string name(reinterpret_cast<const char16_t*>(m_pName), Length(m_pName));
    int room = m_nWidth - 6;
    // At width 90 the room is 84: a name exactly 84 wide is already cut, while a shortened one may
    // fill all 84. A name of three characters or fewer becomes just "...", kept even when that
    // does not fit.
    if (Extent(aDc, name) >= room) {
        std::u16string head = name.size() > 3 ? name.substr(0, name.size() - 3) : std::u16string();
        std::u16string shown = head + u"...";
        while (!head.empty() && Extent(aDc, shown) > room) {
            head.pop_back();
            shown = head + u"...";
        }
        name = shown;
    }
    SetShowName(reinterpret_cast<LPCWSTR>(name.c_str()));
}
