/*
 * Packs input records into fixed 12-byte slots and takes them out again, so a string of records
 * can be indexed by multiplying. AsMouseRecord and AsKeyRecord fill a record, AsRecordBytes lays
 * it out, and AsCollapseMoves thins a string of them using AsRecordAt.
 */
#include "AsInputRecords.h"

#include <cstring>

std::string AsRecordBytes(const CAsInputRecord& aRecord)
{
    std::string bytes(AS_RECORD_SIZE, '\0');
    bytes[0] = static_cast<char>(aRecord.m_Kind);
    std::memcpy(&bytes[2], &aRecord.m_Message, 2);
    std::memcpy(&bytes[4], &aRecord.m_First, 4);
    std::memcpy(&bytes[8], &aRecord.m_Second, 4);
    return bytes;
}

CAsInputRecord AsRecordAt(const std::string& aBytes, size_t aIndex)
{
    CAsInputRecord record;
    const size_t at = aIndex * AS_RECORD_SIZE;
    // An index past the last whole record gives a record of kind 0. With 30 bytes, index 1 ends at
    // 24 and is read, while index 2 would need 36.
    if (at + AS_RECORD_SIZE > aBytes.size())
        return record;
    record.m_Kind = static_cast<BYTE>(aBytes[at]);
    std::memcpy(&record.m_Message, &aBytes[at + 2], 2);
    std::memcpy(&record.m_First, &aBytes[at + 4], 4);
    std::memcpy(&record.m_Second, &aBytes[at + 8], 4);
    return record;
}

CAsInputRecord AsMouseRecord(WORD aMessage, float aX, float aY)
{
    CAsInputRecord record;
    record.m_Kind = AS_RECORD_MOUSE;
    record.m_Message = aMessage;
    // The float's bits are copied, not its value converted: 0.5 is stored as 0x3F000000.
    std::memcpy(&record.m_First, &aX, 4);
    std::memcpy(&record.m_Second, &aY, 4);
    return record;
}

CAsInputRecord AsKeyRecord(WORD aMessage, UINT aVirtualKey)
{
    CAsInputRecord record;
    record.m_Kind = AS_RECORD_KEYBOARD;
    record.m_Message = aMessage;
    record.m_First = aVirtualKey;
    return record;
}

std::string AsCollapseMoves(const std::string& aRecords)
{
    std::string out;
    const size_t count = aRecords.size() / AS_RECORD_SIZE;
    for (size_t i = 0; i < count; ++i) {
        const CAsInputRecord record = AsRecordAt(aRecords, i);
        const bool move = record.m_Kind == AS_RECORD_MOUSE && record.m_Message == AS_MSG_MOVE;
        // A move is dropped only when the next record is also a move: move A, move B, button down,
        // move C becomes B, down, C.
        if (move && i + 1 < count) {
            const CAsInputRecord next = AsRecordAt(aRecords, i + 1);
            if (next.m_Kind == AS_RECORD_MOUSE && next.m_Message == AS_MSG_MOVE)
                continue;
        }
        out.append(aRecords, i * AS_RECORD_SIZE, AS_RECORD_SIZE);
    }
    return out;
}
