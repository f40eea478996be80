/*
 * Turns a co-browsing message into bytes and back, both ways through a CKwByteStream over a
 * CKwMessageBlock. The type decides which fields follow the id, so both functions must keep the
 * same field order. Encoding is all or nothing, while decoding fails only without bytes or a known
 * type and otherwise keeps the fields it could read.
 */
#include "CoBrowseMessages.h"

#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"

CKwString CoBrowseEncode(const CCoBrowseMessage& aMessage)
{
    // A range check is enough because the five types are consecutive; a type added outside 10001
    // to 10005 needs this test and the decoder's changed.
    if (aMessage.m_type < CB_ADD_NEW_TAB || aMessage.m_type > CB_SCROLL_POS)
        return CKwString();
    const bool withUrl = aMessage.m_type == CB_ADD_NEW_TAB || aMessage.m_type == CB_NAVIGATE_TAB;
    // Room for 100 bytes, and the URL's length for the two that carry one.
    CKwMessageBlock block(static_cast<DWORD>(100 + (withUrl ? aMessage.m_url.size() : 0) + aMessage.m_id.size()));
    CKwByteStream stream(block);
    stream << aMessage.m_type;
    stream.WriteString(aMessage.m_id);
    if (withUrl)
        stream.WriteString(aMessage.m_url);
    else if (aMessage.m_type == CB_SCROLL_POS)
        stream << static_cast<int32_t>(aMessage.m_top) << static_cast<int32_t>(aMessage.m_left);
    if (!stream.IsGood())
        return CKwString();
    return block.FlattenChained();
}

int CoBrowseDecode(const char* aData, DWORD aLength, CCoBrowseMessage& aMessage)
{
    // Reset before the checks, so a reused message keeps no fields of the previous one, even on
    // failure.
    aMessage = CCoBrowseMessage();
    if (aData == nullptr || aLength == 0)
        return KW_ERROR_INVALID_ARG;
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CKwByteStream stream(block);
    DWORD type = 0;
    stream >> type;
    if (!stream.IsGood() || type < CB_ADD_NEW_TAB || type > CB_SCROLL_POS)
        return KW_ERROR_INVALID_ARG;
    aMessage.m_type = type;
    // A short body: what is there whole is taken, the rest stays empty or 0.
    CKwString id;
    // Read into a local first: an id announced as 5 bytes with only 2 present fails the stream,
    // and m_id stays empty.
    stream >> id;
    if (!stream.IsGood())
        return KW_OK;
    aMessage.m_id = id;
    if (type == CB_ADD_NEW_TAB || type == CB_NAVIGATE_TAB) {
        CKwString url;
        stream >> url;
        if (stream.IsGood())
            aMessage.m_url = url;
    } else if (type == CB_SCROLL_POS) {
        int32_t top = 0;
        int32_t left = 0;
        stream >> top;
        if (!stream.IsGood())
            return KW_OK;
        aMessage.m_top = top;
        stream >> left;
        if (stream.IsGood())
            aMessage.m_left = left;
    }
    return KW_OK;
}
