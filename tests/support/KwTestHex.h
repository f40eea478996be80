#pragma once
// Hex text <-> bytes for wire tables, and message blocks over test bytes.
#include <string>

#include "KwMessageBlock.h"

inline std::string KwTestHex(const std::string& aBytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

// "01 02 ab" -> bytes; blanks are ignored.
inline std::string KwTestBytes(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size();) {
        if (aHex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A block whose readable bytes are a copy of aBytes (the block lends the copy it keeps).
class CKwTestReadBlock
{
public:
    explicit CKwTestReadBlock(const std::string& aBytes)
        : m_strBytes(aBytes), m_Block(static_cast<DWORD>(m_strBytes.size()), m_strBytes.data(),
                                      CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(m_strBytes.size()))
    {}
    CKwMessageBlock& operator*() { return m_Block; }

private:
    std::string m_strBytes;
    CKwMessageBlock m_Block;
};
