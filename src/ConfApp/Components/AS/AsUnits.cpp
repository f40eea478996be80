/*
 * Turns application sharing units into bytes and back. Each unit starts with its 4-byte type, and
 * that type selects which fields follow. Fields and ReadFields hold the two halves of the same
 * layout, so a change of order or width in one has to be made in the other too.
 */
#include "AsUnits.h"

#include <cstring>

#include "KwByteStream.h"
#include "KwMessageBlock.h"

namespace {

// The fields after the type, the same order both ways.
template <class Stream, class Unit, class Text>
void Fields(Stream& aStream, Unit& aUnit, Text& aText)
{
    switch (aUnit.m_Type) {
    case AS_UNIT_SHARE:
        aStream << aUnit.m_Id << aUnit.m_State;
        break;
    case AS_UNIT_INPUT:
        aStream.WriteString(aText);
        break;
    case AS_UNIT_CLIPBOARD:
        aStream << aUnit.m_Format;
        aStream.WriteString(aText);
        break;
    case AS_UNIT_COMMENT:
        aStream << aUnit.m_Op << aUnit.m_Node << aUnit.m_Object;
        aStream.WriteString(aText);
        break;
    case AS_UNIT_CONTROL:
        aStream << aUnit.m_Subtype << aUnit.m_Flag << aUnit.m_Sequence;
        aStream.WriteString(aText);
        break;
    case AS_UNIT_NOTIFY:
        aStream << aUnit.m_State;
        break;
    case AS_UNIT_CHANNEL:
        aStream << aUnit.m_State << aUnit.m_Sid;
        break;
    default:
        break;
    }
}

template <class Stream, class Unit, class Text>
void ReadFields(Stream& aStream, Unit& aUnit, Text& aText)
{
    switch (aUnit.m_Type) {
    case AS_UNIT_SHARE:
        aStream >> aUnit.m_Id >> aUnit.m_State;
        break;
    case AS_UNIT_INPUT:
        aStream >> aText;
        break;
    case AS_UNIT_CLIPBOARD:
        aStream >> aUnit.m_Format >> aText;
        break;
    case AS_UNIT_COMMENT:
        aStream >> aUnit.m_Op >> aUnit.m_Node >> aUnit.m_Object >> aText;
        break;
    case AS_UNIT_CONTROL:
        aStream >> aUnit.m_Subtype >> aUnit.m_Flag >> aUnit.m_Sequence >> aText;
        break;
    case AS_UNIT_NOTIFY:
        aStream >> aUnit.m_State;
        break;
    case AS_UNIT_CHANNEL:
        aStream >> aUnit.m_State >> aUnit.m_Sid;
        break;
    default:
        break;
    }
}

} // namespace

int AsWriteUnit(const CAsUnit& aUnit, std::string& aOut)
{
    // Types outside 103 to 109 have no layout here and are refused before a buffer is made.
    if (aUnit.m_Type < AS_UNIT_SHARE || aUnit.m_Type > AS_UNIT_CHANNEL)
        return AS_ERROR_FAILURE;
    // The largest unit: its type and fields, and a string of at most 0x7FFE bytes.
    CKwMessageBlock block(static_cast<DWORD>(32 + aUnit.m_Bytes.size()));
    CKwByteStream out(block);
    const CKwString& text = aUnit.m_Bytes;
    out << aUnit.m_Type;
    Fields(out, aUnit, text);
    if (!out.IsGood())
        return AS_ERROR_FAILURE;
    // The output is assigned only after the stream reports success, so a failed write leaves the
    // caller's string as it was.
    const CKwString flat = block.FlattenChained();
    aOut.assign(flat.data(), flat.size());
    return 0;
}

// Looks at the type without reading the unit, which lets a caller sort units that AsReadUnit has
// no layout for.
DWORD AsUnitType(const char* aData, DWORD aLength)
{
    if (aData == nullptr || aLength < 4)
        return 0;
    DWORD type = 0;
    std::memcpy(&type, aData, sizeof(type));
    return type;
}

int AsReadUnit(const char* aData, DWORD aLength, CAsUnit& aUnit)
{
    if (aData == nullptr || aLength < 4)
        return AS_ERROR_FAILURE;
    // The block wraps the caller's bytes with DONT_DELETE, so they stay the caller's and must last
    // until the reading is done.
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CKwByteStream in(block);
    CKwString text;
    in >> aUnit.m_Type;
    // A type without a layout reads no fields here.
    ReadFields(in, aUnit, text);
    // On failure the type and some fields may already have been overwritten, so the unit should
    // not be used.
    if (!in.IsGood())
        return AS_ERROR_FAILURE;
    // Assigning by length keeps zero bytes inside the string, which binary records contain.
    aUnit.m_Bytes.assign(text.data(), text.size());
    return 0;
}
