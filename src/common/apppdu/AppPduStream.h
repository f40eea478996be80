#pragma once
// Internal: what the families that read and write themselves through a caller's byte stream share (file
// transfer, polling): counted byte runs read without trusting their length, and the factory over a received
// block with its log lines.
#include <new>

#include "KwByteStream.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// aLen bytes into aData when the block still holds them. Otherwise the read fails in the stream as any short
// read does (logged there, the rest of the block consumed) and nothing is allocated.
inline void AppPduReadBytes(CKwByteStream& aStream, DWORD aLen, CKwString& aData)
{
    if (!aStream.IsGood()) {
        return;
    }
    if (aLen > aStream.GetBlock().GetChainedLength()) {
        aStream.Read(NULL, aLen);
        return;
    }
    CKwString data(aLen, '\0');
    aStream.Read(data.data(), aLen);
    if (aStream.IsGood()) {
        aData.swap(data);
    }
}

// Latches a read failure in the stream, for a reader that cannot go on (no memory for the next object):
// the rest of the block is consumed, as a short read would.
inline void AppPduFailRead(CKwByteStream& aStream)
{
    if (aStream.IsGood()) {
        const DWORD dwLeft = aStream.GetBlock().GetChainedLength();
        aStream.Read(NULL, dwLeft == 0xFFFFFFFFu ? dwLeft : dwLeft + 1);
    }
}

// The factory: reads the 16-bit type (a failed read counts as type 0), makes the unit with aCreate (which
// sets aKnown for the types of the family), lets it read its fields through the same stream and returns it,
// or NULL with one log line naming aClass: an unknown type, no memory, a throw while reading, or a stream
// that failed.
template <class Pdu>
Pdu* AppPduStreamFrom(CKwMessageBlock& aBlock, const char* aClass, Pdu* (*aCreate)(WORD aType, bool& aKnown))
{
    CKwByteStream stream(aBlock);
    WORD wType = 0;
    stream >> wType;
    if (!stream.IsGood()) {
        wType = 0;
    }
    bool bKnown = false;
    Pdu* pdu = aCreate(wType, bKnown);
    if (!bKnown) {
        KW_WARNING_TRACE(aClass << "::StreamFrom, error pdu type=" << static_cast<unsigned>(wType));
        return NULL;
    }
    if (pdu == NULL) {
        KW_WARNING_TRACE(aClass << "::StreamFrom, can't allocate the pdu, type=" << static_cast<unsigned>(wType));
        return NULL;
    }
    try {
        pdu->StreamFrom(stream);
    } catch (...) {
        KW_ERROR_TRACE(aClass << "::StreamFrom, catch an exception, type=" << static_cast<unsigned>(wType));
        delete pdu;
        return NULL;
    }
    if (!stream.IsGood()) {
        KW_WARNING_TRACE(aClass << "::StreamFrom, get wrong data format, type=" << static_cast<unsigned>(wType));
        delete pdu;
        return NULL;
    }
    return pdu;
}

// The type at the stream's position, or 4096 with a warning naming aClass when it cannot be read.
inline WORD AppPduStreamType(CKwByteStream& aStream, const char* aClass)
{
    WORD wType = 0;
    if (aStream.IsGood()) {
        aStream >> wType;
    }
    if (!aStream.IsGood()) {
        KW_WARNING_TRACE(aClass << "::GetPduType, can't get correct pdu type");
        return 4096;
    }
    return wType;
}
