/*
 * Cuts the 64-bit address into six bit fields by shift and mask and prints them as dotted decimal
 * text.
 */
#include "VirtualIPParser.h"

#include <cstdio>

CKwString VirtualIPParser::Parser() const
{
    // Unsigned, so a negative address shifts in zeros instead of its sign.
    const ULONGLONG v = static_cast<ULONGLONG>(m_VirtualIP);
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%d.%d.%d.%d.%d.%d", static_cast<int>((v >> 54) & 0x3FF),
                  static_cast<int>((v >> 44) & 0x3FF), static_cast<int>((v >> 34) & 0x3FF),
                  static_cast<int>((v >> 24) & 0x3FF), static_cast<int>((v >> 14) & 0x3FF),
                  static_cast<int>(v & 0x3FFF));
    return CKwString(buf);
}
