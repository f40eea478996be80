#pragma once
// A named setting of a conference or session. Wire form: type (1 byte); name (string); value: for the text
// types 1, 3 and 30 a string of exactly 256 bytes (trailing zeros included), else 4 bytes; two 4-byte
// parameters. Value type; one thread at a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

// Held as 32 bits in memory, written as its low byte. The values and their meanings belong to the callers.
enum RESOURCE_TYPE : DWORD
{
    RESOURCE_TYPE_NONE = 0
};

class QSC_EXPORT CQuenResource
{
public:
    static constexpr DWORD TEXT_LENGTH = 256;

    CQuenResource();
    CQuenResource(RESOURCE_TYPE aType, const CKwString& aName, DWORD aValue, DWORD aParam1 = 0, DWORD aParam2 = 0);
    CQuenResource(const CQuenResource& aOther) = default;
    CQuenResource& operator=(const CQuenResource& aOther) = default;

    void Reset(RESOURCE_TYPE aType, const CKwString& aName, DWORD aValue, DWORD aParam1, DWORD aParam2);

    // Types whose value is the 256-byte text.
    static bool IsTextType(DWORD aType) { return aType == 1 || aType == 3 || aType == 30; }

    RESOURCE_TYPE GetType() const { return m_Type; }
    const CKwString& GetName() const { return m_strName; }
    DWORD GetValue() const { return m_dwValue; }
    DWORD GetParam1() const { return m_dwParam1; }
    DWORD GetParam2() const { return m_dwParam2; }
    const char* GetText() const { return m_szText; }
    // Copies at most 256 bytes into the text buffer; bytes behind them keep what they held.
    void SetText(const char* aText, DWORD aLength);

    // 0 or 10001. A received text longer than 256 bytes is refused (10001, one log line).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const;

private:
    RESOURCE_TYPE m_Type;
    CKwString m_strName;
    DWORD m_dwValue;
    char m_szText[TEXT_LENGTH];
    DWORD m_dwParam1;
    DWORD m_dwParam2;
};
