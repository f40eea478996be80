#pragma once
// Sample units of every shared-data type, with the lengths their fields give, and the encode/flatten helpers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KwMessageBlock.h"
#include "SDPdu.h"

// Identifiers with distinct parts (type 2 needs no address; type 1 needs one).
const CQuenSID kSdNodeA(CQuenSID::SID_TYPE_2, 1, 5, 0, 0);
const CQuenSID kSdNodeB(CQuenSID::SID_TYPE_1, 3, 9, 4, 0x123456789ALL);

// Bytes of a piece: 0, 1, 2, ... cut to 8 bits, from aSeed on.
inline std::string SdPieceBytes(size_t aLength, unsigned aSeed = 0)
{
    std::string bytes(aLength, '\0');
    for (size_t i = 0; i < aLength; ++i) {
        bytes[i] = static_cast<char>((i + aSeed) & 0xFF);
    }
    return bytes;
}

// A piece in an allocated block (as a transport hands it over).
class CSdPiece
{
public:
    explicit CSdPiece(const std::string& aBytes) : m_Block(static_cast<DWORD>(aBytes.size()))
    {
        m_Block.Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
    }
    CKwMessageBlock& operator*() { return m_Block; }
    CKwMessageBlock* operator->() { return &m_Block; }

private:
    CKwMessageBlock m_Block;
};

// Encodes into a block of GetLength bytes; the flattened chain (with linked data), or "" when Encode failed.
inline std::string SdEncode(const CSDPduBase& aPdu, int* aResult = nullptr)
{
    CKwMessageBlock block(aPdu.GetLength());
    int rv = aPdu.Encode(block);
    if (aResult != nullptr) {
        *aResult = rv;
    }
    return rv == 0 ? block.FlattenChained() : std::string();
}

struct SdSample
{
    const char* m_name;
    WORD m_type;
    std::function<CSDPduBase*()> m_make;
    DWORD m_length; // GetLength
    DWORD m_dataLength; // bytes linked behind the fixed fields
};

inline SDFileInfoList SdFileInfos()
{
    SDFileInfoList infos;
    tagFileInfo first;
    first.fileHandle = 0x01200501;
    first.fileID = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
    first.fileParam = 1;
    infos.push_back(first);
    tagFileInfo second;
    second.fileHandle = 7;
    second.fileID = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    second.fileText = "abc";
    infos.push_back(second);
    return infos;
}

// Address items for a holder notification; the array outlives every unit that refers to it.
inline SDDataAddressItem* SdAddressItems()
{
    static SDDataAddressItem items[2];
    items[0].strIP = "10.0.0.3";
    items[0].nPort = 1024;
    items[0].nTransportType = TRANSPORT_TYPE_TCP;
    items[0].m_authed = TRUE;
    items[0].m_nodeID = kSdNodeB;
    items[1].m_nodeID = kSdNodeA;
    return items;
}

// One sample of every type. Strings: group id "conf-1" (6), group name "Meeting" (7), IPs "127.0.0.11" (10) and
// "10.0.0.2" (8); pieces of 100 bytes.
inline std::vector<SdSample> SdSamples()
{
    static const std::string piece = SdPieceBytes(100);
    const CSDGroupInfo group("conf-1", 0, "Meeting", TRUE);
    const TransportAddress local("127.0.0.11", 1025, TRANSPORT_TYPE_TCP);
    const TransportAddress external("10.0.0.2", 443, TRANSPORT_TYPE_TCP);
    return {
        {"DataPush", 11,
         [] {
             CSdPiece data(piece);
             return new CSDDataPush(kSdNodeA, 0x01200501, 3, 4096, 200, *data);
         },
         30, 100},
        {"DataPushConfirm", 12, [] { return new CSDDataPushConfirm(kSdNodeB, 0x01200501, 3, 0); }, 26, 0},
        {"DataPushAbort", 13, [] { return new CSDDataPushAbort(kSdNodeA, 9, 0, TRUE); }, 26, 0},
        {"DataPullRqst", 14, [] { return new CSDDataPullRqst(kSdNodeA, SD_DATA_PRIORITY_NORMAL, 0x11223344, 7); }, 23,
         0},
        {"DataPullRspn", 15,
         [] {
             CSdPiece data(piece);
             return new CSDDataPullRspn(kSdNodeB, 0x11223344, 7, 100, 0, *data);
         },
         30, 100},
        {"DataPullRspnFail", 16, [] { return new CSDDataPullRspnFail(kSdNodeA, 5, 6, 10011); }, 26, 0},
        {"DataPullAbort", 17, [] { return new CSDDataPullAbort(kSdNodeB, 5, 6, FALSE); }, 26, 0},
        {"DataInfoNotify", 18, [] { return new CSDDataInfoNotify(kSdNodeA, 5, 6, 2, SdAddressItems()); },
         24 + (21 + 8) + 21, 0},
        {"DataOwnnNotify", 19,
         [] {
             CSDDataOwnnNotify* pdu = new CSDDataOwnnNotify(kSdNodeB, 5, TRUE, TRUE);
             pdu->AddBlock(1);
             pdu->AddBlock(2);
             pdu->AddBlock(0xFFFFFFFF);
             return pdu;
         },
         30 + 3 * 4, 0},
        {"NodeAuthRqst", 21, [=] { return new CSDNodeAuthRqst(kSdNodeA, group, local, 77); }, 32 + 6 + 7 + 10, 0},
        {"NodeAuthRspn", 22, [=] { return new CSDNodeAuthRspn(kSdNodeB, "conf-1", 0, external); }, 25 + 6 + 8, 0},
        {"FileInfoUpdate", 23, [] { return new CSDFileInfoUpdate(kSdNodeA, SdFileInfos()); }, 18 + 26 + 29, 0},
        {"SvrFileInfoUpdate", 24, [] { return new CSDSvrFileInfoUpdate(kSdNodeA, SdFileInfos()); }, 18 + 26 + 29, 0},
        {"NodeInfoUpdate", 25, [] { return new CSDNodeInfoUpdate(kSdNodeA, kSdNodeB, TRUE); }, 30, 0},
        {"SvrDataPushAbort", 26, [] { return new CSDSvrDataPushAbort(kSdNodeA, 9, 4, FALSE); }, 26, 0},
    };
}
