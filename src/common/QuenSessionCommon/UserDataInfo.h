#pragma once
// Typed user-data items carried inside a string (the extension text of a roster entry or of a conference
// description). Encoded form: a 16-bit item count, then per item a 16-bit value length, a key byte and the
// value. Key 1: one byte; keys 2 to 5: 16 bits; key 6: a string (its own 16-bit length and the bytes).
// The object owns the copies of the decoded values. One thread at a time.
#include <vector>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

struct tagUserInfoPair
{
    BYTE byKey;
    // Decoded items: the item's value bytes, owned by the CUserDataInfo (for key 6 they begin with the
    // string's 16-bit length). For ConvertDataToString: a BYTE (key 1), a WORD (keys 2 to 5) or a CKwString
    // (key 6).
    const void* pValue;
    // Decoded items: the number of value bytes.
    WORD wLength;
};

class QSC_EXPORT CUserDataInfo
{
public:
    // Nothing is parsed until Decode.
    explicit CUserDataInfo(const CKwString& aText = CKwString());
    CUserDataInfo(const CUserDataInfo&) = delete;
    CUserDataInfo& operator=(const CUserDataInfo&) = delete;
    virtual ~CUserDataInfo();

    // Parses the text and appends its items (a second call appends them again). 0, or the message block's
    // failure code (10013) when the text ends inside an item; the items read so far stay. An empty text
    // holds no items.
    int Decode();

    // The first decoded item with the key; the pair is left unchanged when none has it. Always 0.
    int GetPaireType(BYTE aKey, tagUserInfoPair& aPair) const;
    // 0, or 10001 for an index that is not below the number of decoded items.
    int GetIndexValue(WORD aIndex, tagUserInfoPair& aPair) const;

    WORD GetCount() const { return m_wCount; }
    DWORD GetItemCount() const { return static_cast<DWORD>(m_Items.size()); }

    // Appends one item to an encoded text and stores the new text in aResult. 0; 10013 for a text of one
    // byte; 10008 for a key outside 1 to 6, a null value or a value that does not fit its length field.
    static int ConvertDataToString(const CKwString& aText, const tagUserInfoPair& aPair, CKwString& aResult);

private:
    CKwString m_strText;
    WORD m_wCount;
    std::vector<tagUserInfoPair> m_Items;
};
