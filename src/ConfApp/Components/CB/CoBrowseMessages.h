#pragma once
// The five co-browsing messages as they travel in the session's data: a 32-bit type (host order, little-endian),
// the tab id as a 16-bit length and its ANSI bytes, then per type the URL (16-bit length and bytes) or the scroll
// top and left (signed 32-bit). Written and read with the framework's byte stream. Pure code, any thread.
#include "KwPlatformTypes.h"
#include "KwString.h"

constexpr DWORD CB_ADD_NEW_TAB = 10001;
constexpr DWORD CB_REMOVE_TAB = 10002;
constexpr DWORD CB_ACTIVE_TAB = 10003;
constexpr DWORD CB_NAVIGATE_TAB = 10004;
constexpr DWORD CB_SCROLL_POS = 10005;

struct CCoBrowseMessage
{
    DWORD m_type = 0;
    CKwString m_id;
    // CB_ADD_NEW_TAB and CB_NAVIGATE_TAB.
    CKwString m_url;
    // CB_SCROLL_POS.
    int m_top = 0;
    int m_left = 0;
};

// The message's bytes; empty for a type not known or a string of 0x7FFF bytes or more (the stream refuses it).
CKwString CoBrowseEncode(const CCoBrowseMessage& aMessage);

// 0 and the message: fields that the bytes do not hold whole are left empty (strings) or 0 (integers). 10008 for
// no bytes, a type that cannot be read, or a type other than 10001 to 10005.
int CoBrowseDecode(const char* aData, DWORD aLength, CCoBrowseMessage& aMessage);
