/*
 * Builds a dialog template in a byte vector, low byte first. Each field is appended at the end, so
 * the calls must follow the order of the layout.
 */
#pragma once
#include <string>
#include <vector>

#include "KwUserTypes.h"

// The bytes of a dialog template as resource modules hold them (KwUserDialogs.cpp reads them).
class CKwTemplateWriter
{
public:
    void U16(uint32_t aValue)
    {
        m_Bytes.push_back(static_cast<unsigned char>(aValue & 0xFF));
        m_Bytes.push_back(static_cast<unsigned char>((aValue >> 8) & 0xFF));
    }
    void U32(DWORD aValue)
    {
        U16(aValue & 0xFFFF);
        U16(aValue >> 16);
    }
    // The length counts UTF-16 units and no NUL follows: u"OK" becomes 02 00 4F 00 4B 00.
    void Text(const std::u16string& aText)
    {
        U16(static_cast<uint32_t>(aText.size()));
        for (char16_t c : aText)
            U16(c);
    }
    void Rect(int aX, int aY, int aCx, int aCy)
    {
        // A negative value keeps its 16-bit two's complement form: -1 becomes FF FF.
        for (int v : {aX, aY, aCx, aCy})
            U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    void Item(DWORD aStyle, int aX, int aY, int aCx, int aCy, int aId, const char16_t* aClass,
              const std::u16string& aText)
    {
        U32(aStyle | WS_CHILD | WS_VISIBLE);
        U32(0);
        Rect(aX, aY, aCx, aCy);
        U16(static_cast<uint32_t>(aId));
        Text(aClass);
        Text(aText);
    }
    const std::vector<unsigned char>& Bytes() const { return m_Bytes; }

private:
    std::vector<unsigned char> m_Bytes;
};
