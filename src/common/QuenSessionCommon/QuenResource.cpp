#include "QuenResource.h"

#include <cstring>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"

CQuenResource::CQuenResource() : m_Type(RESOURCE_TYPE_NONE), m_dwValue(0), m_dwParam1(0), m_dwParam2(0)
{
    std::memset(m_szText, 0, sizeof(m_szText));
}

CQuenResource::CQuenResource(RESOURCE_TYPE aType, const CKwString& aName, DWORD aValue, DWORD aParam1, DWORD aParam2)
    : CQuenResource()
{
    Reset(aType, aName, aValue, aParam1, aParam2);
}

void CQuenResource::Reset(RESOURCE_TYPE aType, const CKwString& aName, DWORD aValue, DWORD aParam1, DWORD aParam2)
{
    m_Type = aType;
    m_strName = aName;
    m_dwValue = aValue;
    m_dwParam1 = aParam1;
    m_dwParam2 = aParam2;
}

void CQuenResource::SetText(const char* aText, DWORD aLength)
{
    if (aText == nullptr) {
        return;
    }
    std::memcpy(m_szText, aText, aLength < TEXT_LENGTH ? aLength : TEXT_LENGTH);
}

DWORD CQuenResource::GetLength() const
{
    const DWORD name = static_cast<DWORD>(m_strName.length());
    return IsTextType(m_Type) ? 269 + name : 15 + name;
}

int CQuenResource::Encode(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream << static_cast<BYTE>(m_Type);
    stream.WriteString(m_strName);
    if (IsTextType(m_Type)) {
        stream.WriteString(m_szText, TEXT_LENGTH);
    } else {
        stream << m_dwValue;
    }
    stream << m_dwParam1 << m_dwParam2;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenResource::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    BYTE type = 0;
    stream >> type;
    m_Type = static_cast<RESOURCE_TYPE>(type);
    stream >> m_strName;
    if (IsTextType(m_Type)) {
        CKwString text;
        stream >> text;
        if (!stream.IsGood()) {
            return KW_ERROR_FAILURE;
        }
        // The text buffer holds 256 bytes; anything longer would not fit.
        if (text.length() > TEXT_LENGTH) {
            KW_ERROR_TRACE_THIS("CQuenResource::Decode, text too long, len=" << static_cast<unsigned>(text.length()));
            return KW_ERROR_FAILURE;
        }
        std::memcpy(m_szText, text.data(), text.length());
    } else {
        stream >> m_dwValue;
    }
    stream >> m_dwParam1 >> m_dwParam2;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
