// Fuzz target: the first byte picks a decoder, the rest is its input. A record that decodes must encode again
// into exactly GetLength() bytes (senders size their blocks with it and a block never grows).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ASBuffer.h"
#include "ConfDetailInfo.h"
#include "KwByteStream.h"
#include "MPBuffer.h"
#include "QuenChannel.h"
#include "QuenDataIPAddress.h"
#include "QuenResource.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"
#include "QuenSubConference.h"
#include "SessRosterInfo.h"
#include "UpdateChannel.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"
#include "UpdateRoster.h"
#include "UpdateSessRoster.h"
#include "UpdateSubConference.h"
#include "UserDataInfo.h"
#include "VideoBuffer.h"
#include "VideoBufferMgt.h"

namespace {

// R needs a default constructor, Decode, GetLength and Encode. Input that R refuses ends the run
// quietly; once it is accepted, any later failure traps.
template <class R>
void DecodeAndReencode(const char* aData, size_t aSize)
{
    // The block wraps the caller's bytes without owning them, and the second size marks them as
    // already written and ready to read.
    CKwMessageBlock in(static_cast<DWORD>(aSize), aData, CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(aSize));
    R record;
    if (record.Decode(in) != KW_OK) {
        return;
    }
    const DWORD len = record.GetLength();
    // The block gets exactly the promised length, so a GetLength that is too small shows as a
    // failed Encode and one that is too large as a chained length that differs.
    CKwMessageBlock out(len);
    if (record.Encode(out) != KW_OK || out.GetChainedLength() != len) {
        __builtin_trap();
    }
    R again;
    // Decoding consumes the block, so nothing may be left unread once the second record has taken
    // its fields.
    if (again.Decode(out) != KW_OK || out.GetChainedLength() != 0) {
        __builtin_trap();
    }
}

// Reads a sequence of values whose types the input itself chooses: a kind byte, then the value it
// names. A kind of 7 gives 7 % 5 = 2, a DWORD.
void StreamReads(const char* aData, size_t aSize)
{
    CKwMessageBlock in(static_cast<DWORD>(aSize), aData, CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(aSize));
    CKwByteStream stream(in);
    // Each pass consumes at least the kind byte or turns the stream bad, so the loop ends.
    while (stream.IsGood() && in.GetChainedLength() > 0) {
        BYTE kind = 0;
        stream >> kind;
        switch (kind % 5) {
        case 0: {
            CKwString s;
            stream >> s;
            // A string cannot hold more bytes than the whole input, whatever length its prefix
            // claims.
            if (s.size() > aSize) {
                __builtin_trap();
            }
            break;
        }
        case 1: {
            WORD w = 0;
            stream >> w;
            break;
        }
        case 2: {
            DWORD d = 0;
            stream >> d;
            break;
        }
        case 3: {
            ULONGLONG q = 0;
            stream >> q;
            break;
        }
        default: {
            CQuenSID sid;
            // The SID is decoded straight from the block under the stream, so both advance the
            // same read position. Its result is ignored, and the loop condition decides whether to
            // go on.
            sid.Decode(in);
            break;
        }
        }
    }
}

void UserData(const char* aData, size_t aSize)
{
    const CKwString text(aData, aSize);
    CUserDataInfo info(text);
    // The result is not checked: whatever items are counted afterwards must be retrievable, even
    // if decoding stopped early.
    info.Decode();
    tagUserInfoPair pair{0, nullptr, 0};
    for (DWORD i = 0; i < info.GetItemCount(); ++i) {
        if (info.GetIndexValue(static_cast<WORD>(i), pair) != KW_OK || pair.pValue == nullptr) {
            __builtin_trap();
        }
        if (pair.wLength > 0) {
            // Touching the last byte makes a memory checker report a value that reaches past its
            // buffer; volatile keeps the compiler from dropping the read.
            volatile BYTE last = static_cast<const BYTE*>(pair.pValue)[pair.wLength - 1];
            (void)last;
        }
    }
    info.GetPaireType(6, pair);
    const BYTE one = 1;
    CKwString result;
    CUserDataInfo::ConvertDataToString(text, tagUserInfoPair{1, &one, 0}, result);
}

// Packets for the outgoing buffers, built from the input: each step takes 4 bytes (kind, flag, marker or
// index, timestamp step) and sometimes sends the oldest package.
void Buffers(const uint8_t* aData, size_t aSize)
{
    CVideoBufferMgt mgt;
    // The manager hands out this buffer, and nothing here deletes it.
    CVideoBuffer* video = mgt.GetBuffer(CQuenSID(0x00200100u));
    CASBuffer as;
    CMPBuffer mp;
    DWORD ts = 1;
    WORD seq = 0;
    // A tail of fewer than four bytes is ignored.
    for (size_t i = 0; i + 4 <= aSize; i += 4) {
        const uint8_t kind = aData[i];
        const uint8_t flagPick = aData[i + 1];
        const uint8_t bits = aData[i + 2];
        // Timestamps stand still or move on by up to 3. Only the low byte goes into a packet, so
        // 254 + 3 = 257 is written as 1 and the buffers also see a wrap.
        ts += aData[i + 3] & 0x3;
        // A fresh zeroed unit for each step, so no field carries over from the previous packet.
        // The fields below are all set at offsets from byte 32.
        std::string unit(32 + 28, '\0');
        CDropBuffer* target = nullptr;
        CDataPackage* pkg = nullptr;
        switch (kind % 4) {
        case 0: {
            static const DWORD flags[] = {4, 5, 6, 7, 8};
            unit[32 + 2] = static_cast<char>((bits & 1) ? 0x80 : 0);
            // The sequence number is stored high byte first, so 258 becomes 1, 2. It advances only
            // for video packets and wraps from 65535 to 0.
            unit[32 + 3] = static_cast<char>(seq >> 8);
            unit[32 + 4] = static_cast<char>(seq & 0xFF);
            ++seq;
            unit[32 + 8] = static_cast<char>(ts & 0xFF);
            // The block borrows the unit's memory, which outlives it within this step.
            CKwMessageBlock block(static_cast<DWORD>(unit.size()), unit.data(), CKwMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(unit.size()));
            pkg = CVideoPackage::CreatePackage(DATA_PRIORITY_HIGH, flags[flagPick % 5], block);
            target = video;
            break;
        }
        case 1: {
            // The high four bits plus one give 1..16, never zero, while the low four give 0..15.
            // Bits of 0x35 yield 4 and 5, so the second value can exceed the first.
            unit[32 + 8] = static_cast<char>((bits >> 4) + 1);
            unit[32 + 9] = static_cast<char>(bits & 0xF);
            CKwMessageBlock block(static_cast<DWORD>(unit.size()), unit.data(), CKwMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(unit.size()));
            pkg = CASPackage::CreatePackage(DATA_PRIORITY_HIGH, (flagPick & 1) ? 50 : 51, block);
            target = &as;
            break;
        }
        case 2: {
            // The two lowest bits give a value of 0..3 and the next bit a flag: bits of 6 yield 2
            // and 1.
            unit[32 + 20] = static_cast<char>(bits & 0x3);
            unit[32 + 24] = static_cast<char>((bits >> 2) & 1);
            CKwMessageBlock block(static_cast<DWORD>(unit.size()), unit.data(), CKwMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(unit.size()));
            pkg = CMPPackage::CreatePackage(DATA_PRIORITY_HIGH, (flagPick & 1) ? 66 : 67, block);
            target = &mp;
            break;
        }
        default: {
            CDropBuffer* buffers[] = {video, &as, &mp};
            CDropBuffer* b = buffers[flagPick % 3];
            // An empty buffer yields null and is left alone.
            if (CDataPackage* oldest = b->Get()) {
                b->Erase(oldest);
            }
            // Goes to the next four bytes, skipping the push and also the count check, so the
            // effect of an erase is checked after the next step that builds a packet.
            continue;
        }
        }
        // Creation may refuse the packet; then nothing is queued, but the counts are still
        // checked.
        if (pkg) {
            target->Push(pkg);
        }
        // The counts never pass what is queued.
        for (CDropBuffer* b :
             {static_cast<CDropBuffer*>(video), static_cast<CDropBuffer*>(&as), static_cast<CDropBuffer*>(&mp)}) {
            // I-frames are a subset of the frames, and a frame takes at least one package, so the
            // three counts must stay in this order.
            if (b->GetFrameSize() > b->GetPackageCount() || b->GetIFrameSize() > b->GetFrameSize()) {
                __builtin_trap();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1) {
        return 0;
    }
    const char* body = reinterpret_cast<const char*>(aData + 1);
    const size_t size = aSize - 1;
    // Values 0 to 13 pick a record type, 14 the user data, 15 the stream reads, and both 16 and 17
    // the buffers, which so get a double share. Changing the modulus or the order makes saved
    // inputs reach other decoders.
    switch (aData[0] % 18) {
    case 0:
        DecodeAndReencode<CQuenSID>(body, size);
        break;
    case 1:
        DecodeAndReencode<CQuenResource>(body, size);
        break;
    case 2:
        DecodeAndReencode<CQuenRosterInfo>(body, size);
        break;
    case 3:
        DecodeAndReencode<CSessRosterInfo>(body, size);
        break;
    case 4:
        DecodeAndReencode<CQuenChannel>(body, size);
        break;
    case 5:
        DecodeAndReencode<CQuenSubConference>(body, size);
        break;
    case 6:
        DecodeAndReencode<CQuenDataIPAddress>(body, size);
        break;
    case 7:
        DecodeAndReencode<CConfDetailInfo>(body, size);
        break;
    case 8:
        DecodeAndReencode<CUpdateResource>(body, size);
        break;
    case 9:
        DecodeAndReencode<CUpdateChannel>(body, size);
        break;
    case 10:
        DecodeAndReencode<CUpdateRoster>(body, size);
        break;
    case 11:
        DecodeAndReencode<CUpdateSessRoster>(body, size);
        break;
    case 12:
        DecodeAndReencode<CUpdateSubConference>(body, size);
        break;
    case 13:
        DecodeAndReencode<CUpdatePriviledge>(body, size);
        break;
    case 14:
        UserData(body, size);
        break;
    case 15:
        StreamReads(body, size);
        break;
    default:
        Buffers(aData + 1, size);
        break;
    }
    return 0;
}
