#pragma once
// The 12-byte remote input record (KeybMouseRecord), little-endian: u8 kind (1 keyboard, 2 mouse), u8 0, u16
// message, u32 (a virtual key; x as a fraction of the picture's width in an IEEE single for 512 to 514; the
// signed wheel delta for 522), u32 (y as a fraction for 512 to 514).
#include <cstdint>
#include <string>

#include "KwPlatformTypes.h"

constexpr size_t AS_RECORD_SIZE = 12;
constexpr BYTE AS_RECORD_KEYBOARD = 1;
constexpr BYTE AS_RECORD_MOUSE = 2;

constexpr WORD AS_MSG_KEYDOWN = 256;
constexpr WORD AS_MSG_KEYUP = 257;
constexpr WORD AS_MSG_SYSKEYDOWN = 260;
constexpr WORD AS_MSG_SYSKEYUP = 261;
constexpr WORD AS_MSG_MOVE = 512;
constexpr WORD AS_MSG_LDOWN = 513;
constexpr WORD AS_MSG_LUP = 514;
constexpr WORD AS_MSG_LDBL = 515;
constexpr WORD AS_MSG_RDOWN = 516;
constexpr WORD AS_MSG_RUP = 517;
constexpr WORD AS_MSG_RDBL = 518;
constexpr WORD AS_MSG_WHEEL = 522;

struct CAsInputRecord
{
    BYTE m_Kind = 0;
    WORD m_Message = 0;
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
};

std::string AsRecordBytes(const CAsInputRecord& aRecord);
CAsInputRecord AsRecordAt(const std::string& aBytes, size_t aIndex);
// A mouse record at the fractions (aX, aY) of the picture.
CAsInputRecord AsMouseRecord(WORD aMessage, float aX, float aY);
CAsInputRecord AsKeyRecord(WORD aMessage, UINT aVirtualKey);
// The records with every run of consecutive moves reduced to its last; an incomplete tail is dropped.
std::string AsCollapseMoves(const std::string& aRecords);
