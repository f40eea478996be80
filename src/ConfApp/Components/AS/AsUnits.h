#pragma once
// The application sharing units that the component itself writes and reads (103 to 109), over the session's byte
// stream in host order; a string is a 16-bit length and its bytes, refused by the stream from 0x7FFF on. Units 113
// and 114 are the screen engine's and 115 carries nothing this component reads: only their type is looked at.
#include <string>

#include "KwPlatformTypes.h"
#include "QuenSID.h"

constexpr DWORD AS_UNIT_SHARE = 103;
constexpr DWORD AS_UNIT_INPUT = 104;
constexpr DWORD AS_UNIT_CLIPBOARD = 105;
constexpr DWORD AS_UNIT_COMMENT = 106;
constexpr DWORD AS_UNIT_CONTROL = 107;
constexpr DWORD AS_UNIT_NOTIFY = 108;
constexpr DWORD AS_UNIT_CHANNEL = 109;
constexpr DWORD AS_UNIT_PICTURE = 113;
constexpr DWORD AS_UNIT_SCREEN = 114;
constexpr DWORD AS_UNIT_KEYFRAME = 115;

// 103 states.
constexpr BYTE AS_SHARE_START = 0;
constexpr BYTE AS_SHARE_STOP = 1;
constexpr BYTE AS_SHARE_GRANTED = 2;
constexpr BYTE AS_SHARE_REFUSED = 3;
// 108 states.
constexpr BYTE AS_NOTIFY_OPEN = 0;
constexpr BYTE AS_NOTIFY_CLOSE = 1;
// 106 operations.
constexpr BYTE AS_COMMENT_ADD = 1;
constexpr BYTE AS_COMMENT_DELETE = 2;
constexpr BYTE AS_COMMENT_REPLACE = 3;
constexpr BYTE AS_COMMENT_CLEAR = 127;

constexpr int AS_ERROR_FAILURE = 10001;
constexpr int AS_ERROR_NULL_POINTER = 10005;

// One unit's fields; which of them count is the type's (the table of the header's units).
struct CAsUnit
{
    DWORD m_Type = 0;
    DWORD m_Id = 0; // 103: the sender's SID id
    BYTE m_State = 0; // 103, 108; 109: 1 join, 0 leave
    BYTE m_Format = 1; // 105
    BYTE m_Op = 0; // 106
    DWORD m_Node = 0; // 106
    DWORD m_Object = 0; // 106
    BYTE m_Subtype = 0; // 107
    DWORD m_Flag = 0; // 107
    DWORD m_Sequence = 0; // 107
    std::string m_Bytes; // 104 records, 105 text, 106 object, 107 (always empty)
    CQuenSID m_Sid; // 109
};

// The unit's bytes; AS_ERROR_FAILURE (nothing written) for a string the stream refuses or an unknown type.
int AsWriteUnit(const CAsUnit& aUnit, std::string& aOut);
// The type of a received unit: its first four bytes, 0 for a shorter one.
DWORD AsUnitType(const char* aData, DWORD aLength);
// The fields of a received unit of types 103 to 109; AS_ERROR_FAILURE for one shorter than its layout (the
// stream logs it). Bytes after the layout are ignored.
int AsReadUnit(const char* aData, DWORD aLength, CAsUnit& aUnit);
