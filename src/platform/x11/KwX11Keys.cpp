/*
 * Turns X keysyms into virtual keys and characters by fixed ranges and, for the remaining keys, a
 * table; 0 means no match.
 */
#include "KwX11Keys.h"

#include "KwUserInput.h"

namespace {

struct CKwKeyName
{
    uint32_t m_Keysym;
    UINT m_Key;
};

// Keysyms of the X protocol's keysym table (Latin-1 and the 0xff.. function keys).
constexpr CKwKeyName kKeys[] = {
    {0xff08, VK_BACK},     {0xff09, VK_TAB},       {0xfe20, VK_TAB},       {0xff0d, VK_RETURN},
    {0xff8d, VK_RETURN},   {0xff13, VK_PAUSE},     {0xff1b, VK_ESCAPE},    {0xffff, VK_DELETE},
    {0xff50, VK_HOME},     {0xff51, VK_LEFT},      {0xff52, VK_UP},        {0xff53, VK_RIGHT},
    {0xff54, VK_DOWN},     {0xff55, VK_PRIOR},     {0xff56, VK_NEXT},      {0xff57, VK_END},
    {0xff63, VK_INSERT},   {0xffe1, VK_SHIFT},     {0xffe2, VK_SHIFT},     {0xffe3, VK_CONTROL},
    {0xffe4, VK_CONTROL},  {0xffe5, VK_CAPITAL},   {0xffe9, VK_MENU},      {0xffea, VK_MENU},
    {0xff7e, VK_MENU},     {0xffaa, VK_MULTIPLY},  {0xffab, VK_ADD},       {0xffad, VK_SUBTRACT},
    {0xffae, VK_DECIMAL},  {0xffaf, VK_DIVIDE},    {0x0020, VK_SPACE},     {0x003b, VK_OEM_1},
    {0x003d, VK_OEM_PLUS}, {0x002c, VK_OEM_COMMA}, {0x002d, VK_OEM_MINUS}, {0x002e, VK_OEM_PERIOD},
    {0x002f, VK_OEM_2},    {0x0060, VK_OEM_3},     {0x005b, VK_OEM_4},     {0x005c, VK_OEM_5},
    {0x005d, VK_OEM_6},    {0x0027, VK_OEM_7},
};

} // namespace

// Letters and digits have virtual keys equal to their ASCII codes, so 'q' (0x71) becomes 0x51, the
// code of 'Q'.
UINT KwX11VirtualKey(uint32_t aKeysym)
{
    if (aKeysym >= 'a' && aKeysym <= 'z')
        return aKeysym - 'a' + 'A';
    if ((aKeysym >= 'A' && aKeysym <= 'Z') || (aKeysym >= '0' && aKeysym <= '9'))
        return aKeysym;
    // F5 is 0xffc2, 4 past F1, and gives VK_F1 + 4.
    if (aKeysym >= 0xffbe && aKeysym <= 0xffc9) // F1 ... F12
        return VK_F1 + (aKeysym - 0xffbe);
    if (aKeysym >= 0xffb0 && aKeysym <= 0xffb9) // keypad digits
        return VK_NUMPAD0 + (aKeysym - 0xffb0);
    // Several rows may share a key, as left and right Shift do, but a keysym has one row.
    for (const CKwKeyName& k : kKeys) {
        if (k.m_Keysym == aKeysym)
            return k.m_Key;
    }
    return 0;
}

WCHAR KwX11KeysymChar(uint32_t aKeysym)
{
    // Latin-1 keysyms equal their character codes; the control codes below 0x20 and from 0x7f to
    // 0x9f are left out.
    if ((aKeysym >= 0x20 && aKeysym <= 0x7e) || (aKeysym >= 0xa0 && aKeysym <= 0xff))
        return static_cast<WCHAR>(aKeysym);
    // 0x010020ac gives 0x20ac. Surrogate values are refused, being no characters on their own.
    if (aKeysym >= 0x01000100 && aKeysym <= 0x0100ffff) {
        uint32_t cp = aKeysym - 0x01000000;
        if (cp >= 0xd800 && cp <= 0xdfff)
            return 0;
        return static_cast<WCHAR>(cp);
    }
    return 0;
}
