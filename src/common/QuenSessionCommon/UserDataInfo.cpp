/*
 * Turns the item text into a list of owned value copies and, in the other direction, builds a
 * longer text by adding one item. Decode has to run before the two lookups can find anything,
 * since the constructor only stores the text. ConvertDataToString is static and works on its
 * arguments alone, so a text with several items is built by feeding each result into the next
 * call.
 */
#include "UserDataInfo.h"

#include <cstring>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwMessageBlock.h"

CUserDataInfo::CUserDataInfo(const CKwString& aText) : m_strText(aText), m_wCount(0) {}

CUserDataInfo::~CUserDataInfo()
{
    for (tagUserInfoPair& item : m_Items) {
        delete[] static_cast<const BYTE*>(item.pValue);
    }
}

int CUserDataInfo::Decode()
{
    // The block only borrows the bytes of m_strText (DONT_DELETE), so the string must stay
    // unchanged while it is in use.
    CKwMessageBlock block(static_cast<DWORD>(m_strText.length()), const_cast<char*>(m_strText.data()),
                          CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(m_strText.length()));
    if (m_strText.empty()) {
        return KW_OK; // no items
    }
    WORD count = 0;
    int rv = block.Read(&count, sizeof(count), nullptr, 1);
    if (rv != KW_OK) {
        KW_ERROR_TRACE_THIS("CUserDataInfo::Decode, can't read count. rv=" << rv);
        return rv;
    }
    // Stored before the items are read, so after a failure GetCount can exceed GetItemCount.
    m_wCount = count;
    for (WORD i = 0; i < count; ++i) {
        BYTE head[3] = {0, 0, 0};
        rv = block.Read(head, sizeof(head), nullptr, 1);
        if (rv != KW_OK) {
            KW_ERROR_TRACE_THIS("CUserDataInfo::Decode, can't read item head. index=" << i << " rv=" << rv);
            return rv;
        }
        const WORD len = static_cast<WORD>(head[0] | (head[1] << 8));
        // The length comes from outside: never allocate more than the text still holds.
        if (len > block.GetChainedLength()) {
            KW_ERROR_TRACE_THIS("CUserDataInfo::Decode, item too long. index=" << i << " len=" << len << " remain="
                                                                               << block.GetChainedLength());
            return KW_ERROR_PARTIAL_DATA;
        }
        // A zero-length value still gets a one-byte allocation, while its wLength stays 0.
        BYTE* value = new BYTE[len == 0 ? 1 : len];
        (void)block.Read(value, len, nullptr, 1); // the length was checked against the chain above
        m_Items.push_back(tagUserInfoPair{head[2], value, len});
    }
    return KW_OK;
}

// Since a miss also returns 0, a caller can preset pValue to null to tell the cases apart; a
// decoded item's pValue is never null.
int CUserDataInfo::GetPaireType(BYTE aKey, tagUserInfoPair& aPair) const
{
    for (const tagUserInfoPair& item : m_Items) {
        if (item.byKey == aKey) {
            // Copies the pointer, not the bytes: the pair is valid only while this object lives,
            // and the caller must not delete the value.
            aPair = item;
            break;
        }
    }
    return KW_OK;
}

int CUserDataInfo::GetIndexValue(WORD aIndex, tagUserInfoPair& aPair) const
{
    if (aIndex >= m_Items.size()) {
        return KW_ERROR_FAILURE;
    }
    aPair = m_Items[aIndex];
    return KW_OK;
}

int CUserDataInfo::ConvertDataToString(const CKwString& aText, const tagUserInfoPair& aPair, CKwString& aResult)
{
    WORD count = 0;
    if (!aText.empty()) {
        if (aText.length() < sizeof(WORD)) {
            KW_ERROR_TRACE(
                "CUserDataInfo::ConvertDataToString, text too short. len=" << static_cast<unsigned>(aText.length()));
            return KW_ERROR_PARTIAL_DATA;
        }
        // Low byte first, so bytes 05 00 give 5; the BYTE casts keep values above 0x7F from being
        // sign-extended.
        count = static_cast<WORD>(static_cast<BYTE>(aText[0]) | (static_cast<BYTE>(aText[1]) << 8));
    }
    if (aPair.pValue == nullptr || aPair.byKey < 1 || aPair.byKey > 6) {
        KW_ERROR_TRACE("CUserDataInfo::ConvertDataToString, refused item. key=" << static_cast<unsigned>(aPair.byKey));
        return KW_ERROR_INVALID_ARG;
    }
    ULONGLONG valueLen = 0;
    const CKwString* str = nullptr;
    if (aPair.byKey == 1) {
        valueLen = 1;
    } else if (aPair.byKey <= 5) {
        valueLen = 2;
    } else {
        // Key 6 needs a CKwString object here, so a decoded pair, which points to raw bytes,
        // cannot be passed back in.
        str = static_cast<const CKwString*>(aPair.pValue);
        valueLen = 2 + static_cast<ULONGLONG>(str->length());
    }
    const ULONGLONG oldItems = aText.empty() ? 0 : aText.length() - sizeof(WORD);
    // The 5 covers the count, the item length and the key. The sum is 64 bits wide, so it cannot
    // wrap before it is compared with the 32-bit limit.
    if (valueLen > 2 + KW_BYTESTREAM_MAX_STRING || oldItems + 5 + valueLen > 0xFFFFFFFFull) {
        KW_ERROR_TRACE("CUserDataInfo::ConvertDataToString, value too long. len=" << valueLen);
        return KW_ERROR_INVALID_ARG;
    }
    // For example, adding "abc" under key 6 to an empty text gives valueLen 5 and total 2 + 0 + 2
    // + 1 + 5 = 10.
    const DWORD total = static_cast<DWORD>(2 + oldItems + 2 + 1 + valueLen);
    CKwMessageBlock block(total, nullptr, 0, 0);
    CKwByteStream stream(block);
    stream << static_cast<WORD>(count + 1);
    if (oldItems != 0) {
        stream.Write(aText.data() + sizeof(WORD), static_cast<DWORD>(oldItems));
    }
    stream << static_cast<WORD>(valueLen) << aPair.byKey;
    if (aPair.byKey == 1) {
        stream << *static_cast<const BYTE*>(aPair.pValue);
    } else if (aPair.byKey <= 5) {
        stream << *static_cast<const WORD*>(aPair.pValue);
    } else {
        stream.WriteString(*str);
    }
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    // Assigned after the last use of aText, so both may be the same string; on failure aResult
    // keeps its old value.
    aResult = block.FlattenChained();
    return KW_OK;
}
