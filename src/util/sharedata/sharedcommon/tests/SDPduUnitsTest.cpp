// The shared-data unit bodies: wire bytes pinned by tables, narrow fields, the data units that link their piece
// instead of copying it, the lists and counts of the notifications, and the address item's own codec.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KwTestHex.h"
#include "KwTestLogProbe.h"
#include "SDPduTestUtil.h"

namespace {

// kSdNodeA on the wire: id 0x01200500, address 0.
const char* const kNodeAHex = "00 05 20 01 00 00 00 00 00 00 00 00";

template <class Unit>
std::unique_ptr<Unit> DecodeAs(const std::string& aWire, int& aResult)
{
    std::unique_ptr<Unit> unit(new Unit());
    CKwMessageBlock block(static_cast<DWORD>(aWire.size()));
    block.Write(aWire.data(), static_cast<DWORD>(aWire.size()));
    aResult = unit->Decode(block);
    return unit;
}

} // namespace

TEST(CSDPduUnitsTest, WireBytesOfTheUnits)
{
    struct Case
    {
        const char* m_name;
        std::function<CSDPduBase*()> m_make;
        std::string m_hex;
    };
    const std::string node = kNodeAHex;
    const Case cases[] = {
        {"pull request", [] { return new CSDDataPullRqst(kSdNodeA, SD_DATA_PRIORITY_NORMAL, 0x11223344, 7); },
         "0e 00 " + node + " 44 33 22 11 07 00 00 00 02"},
        {"pull refusal", [] { return new CSDDataPullRspnFail(kSdNodeA, 1, 2, -2); },
         "10 00 " + node + " 01 00 00 00 02 00 00 00 fe ff ff ff"},
        {"push abort of a file", [] { return new CSDDataPushAbort(kSdNodeA, 1, 0, TRUE); },
         "0d 00 " + node + " 01 00 00 00 00 00 00 00 01 00 00 00"},
        {"node info", [] { return new CSDNodeInfoUpdate(kSdNodeA, CQuenSID(), 20005); },
         "19 00 " + node + " 00 00 00 00 00 00 00 00 00 00 00 00 25 4e 00 00"},
        // Group: id "g", type 0x1ff (the low 8 bits go), name "", p2p 1; address "ip" port 80 type 0x102.
        {"auth request",
         [] {
             return new CSDNodeAuthRqst(kSdNodeA, CSDGroupInfo("g", 0x1FF, "", TRUE), TransportAddress("ip", 80, 0x102),
                                        0x0A0B0C0D);
         },
         "15 00 " + node + " 01 00 67 ff 00 00 01 00 00 00 02 00 69 70 50 00 02 0d 0c 0b 0a"},
        {"auth response", [] { return new CSDNodeAuthRspn(kSdNodeA, "g", 10007, TransportAddress("", 0, 0)); },
         "16 00 " + node + " 01 00 67 17 27 00 00 00 00 00 00 00"},
        {"file infos",
         [] {
             SDFileInfoList infos;
             tagFileInfo info;
             info.fileHandle = 0x01200501;
             info.fileID = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
             info.fileText = "t";
             info.fileParam = 1;
             infos.push_back(info);
             return new CSDFileInfoUpdate(kSdNodeA, infos);
         },
         "17 00 " + node +
             " 01 00 00 00 01 05 20 01 44 33 22 11 66 55 88 77 99 aa bb cc dd ee ff 00 01 00 74 01 00 00 00"},
        {"owned blocks",
         [] {
             CSDDataOwnnNotify* unit = new CSDDataOwnnNotify(kSdNodeA, 3, FALSE, TRUE);
             unit->AddBlock(9);
             return unit;
         },
         "13 00 " + node + " 03 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 09 00 00 00"},
        {"holders",
         [] {
             static SDDataAddressItem item;
             item.strIP = "h";
             item.nPort = 0x1234;
             item.nTransportType = 0x302;
             item.m_authed = TRUE;
             item.m_nodeID = kSdNodeA;
             return new CSDDataInfoNotify(kSdNodeA, 3, 0, 1, &item);
         },
         "12 00 " + node + " 03 00 00 00 00 00 00 00 01 00 " + node + " 01 00 00 00 34 12 01 00 68 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        std::unique_ptr<CSDPduBase> unit(c.m_make());
        EXPECT_EQ(KwTestHex(SdEncode(*unit)), KwTestHex(KwTestBytes(c.m_hex)));
    }
}

TEST(CSDPduUnitsTest, NarrowFieldsArriveAsTheirLowBits)
{
    std::unique_ptr<CSDPduBase> sent(new CSDNodeAuthRqst(kSdNodeA, CSDGroupInfo("conf", 0x1234, "n", TRUE),
                                                         TransportAddress("1.2.3.4", 9, 0x122), 5));
    int rv = -1;
    auto got = DecodeAs<CSDNodeAuthRqst>(SdEncode(*sent), rv);
    ASSERT_EQ(rv, 0);
    EXPECT_EQ(got->GetGroupInfo().m_type, 0x34u);
    EXPECT_EQ(got->GetLocalAddress().nTransportType, 0x22u);
    EXPECT_EQ(got->GetGroupInfo().m_groupID, "conf");
    EXPECT_EQ(got->GetLocalAddress().strIP, "1.2.3.4");
    EXPECT_EQ(got->GetCapability(), 5u);
    EXPECT_TRUE(got->IsSupportP2P());

    std::unique_ptr<CSDPduBase> rqst(new CSDDataPullRqst(kSdNodeA, static_cast<SDDataPriority>(0x100), 1, 1));
    auto pull = DecodeAs<CSDDataPullRqst>(SdEncode(*rqst), rv);
    ASSERT_EQ(rv, 0);
    EXPECT_EQ(pull->GetRqstPri(), 0u);
    EXPECT_TRUE(pull->IsUrgent());
}

TEST(CSDPduUnitsTest, AuthRequestWithoutTextsIsThirtyTwoBytesAndNoPeerToPeer)
{
    CSDNodeAuthRqst unit(kSdNodeA, CSDGroupInfo("", 0, "", TRUE), TransportAddress(), 0);
    EXPECT_EQ(unit.GetLength(), 32u);
    EXPECT_EQ(SdEncode(unit).size(), 32u);
    EXPECT_FALSE(unit.IsSupportP2P()); // the group allows it, but no address was announced
    CSDNodeAuthRqst closed(kSdNodeA, CSDGroupInfo("g", 0, "", FALSE), TransportAddress("1.1.1.1", 1, 2), 0);
    EXPECT_FALSE(closed.IsSupportP2P());
}

TEST(CSDPduUnitsTest, DataUnitsLinkTheirPieceAndNeverCopyIt)
{
    CSdPiece piece(SdPieceBytes(4096, 3));
    const char* bytes = piece->GetTopLevelReadPtr();
    CSDDataPush push(kSdNodeA, 1, 2, 8192, 4096, *piece);
    EXPECT_EQ(push.GetData()->GetTopLevelReadPtr(), bytes);
    EXPECT_EQ(push.GetDataLen(), 4096u);
    EXPECT_TRUE(push.IsComplete());
    EXPECT_EQ(piece->GetChainedLength(), 4096u); // the caller's chain is left as it was

    // Encoding writes the 30 fixed bytes and links the piece behind them.
    CKwMessageBlock head(push.GetLength());
    ASSERT_EQ(push.Encode(head), 0);
    EXPECT_EQ(head.GetTopLevelLength(), 30u);
    ASSERT_NE(head.GetNext(), nullptr);
    EXPECT_EQ(head.GetNext()->GetTopLevelReadPtr(), bytes);
    EXPECT_EQ(head.GetChainedLength(), 30u + 4096u);

    // Decoding takes the bytes behind the fixed fields out of the received buffer.
    const std::string wire = head.FlattenChained();
    CKwMessageBlock received(static_cast<DWORD>(wire.size()));
    received.Write(wire.data(), static_cast<DWORD>(wire.size()));
    const char* receivedBytes = received.GetTopLevelReadPtr();
    CSDDataPush got;
    ASSERT_EQ(got.Decode(received), 0);
    EXPECT_EQ(got.GetType(), 11);
    EXPECT_EQ(got.GetData()->GetTopLevelReadPtr(), receivedBytes + 30);
    EXPECT_EQ(got.GetData()->FlattenChained(), SdPieceBytes(4096, 3));
    EXPECT_EQ(received.GetChainedLength(), 0u);
    EXPECT_EQ(got.GetBlockLen(), 8192u);
    EXPECT_EQ(got.GetDataPos(), 4096u);
}

TEST(CSDPduUnitsTest, PullResponseEndingAfterItsFixedFieldsHasNoData)
{
    struct Case
    {
        DWORD m_blockLen;
        DWORD m_pos;
        BOOL m_complete;
    };
    const Case cases[] = {{100, 100, TRUE}, {100, 0, FALSE}, {0, 0, TRUE}, {0xFFFFFFFF, 0xFFFFFFFF, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pos);
        CKwMessageBlock empty(0);
        CSDDataPullRspn sent(kSdNodeA, 1, 2, c.m_blockLen, c.m_pos, empty);
        const std::string wire = SdEncode(sent);
        ASSERT_EQ(wire.size(), 30u);
        int rv = -1;
        auto got = DecodeAs<CSDDataPullRspn>(wire, rv);
        EXPECT_EQ(rv, 0);
        EXPECT_EQ(got->GetData(), nullptr);
        EXPECT_EQ(got->GetDataLen(), 0u);
        EXPECT_EQ(got->IsComplete(), c.m_complete);
    }
    // A position near 2^32 does not wrap onto a short block length.
    CSdPiece one(SdPieceBytes(2));
    CSDDataPullRspn wrapped(kSdNodeA, 1, 2, 1, 0xFFFFFFFF, *one);
    EXPECT_FALSE(wrapped.IsComplete());
}

TEST(CSDPduUnitsTest, FileInfoListsOfNoneAndSeveralEntries)
{
    CSDFileInfoUpdate none(kSdNodeA, SDFileInfoList());
    EXPECT_EQ(SdEncode(none).size(), 18u);
    int rv = -1;
    auto gotNone = DecodeAs<CSDFileInfoUpdate>(SdEncode(none), rv);
    EXPECT_EQ(rv, 0);
    EXPECT_TRUE(gotNone->GetFileInfos().empty());

    CSDSvrFileInfoUpdate two(kSdNodeA, SdFileInfos());
    auto got = DecodeAs<CSDSvrFileInfoUpdate>(SdEncode(two), rv);
    ASSERT_EQ(rv, 0);
    EXPECT_EQ(got->GetType(), 24);
    ASSERT_EQ(got->GetFileInfos().size(), 2u);
    const tagFileInfo& first = got->GetFileInfos().front();
    const tagFileInfo& second = got->GetFileInfos().back();
    EXPECT_EQ(first.fileHandle, 0x01200501u);
    EXPECT_TRUE(first.fileID == SdFileInfos().front().fileID);
    EXPECT_EQ(first.fileParam, 1u);
    EXPECT_EQ(second.fileText, "abc");
    EXPECT_TRUE(second.fileID == SdFileInfos().back().fileID);
}

TEST(CSDPduUnitsTest, OwnedBlocksAreReadByIndexAfterADecode)
{
    CSDDataOwnnNotify sent(kSdNodeA, 3, TRUE, FALSE);
    EXPECT_EQ(sent.AddBlock(10), 0);
    EXPECT_EQ(sent.AddBlock(20), 0);
    EXPECT_EQ(sent.GetNumberBlock(), 2u);
    DWORD id = 77;
    EXPECT_EQ(sent.GetBlockID(0, id), 10001); // a unit built for sending has received nothing
    EXPECT_EQ(id, 77u);

    int rv = -1;
    auto got = DecodeAs<CSDDataOwnnNotify>(SdEncode(sent), rv);
    ASSERT_EQ(rv, 0);
    EXPECT_EQ(got->GetNumberBlock(), 2u);
    EXPECT_TRUE(got->isOwnData());
    EXPECT_FALSE(got->isFileasData());
    EXPECT_EQ(got->GetBlockID(1, id), 0);
    EXPECT_EQ(id, 20u);
    EXPECT_EQ(got->GetBlockID(2, id), 10001);
    EXPECT_EQ(id, 20u);
    // A copy of a decoded unit keeps the numbers, and sends them on.
    CSDDataOwnnNotify copy(*got);
    EXPECT_EQ(copy.GetBlockID(0, id), 0);
    EXPECT_EQ(id, 10u);
    EXPECT_EQ(SdEncode(copy), SdEncode(sent));

    CSDDataOwnnNotify whole(kSdNodeA, 3, TRUE, TRUE);
    EXPECT_TRUE(whole.isFileasData());
}

TEST(CSDPduUnitsTest, HolderListsOfNoneAndCutShort)
{
    CSDDataInfoNotify none(kSdNodeA, 1, 0, 0, nullptr);
    EXPECT_EQ(SdEncode(none).size(), 24u);
    EXPECT_TRUE(none.isFileasData());
    int rv = -1;
    auto gotNone = DecodeAs<CSDDataInfoNotify>(SdEncode(none), rv);
    EXPECT_EQ(rv, 0);
    EXPECT_EQ(gotNone->GetAddressNum(), 0);
    EXPECT_EQ(gotNone->GetAddressInfo(), nullptr);

    CSDDataInfoNotify two(kSdNodeA, 1, 6, 2, SdAddressItems());
    const std::string wire = SdEncode(two);
    auto got = DecodeAs<CSDDataInfoNotify>(wire, rv);
    ASSERT_EQ(rv, 0);
    ASSERT_EQ(got->GetAddressNum(), 2);
    EXPECT_NE(got->GetAddressInfo(), SdAddressItems()); // its own array
    EXPECT_EQ(got->GetAddressInfo()[0].strIP, "10.0.0.3");
    EXPECT_EQ(got->GetAddressInfo()[0].nPort, 1024);
    EXPECT_EQ(got->GetAddressInfo()[0].nTransportType, TRANSPORT_TYPE_TCP);
    EXPECT_TRUE(got->GetAddressInfo()[0].m_authed);
    EXPECT_EQ(got->GetAddressInfo()[0].m_nodeID, kSdNodeB);
    EXPECT_EQ(got->GetAddressInfo()[0].m_nodeID.GetVirtualIP(), kSdNodeB.GetVirtualIP());

    // The count fits the message, but the second item is cut short: the unit fails rather than keep a default.
    auto gotCut = DecodeAs<CSDDataInfoNotify>(wire.substr(0, 24 + 29 + 20), rv);
    EXPECT_EQ(rv, 10001);
}

TEST(CSDPduUnitsTest, AddressItemCodec)
{
    SDDataAddressItem empty;
    EXPECT_EQ(empty.GetLength(), 21u);
    CKwMessageBlock block(empty.GetLength());
    ASSERT_EQ(empty.Encode(block), 0);
    EXPECT_EQ(block.GetTopLevelSpace(), 0u);
    EXPECT_EQ(KwTestHex(block.FlattenChained()), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    SDDataAddressItem item;
    static_cast<TransportAddress&>(item) = TransportAddress("192.168.1.20", 443, 0x1FF);
    item.m_authed = TRUE;
    item.m_nodeID = kSdNodeB;
    CKwMessageBlock out(item.GetLength());
    ASSERT_EQ(item.Encode(out), 0);
    SDDataAddressItem back;
    ASSERT_EQ(back.Decode(out), 0);
    EXPECT_EQ(back.strIP, "192.168.1.20");
    EXPECT_EQ(back.nPort, 443);
    EXPECT_EQ(back.nTransportType, 0xFFu);
    EXPECT_TRUE(back.m_authed);
    EXPECT_EQ(back.m_nodeID, kSdNodeB);

    CKwTestReadBlock shortItem(KwTestBytes(kNodeAHex) + KwTestBytes("01 00 00 00 50 00 04 00 31 2e"));
    EXPECT_EQ(back.Decode(*shortItem), 10001);
}

TEST(CSDPduUnitsTest, ServerNodeIdIsTheFixedServiceIdentifier)
{
    EXPECT_EQ(SDServerNodeID.GetType(), 6u);
    EXPECT_EQ(SDServerNodeID.GetServerId(), 0u);
    EXPECT_EQ(SDServerNodeID.GetNodeSequence(), 2u);
    EXPECT_EQ(SDServerNodeID.GetSequence(), 0u);
    EXPECT_EQ(SDServerNodeID.GetVirtualIP(), -16383);
}
