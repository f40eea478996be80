#pragma once
// The selector: the first data of a provider connection of event type 1, 2 or 3, the bytes FF FE FD and the
// event type, by which the far side's provider hands the connection to the sink for that type.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "LinkMgrExport.h"

constexpr DWORD KW_IM_SELECTOR_LENGTH = 4;

// Whether a connection of this event type over this transport begins with a selector: not for event types 0 and
// 4, nor over UDP (type word bit 0x2).
KW_LINKMGR_EXPORT bool KwIMHasSelector(int aEventType, DWORD aTransportType);
// Writes the selector of aEventType (its low byte) into aBlock. 0, or 10013 when fewer than 4 bytes of room.
KW_LINKMGR_EXPORT int KwIMWriteSelector(int aEventType, CKwMessageBlock& aBlock);
// The event type byte when aData is exactly FF FE FD and one byte; -1 for anything else. Reads no more than
// 4 bytes, whatever the length.
KW_LINKMGR_EXPORT int KwIMReadSelector(CKwMessageBlock& aData);
