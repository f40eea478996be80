// Server units: a round trip of every unit type through the factory.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QscTestHex.h"
#include "ServerPduTestUnits.h"

namespace {

// Encodes aSent into a block of GetLength bytes, decodes the bytes through the factory and checks that the
// same class (aCast gives null for another one) and header come back, every byte is consumed (but aLeftUnread),
// and the body fields match (aCheck). One body for every unit type: only the cast and the check are per type.
void RoundTripAny(const CQuenSvrPduBase& aSent,
                  const std::function<const CQuenSvrPduBase*(const CQuenSvrPduBase*)>& aCast,
                  const std::function<void(const CQuenSvrPduBase&)>& aCheck, DWORD aLeftUnread)
{
    // The bytes are taken before decoding, and both the truncation loop and the final comparison
    // reuse this string, so the checks below never depend on what decoding does to the received
    // block.
    const std::string wire = QscEncode(aSent);
    auto block = QscOwnedBlock(wire);
    CQscPduPtr got;
    // A fatal ASSERT leaves only the function it stands in. When one fires here, this case ends
    // and the test's loop goes on with the next case. When one fires inside aCheck, only that
    // check stops, and the remaining steps here still run.
    ASSERT_EQ(0, QscDecode(*block, got));
    ASSERT_NE(nullptr, got);
    // One reference means that got is the sole holder. A higher count would keep the unit alive
    // after got goes out of scope, and the test's count of live units would then be off at the
    // end.
    EXPECT_EQ(1u, got->GetReference());
    // The cast result is borrowed from got and must not be used after got is gone. It has to be
    // non-null before aCheck runs, because the check that RoundTrip builds downcasts without
    // testing again.
    const CQuenSvrPduBase* typed = aCast(got.get());
    ASSERT_NE(nullptr, typed) << "the factory made another class";
    ExpectHeadEq(aSent, *typed);
    // Zero is the usual expectation: a decoder that stops early leaves bytes here even when each
    // field it did read is right. Only a unit that deliberately leaves its tail in the block
    // passes another number.
    EXPECT_EQ(aLeftUnread, block->GetChainedLength());
    aCheck(*typed);
    // Encoding the decoded unit gives the same bytes again.
    EXPECT_EQ(QscHex(wire), QscHex(QscEncode(*typed)));

    // A block one byte short refuses the unit and links nothing (blocks never grow).
    CKwMessageBlock small(aSent.GetLength() - 1);
    // The block is exactly one byte too small, so a size test that is off by one shows up here.
    // Encode has to report the failure through its return value, and a unit that carries data must
    // not have hooked that data onto the block by then.
    EXPECT_EQ(10001, aSent.Encode(small));
    EXPECT_EQ(nullptr, small.GetNext());

    // Every message cut inside the part that GetLength counts is refused, never decoded as a shorter unit.
    for (size_t n = 0; n < aSent.GetLength(); ++n) {
        // For a GetLength of 10 this tries prefixes of 0 to 9 bytes, each in a fresh block, since
        // a decode attempt may consume what it reads. Cuts beyond GetLength are not tried, because
        // they would only shorten trailing data whose size the counted part does not cover.
        auto cut = QscOwnedBlock(wire.substr(0, n));
        CQscPduPtr refused;
        // Any nonzero code will do, as the reason differs with the cut: the shortest prefixes do
        // not even hold the 2-byte type, while longer ones stop inside the header or the body.
        EXPECT_NE(0, QscDecode(*cut, refused)) << "decoded from the first " << n << " bytes";
        // A refused message must leave the caller's pointer null, so that a caller never sees a
        // half-filled unit.
        EXPECT_EQ(nullptr, refused);
    }
}

// Typed front of RoundTripAny. It wraps the cast to T and the typed check in functions on the base
// class, so the long body is compiled once. Callers name T explicitly, because it could not be
// deduced from a lambda passed as aCheck.
template <class T>
void RoundTrip(const T& aSent, const std::function<void(const T&, const T&)>& aCheck, DWORD aLeftUnread = 0)
{
    // dynamic_cast gives null for an object that is neither a T nor derived from it, and
    // RoundTripAny stops there, which is what entitles the second lambda to use static_cast.
    // Capturing by reference is enough, since both functions are called before RoundTripAny
    // returns.
    RoundTripAny(
        aSent, [](const CQuenSvrPduBase* aGot) -> const CQuenSvrPduBase* { return dynamic_cast<const T*>(aGot); },
        [&](const CQuenSvrPduBase& aGot) { aCheck(aSent, static_cast<const T&>(aGot)); }, aLeftUnread);
}

// Check for a unit with no fields beyond its header. The header comparison, the unread-byte count,
// the repeat encoding and the truncation loop in RoundTripAny still apply to it.
template <class T>
std::function<void(const T&, const T&)> NoBody()
{
    return [](const T&, const T&) {};
}

// One row of the table: a unit type and the code that exercises it. The unit is built inside run,
// not when the table is made, so it is also destroyed before run returns.
struct RoundTripCase
{
    // Written by hand and not compared with the unit that run builds. It labels failures and
    // enters the covered set, which the test compares with the types that the factory knows, so a
    // new row must carry the number its unit has on the wire.
    WORD wType;
    std::function<void()> run;
};

// Caller-owned arrays that units built for sending refer to; they outlive every case.
struct CallerArrays
{
    // The two entries differ in address length (8 and 15 characters), port and transport, so a
    // decoder that repeats or swaps entries cannot pass.
    TransportAddress addresses[2] = {TransportAddress("10.0.0.1", 80, TRANSPORT_TYPE_HTTP),
                                     TransportAddress("192.168.100.200", 443, TRANSPORT_TYPE_SSL)};
    CUpdateResource resources[2] = {CUpdateResource(MakeResource(2, "mic", 1), UPDATE_TYPE_ADD),
                                    CUpdateResource(MakeResource(30, "board", 0), UPDATE_TYPE_MODIFY)};
    // A 15-character name is followed by one of a single character, so the second entry is read
    // correctly only if the decoder moved past the first by the right amount.
    CUpdateChannel channels[2] = {CUpdateChannel(MakeChannel("def_channel_all"), UPDATE_TYPE_ADD),
                                  CUpdateChannel(MakeChannel("x"), UPDATE_TYPE_REMOVE)};
    CUpdateRoster rosters[2] = {CUpdateRoster(UPDATE_TYPE_ADD, MakeRoster(kSidB, "alice")),
                                CUpdateRoster(UPDATE_TYPE_MODIFY, MakeRoster(kSidC, "bob"))};
    // These two arrays get their contents in the constructor body, because their entries are set
    // field by field.
    CUpdatePriviledge priviledges[2];
    CUpdateSubConference subconfs[1];
    CQuenResource sessResources[3] = {MakeResource(2, "a", 5), MakeResource(3, "b", 0), MakeResource(7, "", 9)};
    // The second kind is the plain number 4 cast to the enum. The case for type 117 expects to
    // read 4 back, so neither encoding nor decoding may map or reject kinds.
    CUpdateSessRoster sessRosters[2] = {CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(kSidA, 8, "text")),
                                        CUpdateSessRoster(static_cast<CUpdateType>(4), CSessRosterInfo(kSidD, 0, ""))};

    CallerArrays()
    {
        priviledges[0].m_UserId = kSidB;
        priviledges[0].m_dwNewPriviledge = 0x20000;
        priviledges[0].m_dwOldPriviledge = 1;
        priviledges[1].m_UserId = kSidA;
        // All 32 bits are set, so a field narrowed to 16 bits anywhere on the way would come back
        // as 0x0000FFFF and differ.
        priviledges[1].m_dwNewPriviledge = 0xFFFFFFFF;
        CQuenSubConference sub(CCmUserID(1, 2), MakeConf("sub-1"));
        sub.m_SubConfId = kSidA;
        // The two words get different values, so that exchanging them on one side only, when
        // encoding or when decoding, changes the result.
        sub.m_dwWord1 = 3;
        sub.m_dwWord2 = 4;
        sub.m_ConfInfo.m_mainConfID = "main-1";
        subconfs[0] = CUpdateSubConference(UPDATE_TYPE_ADD, sub);
    }
};

// Compares entries by their encoded bytes, so the entry types need no comparison operator and a
// mismatch prints as readable hex. It reads aCount entries from both arrays, so aCount must not
// exceed the length of either one.
template <class E>
void ExpectEntriesEq(const E* aSent, const E* aGot, WORD aCount)
{
    ASSERT_NE(nullptr, aGot);
    // If both pointers were the same, the loop would compare the array with itself and pass
    // whatever the decoder had done.
    ASSERT_NE(aSent, aGot) << "a decoded unit owns its own array";
    for (WORD i = 0; i < aCount; ++i) {
        EXPECT_EQ(QscHex(QscRecordBytes(aSent[i])), QscHex(QscRecordBytes(aGot[i]))) << "entry " << i;
    }
}

// A list unit of class T (entries E) with the two entries of aArray.
template <class T, class E>
std::function<void()> ListCase(E* aArray, WORD aCount, WORD (T::*aNum)() const, E* (T::*aEntries)() const)
{
    // Capturing by value is required, because this function returns long before the case runs.
    // Only the array's address is copied, not its entries, so the array must still exist at that
    // time. aCount may be smaller than the array, and then just the leading entries are sent.
    return [=]() {
        T sent(kSidA, kSidB, aCount, aArray);
        // A unit built for sending hands back the caller's own pointer, so it took no copy. This
        // is the counterpart of ExpectEntriesEq, which demands a different address from the
        // decoded unit.
        EXPECT_EQ(aArray, (sent.*aEntries)());
        RoundTrip<T>(sent, [=](const T& s, const T& g) {
            // The getters are called through member pointers, which lets one body serve list units
            // whose accessors have different names.
            EXPECT_EQ((s.*aNum)(), (g.*aNum)());
            ExpectEntriesEq((s.*aEntries)(), (g.*aEntries)(), aCount);
        });
    };
}

// Status update with an updated id and two 32-bit numbers. Only the id is compared through a
// getter; the numbers are left to the comparison of the repeated encoding in RoundTripAny.
template <class T>
std::function<void()> StatusCase()
{
    return []() {
        T sent(kSidA, kSidB, kSidC, 0x11111111, 0x80000002);
        RoundTrip<T>(sent, [](const T& s, const T& g) { QSC_EXPECT_SID_EQ(s.GetUpdatedID(), g.GetUpdatedID()); });
    };
}

// Shared by the session units that have the same constructor shape and the same two getters, a
// session key and an integer result. The key's parts, 2048 and 5, differ so that a swap on one
// side is noticed.
template <class T>
std::function<void()> SessionResultCase(int aValue)
{
    return [=]() {
        T sent(kSidA, kSidB, CSessionKey(2048, 5), aValue);
        RoundTrip<T>(sent, [](const T& s, const T& g) {
            EXPECT_EQ(s.GetSessionKey(), g.GetSessionKey());
            EXPECT_EQ(s.GetResult(), g.GetResult());
        });
    };
}

// Builds the table without running anything. Some rows keep a reference to arr or pointers into
// it, so arr must outlive the returned vector and must not be moved or changed before the rows
// have run.
std::vector<RoundTripCase> AllCases(CallerArrays& arr)
{
    std::vector<RoundTripCase> cases;
    cases.push_back({11, [] {
                         CQuenSvrJoinConfRqstPdu sent(MakeConf("123456789"));
                         RoundTrip<CQuenSvrJoinConfRqstPdu>(sent, [](const auto& s, const auto& g) {
                             // The conference record is compared as encoded bytes, which covers
                             // whatever the record's encoding writes without listing its fields
                             // here.
                             EXPECT_EQ(QscHex(QscRecordBytes(s.GetConfDetailInfo())),
                                       QscHex(QscRecordBytes(g.GetConfDetailInfo())));
                         });
                     }});
    cases.push_back({12, [&arr] {
                         CQuenSvrJoinConfRspnPdu sent("123456789", -40205, kSidB, kSidC, kSidD, 2, arr.addresses);
                         // The constructor is given no separate destination. Its third argument
                         // has to become the header's destination, which is checked on the unit as
                         // built, before any encoding.
                         QSC_EXPECT_SID_EQ(kSidB, sent.GetdstID());
                         RoundTrip<CQuenSvrJoinConfRspnPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetConfID(), g.GetConfID());
                             EXPECT_EQ(s.GetJoinResult(), g.GetJoinResult());
                             QSC_EXPECT_SID_EQ(s.GetLocalNodeId(), g.GetLocalNodeId());
                             QSC_EXPECT_SID_EQ(s.GetServerId(), g.GetServerId());
                             QSC_EXPECT_SID_EQ(s.GetTopServerId(), g.GetTopServerId());
                             // Must be fatal, because the loop below indexes two entries of the
                             // decoded array.
                             ASSERT_EQ(2, g.GetNumAddress());
                             for (int i = 0; i < 2; ++i) {
                                 EXPECT_EQ(s.GetTransportAddress()[i].strIP, g.GetTransportAddress()[i].strIP);
                                 EXPECT_EQ(s.GetTransportAddress()[i].nPort, g.GetTransportAddress()[i].nPort);
                                 EXPECT_EQ(s.GetTransportAddress()[i].nTransportType,
                                           g.GetTransportAddress()[i].nTransportType);
                             }
                         });
                     }});
    cases.push_back({13, [] {
                         // A negative reason shows whether the sign survives the trip; several
                         // later cases use negative results for the same purpose.
                         CQuenSvrLeaveConfRqstPdu sent(kSidA, kSidB, 1, -7);
                         RoundTrip<CQuenSvrLeaveConfRqstPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.IsClosed(), g.IsClosed());
                             EXPECT_EQ(s.GetReason(), g.GetReason());
                         });
                     }});
    cases.push_back({14, [] {
                         RoundTrip<CQuenSvrLeaveConfRspnPdu>(CQuenSvrLeaveConfRspnPdu(kSidC, kSidD),
                                                             NoBody<CQuenSvrLeaveConfRspnPdu>());
                     }});
    cases.push_back({15, [] {
                         // The largest signed 32-bit value, the opposite end from the negative
                         // reasons used elsewhere.
                         CQuenSvrLeaveNotifyPdu sent(kSidA, kSidB, kSidC, 0x7FFFFFFF);
                         RoundTrip<CQuenSvrLeaveNotifyPdu>(sent, [](const auto& s, const auto& g) {
                             QSC_EXPECT_SID_EQ(s.GetRequestID(), g.GetRequestID());
                             EXPECT_EQ(s.GetReason(), g.GetReason());
                         });
                     }});
    cases.push_back({16, [] {
                         // The flag has its top bit set and fills all four bytes, so a narrowed
                         // field would not give the same value back.
                         CQuenSvrEnrollConfRqstPdu sent(kSidA, kSidB, 0xA5A5A5A5, MakeRoster(kSidB, "carol"));
                         RoundTrip<CQuenSvrEnrollConfRqstPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(QscHex(QscRecordBytes(s.GetRosterInfo())),
                                       QscHex(QscRecordBytes(g.GetRosterInfo())));
                             EXPECT_EQ(s.GetEnrollFlag(), g.GetEnrollFlag());
                         });
                     }});
    cases.push_back({17, [] {
                         CQuenSvrEnrollConfRspnPdu sent(kSidA, kSidB, -3, 0x10203040);
                         RoundTrip<CQuenSvrEnrollConfRspnPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetEnrollResult(), g.GetEnrollResult());
                             EXPECT_EQ(s.GetEnrollFlag(), g.GetEnrollFlag());
                         });
                     }});
    using Res = CQuenSvrUpdateConfResourcePdu;
    using Chn = CQuenSvrUpdateConfChannelPdu;
    using Sub = CQuenSvrUpdateSubConferencePdu;
    cases.push_back(
        {18, ListCase<Res, CUpdateResource>(arr.resources, 2, &Res::GetNumResource, &Res::GetUpdateResources)});
    // The unit class is named explicitly while the getters are those of Res. A pointer to a
    // base-class member converts to one of the derived class, so the unit types built on Res can
    // share its accessors; with deduction the two class names would conflict.
    cases.push_back({35, ListCase<CQuenSvrUpdateConfResourceIndicationPdu, CUpdateResource>(
                             arr.resources, 2, &Res::GetNumResource, &Res::GetUpdateResources)});
    cases.push_back({116, ListCase<CQuenSvrUpdateSessResourcePdu, CUpdateResource>(
                              arr.resources, 2, &Res::GetNumResource, &Res::GetUpdateResources)});
    // The array holds two entries but the count is 1, so only the first is sent. The count passed
    // in decides the length of the list, and a list of one entry is covered as well.
    cases.push_back({122, ListCase<CQuenSvrUpdateSessResourceIndicationPdu, CUpdateResource>(
                              arr.resources, 1, &Res::GetNumResource, &Res::GetUpdateResources)});
    cases.push_back({19, ListCase<Chn, CUpdateChannel>(arr.channels, 2, &Chn::GetNumChannel, &Chn::GetUpdateChannels)});
    cases.push_back({36, ListCase<CQuenSvrUpdateConfChannelIndicationPdu, CUpdateChannel>(
                             arr.channels, 2, &Chn::GetNumChannel, &Chn::GetUpdateChannels)});
    cases.push_back({123, ListCase<CQuenSvrUpdateSessChannelPdu, CUpdateChannel>(arr.channels, 2, &Chn::GetNumChannel,
                                                                                 &Chn::GetUpdateChannels)});
    // Again a count of 1 on an array of two, so the channel named "x" must not appear in the
    // decoded unit.
    cases.push_back({124, ListCase<CQuenSvrUpdateSessChannelIndicationPdu, CUpdateChannel>(
                              arr.channels, 1, &Chn::GetNumChannel, &Chn::GetUpdateChannels)});
    cases.push_back(
        {20, ListCase<CQuenSvrUpdateRosterPdu, CUpdateRoster>(arr.rosters, 2, &CQuenSvrUpdateRosterPdu::GetNumRoster,
                                                              &CQuenSvrUpdateRosterPdu::GetUpdateRosters)});
    cases.push_back({21, ListCase<CQuenSvrUpdatePriviledgePdu, CUpdatePriviledge>(
                             arr.priviledges, 2, &CQuenSvrUpdatePriviledgePdu::GetNumPriviledge,
                             &CQuenSvrUpdatePriviledgePdu::GetUpdatePriviledges)});
    // The count is 1 because the array has a single entry; a larger count would read past its end.
    cases.push_back({39, ListCase<Sub, CUpdateSubConference>(arr.subconfs, 1, &Sub::GetNumSubConference,
                                                             &Sub::GetUpdateSubConferences)});
    cases.push_back({40, ListCase<CQuenSvrUpdateSubConferenceIndicationPdu, CUpdateSubConference>(
                             arr.subconfs, 1, &Sub::GetNumSubConference, &Sub::GetUpdateSubConferences)});
    cases.push_back({22, [] {
                         // The old role is one flag and the new role is two flags joined, so
                         // exchanging the two on one side would show, and so would a decoder that
                         // accepted only single roles.
                         CQuenSvrUpdateRolePdu sent(kSidA, kSidB, kSidC, ROLE_ATTENDEE, ROLE_PRESENTOR | ROLE_ATTENDEE);
                         RoundTrip<CQuenSvrUpdateRolePdu>(sent, [](const auto& s, const auto& g) {
                             QSC_EXPECT_SID_EQ(s.GetUpdatedID(), g.GetUpdatedID());
                             EXPECT_EQ(s.GetOldRole(), g.GetOldRole());
                             EXPECT_EQ(s.GetNewRole(), g.GetNewRole());
                         });
                     }});
    cases.push_back({37, [] {
                         // The new status has bits only in its upper half. Cut to 16 bits it would
                         // be 0, so a narrowed field fails here although a small number such as
                         // the old status would pass.
                         CQuenSvrUpdateConfUserStatusPdu sent(kSidA, kSidB, kSidD, 1, 0xFFFF0000);
                         RoundTrip<CQuenSvrUpdateConfUserStatusPdu>(sent, [](const auto& s, const auto& g) {
                             QSC_EXPECT_SID_EQ(s.GetUpdatedID(), g.GetUpdatedID());
                             EXPECT_EQ(s.GetOldStatus(), g.GetOldStatus());
                             EXPECT_EQ(s.GetNewStatus(), g.GetNewStatus());
                         });
                     }});
    cases.push_back({23, [] {
                         CQuenSvrUpdateConfStatusPdu sent(kSidA, kSidB, static_cast<CONF_STATUS_TYPE>(0xBEEF));
                         RoundTrip<CQuenSvrUpdateConfStatusPdu>(sent, [](const auto&, const auto& g) {
                             // Compared with the literal rather than with the sent unit, so a
                             // constructor that altered the value would be noticed too. Bit 15 is
                             // set: if the value passed through a signed 16-bit field it would
                             // come back as 0xFFFFBEEF.
                             EXPECT_EQ(0xBEEFu, static_cast<DWORD>(g.GetStatus()));
                         });
                     }});
    cases.push_back({24, [] {
                         CQuenSvrKickUserOutRqstPdu sent(kSidA, kSidB, kSidC);
                         RoundTrip<CQuenSvrKickUserOutRqstPdu>(sent, [](const auto& s, const auto& g) {
                             QSC_EXPECT_SID_EQ(s.GetKickedID(), g.GetKickedID());
                         });
                     }});
    cases.push_back({26, [] {
                         CQuenSvrDelayTimeIndicationPdu sent(kSidA, kSidB, 3, 600);
                         RoundTrip<CQuenSvrDelayTimeIndicationPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetDelayCount(), g.GetDelayCount());
                             EXPECT_EQ(s.GetDelaySecond(), g.GetDelaySecond());
                         });
                     }});
    cases.push_back({27, [] {
                         CQuenSvrDelayTimeUpdatePdu sent(kSidA, kSidB, 900);
                         RoundTrip<CQuenSvrDelayTimeUpdatePdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetDelaySecond(), g.GetDelaySecond());
                         });
                     }});
    cases.push_back({28, [] {
                         const std::string params = "conference parameters, opaque";
                         auto paramBlock = QscOwnedBlock(params);
                         CQuenSvrInviteH323UserRqstPdu sent(kSidA, kSidB, "10.1.1.1", "10.1.1.2", "h323-user",
                                                            *paramBlock);
                         // Unlike the application data cases, decoding this unit leaves its
                         // trailing parameters unread in the received block. The text is 29
                         // characters long, so RoundTripAny must find exactly 29 bytes there,
                         // while the unit still gives the same bytes through GetConfParams.
                         RoundTrip<CQuenSvrInviteH323UserRqstPdu>(
                             sent,
                             [&](const auto& s, const auto& g) {
                                 EXPECT_EQ(s.GetH323GatewayIP(), g.GetH323GatewayIP());
                                 EXPECT_EQ(s.GetH323MCUIP(), g.GetH323MCUIP());
                                 EXPECT_EQ(s.GetH323UserName(), g.GetH323UserName());
                                 // Guards the dereference in the next line; failing here ends only
                                 // this check.
                                 ASSERT_NE(nullptr, g.GetConfParams());
                                 EXPECT_EQ(params, g.GetConfParams()->FlattenChained());
                             },
                             static_cast<DWORD>(params.size()));
                     }});
    cases.push_back({29, [] {
                         // The three strings have different lengths (2, 3 and 9 characters) and
                         // one contains a space, so reading a string with its neighbour's length
                         // or stopping at a blank would be seen.
                         CQuenSvrInviteH323UserRspnPdu sent(kSidA, kSidB, "gw", "mcu", "user name", -1);
                         RoundTrip<CQuenSvrInviteH323UserRspnPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetH323GatewayIP(), g.GetH323GatewayIP());
                             EXPECT_EQ(s.GetH323MCUIP(), g.GetH323MCUIP());
                             EXPECT_EQ(s.GetH323UserName(), g.GetH323UserName());
                             EXPECT_EQ(s.GetRetCode(), g.GetRetCode());
                         });
                     }});
    cases.push_back({30, [&arr] {
                         CQuenSvrSessionCreateRqstPdu sent(kSidA, kSidB, CSessionKey(2048, 5), 3, arr.sessResources,
                                                           "user data");
                         RoundTrip<CQuenSvrSessionCreateRqstPdu>(sent, [&arr](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetSessionKey(), g.GetSessionKey());
                             EXPECT_EQ(s.GetUserData(), g.GetUserData());
                             // The count must be right before three entries are compared, since
                             // ExpectEntriesEq trusts the number it is given.
                             ASSERT_EQ(3, g.GetNumResource());
                             // The decoded entries are held against the caller's array itself, so
                             // the check does not rely on what the sent unit returns from its own
                             // getter.
                             ExpectEntriesEq(arr.sessResources, g.GetResources(), 3);
                         });
                     }});
    cases.push_back({31, SessionResultCase<CQuenSvrSessionCreateRspnPdu>(-12)});
    cases.push_back({32, SessionResultCase<CQuenSvrSessionClosedRqstPdu>(2)});
    // Each byte of this value is different. Reversed on one side only, it would come back as
    // 0x04030201.
    cases.push_back({33, SessionResultCase<CQuenSvrSessionClosedIndicatePdu>(0x01020304)});
    cases.push_back({34, [] {
                         // Seven id arguments share four constants, arranged so that no two
                         // neighbours use the same one. Keep that arrangement when changing the
                         // case, or a swap of adjacent ids could go unnoticed.
                         CQuenSvrSessionCreateIndicatePdu sent(kSidA, kSidB, kSidC, kSidD, CSessionKey(7, 0xFFFF),
                                                               "udata", kSidA, kSidB, kSidC);
                         RoundTrip<CQuenSvrSessionCreateIndicatePdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetSessionKey(), g.GetSessionKey());
                             QSC_EXPECT_SID_EQ(s.GetSessTopServerID(), g.GetSessTopServerID());
                             QSC_EXPECT_SID_EQ(s.GetSessCreatorID(), g.GetSessCreatorID());
                             EXPECT_EQ(s.GetUserData(), g.GetUserData());
                             QSC_EXPECT_SID_EQ(s.GetSessionDefaultChannel_All(), g.GetSessionDefaultChannel_All());
                             QSC_EXPECT_SID_EQ(s.GetSessionDefaultChannel_AllUser(),
                                               g.GetSessionDefaultChannel_AllUser());
                             QSC_EXPECT_SID_EQ(s.GetSessionDefaultChannel_AllLocalPort(),
                                               g.GetSessionDefaultChannel_AllLocalPort());
                         });
                     }});
    cases.push_back(
        {111, [] {
             CQuenSvrEnrollSessionRqstPdu sent(kSidA, kSidB, CSessionKey(2, 3), CSessRosterInfo(kSidB, 6, "sess"), 9);
             RoundTrip<CQuenSvrEnrollSessionRqstPdu>(sent, [](const auto& s, const auto& g) {
                 // This unit spells its getter GetSessionkey, with a small k, unlike the other
                 // session units.
                 EXPECT_EQ(s.GetSessionkey(), g.GetSessionkey());
                 EXPECT_EQ(QscHex(QscRecordBytes(s.GetRosterInfo())), QscHex(QscRecordBytes(g.GetRosterInfo())));
                 EXPECT_EQ(s.GetEnrollFlag(), g.GetEnrollFlag());
             });
         }});
    cases.push_back({112, [] {
                         CQuenSvrEnrollSessionRspnPdu sent(kSidA, kSidB, CSessionKey(2, 3), kSidC, kSidD, kSidA, -2);
                         RoundTrip<CQuenSvrEnrollSessionRspnPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetSessionKey(), g.GetSessionKey());
                             QSC_EXPECT_SID_EQ(s.GetUserID(), g.GetUserID());
                             QSC_EXPECT_SID_EQ(s.GetSessServerID(), g.GetSessServerID());
                             QSC_EXPECT_SID_EQ(s.GetSessTopServerID(), g.GetSessTopServerID());
                             EXPECT_EQ(s.GetResult(), g.GetResult());
                         });
                     }});
    cases.push_back({113, [] {
                         CQuenSvrUserBindDataChannelRqstPdu sent(kSidA, kSidB, "conf-42");
                         RoundTrip<CQuenSvrUserBindDataChannelRqstPdu>(
                             sent, [](const auto& s, const auto& g) { EXPECT_EQ(s.GetConfID(), g.GetConfID()); });
                     }});
    cases.push_back({114, [] {
                         CQuenSvrUserBindDataChannelRspnPdu sent(kSidA, kSidB, "conf-42", 17);
                         RoundTrip<CQuenSvrUserBindDataChannelRspnPdu>(sent, [](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetConfID(), g.GetConfID());
                             EXPECT_EQ(s.GetResult(), g.GetResult());
                         });
                     }});
    cases.push_back({115, [] {
                         CQuenSvrUserDetachRqstPdu sent(kSidA, kSidB, -100);
                         RoundTrip<CQuenSvrUserDetachRqstPdu>(
                             sent, [](const auto& s, const auto& g) { EXPECT_EQ(s.GetReason(), g.GetReason()); });
                     }});
    cases.push_back({117, [&arr] {
                         CQuenSvrUpdateSessRosterPdu sent(kSidA, kSidB, CSessionKey(9, 10), 2, arr.sessRosters);
                         RoundTrip<CQuenSvrUpdateSessRosterPdu>(sent, [&arr](const auto& s, const auto& g) {
                             EXPECT_EQ(s.GetSessionKey(), g.GetSessionKey());
                             ASSERT_EQ(2, g.GetNumRoster());
                             ExpectEntriesEq(arr.sessRosters, g.GetUpdateRosters(), 2);
                             // This entry was built from the plain number 4. Checking it by value
                             // makes the rule explicit, beyond the byte comparison of whole
                             // entries just above.
                             EXPECT_EQ(4, g.GetUpdateRosters()[1].m_UpdateType) << "kinds pass through unchanged";
                         });
                     }});
    cases.push_back({118, StatusCase<CQuenSvrUpdateSessUserStatusPdu>()});
    cases.push_back({120, [] {
                         RoundTrip<CQuenSvrQueryUserIdRqstPdu>(
                             CQuenSvrQueryUserIdRqstPdu(kSidA, kSidB, kSidC), [](const auto& s, const auto& g) {
                                 QSC_EXPECT_SID_EQ(s.GetQueryNodeID(), g.GetQueryNodeID());
                             });
                     }});
    cases.push_back({121, [] {
                         RoundTrip<CQuenSvrQueryUserIdRspnPdu>(
                             CQuenSvrQueryUserIdRspnPdu(kSidA, kSidB, kSidD), [](const auto& s, const auto& g) {
                                 QSC_EXPECT_SID_EQ(s.GetQueryNodeID(), g.GetQueryNodeID());
                             });
                     }});
    // 300 bytes is more than a one-byte length can count, and 0xA7 has its high bit set. The rows
    // capture the string by value because this local is gone when they run.
    const std::string payload(300, '\xA7');
    cases.push_back({25, [payload] {
                         auto data = QscOwnedBlock(payload);
                         CQuenSvrConfApplicationData sent(kSidA, kSidB, DATA_PRIORITY_LOW, 7, *data);
                         RoundTrip<CQuenSvrConfApplicationData>(sent, [&](const auto&, const auto& g) {
                             // A unit that carries data exposes it as a block. It has to be
                             // non-null before it is flattened into one string for the comparison.
                             ASSERT_NE(nullptr, g.GetData());
                             EXPECT_EQ(payload, g.GetData()->FlattenChained());
                         });
                     }});
    cases.push_back({119, [payload] {
                         auto data = QscOwnedBlock(payload);
                         // Both numbers sit at an edge: the priority has its low 16 bits all set,
                         // and the next argument has the top bit of 32 set. No getter is checked
                         // for them, so the header comparison and the repeated encoding have to
                         // reveal a change.
                         CQuenSvrSessApplicationData sent(kSidA, kSidB, static_cast<DATA_Priority>(0xFFFF), 0x80000006,
                                                          *data);
                         RoundTrip<CQuenSvrSessApplicationData>(sent, [&](const auto&, const auto& g) {
                             ASSERT_NE(nullptr, g.GetData());
                             EXPECT_EQ(payload, g.GetData()->FlattenChained());
                         });
                     }});
    cases.push_back({0xE0D3, [payload] {
                         auto data = QscOwnedBlock(payload);
                         CQuenSvrShareData sent(kSidD, *data);
                         RoundTrip<CQuenSvrShareData>(sent, [&](const auto&, const auto& g) {
                             ASSERT_NE(nullptr, g.GetData());
                             EXPECT_EQ(payload, g.GetData()->FlattenChained());
                         });
                     }});
    cases.push_back({0xD0D2, [] {
                         // The explicit length is needed because the data begins with a zero byte;
                         // built from the bare literal, the string would be empty. Audio data may
                         // hold any byte value, so nothing on the way may treat it as
                         // zero-terminated text.
                         CQuenSvrAudioDataPdu sent(kSidC, std::string("\x00\x01\x02audio\xFF", 9));
                         RoundTrip<CQuenSvrAudioDataPdu>(
                             sent, [](const auto& s, const auto& g) { EXPECT_EQ(s.GetAudioData(), g.GetAudioData()); });
                     }});
    cases.push_back({0xC0D4, [] {
                         auto p1 = QscOwnedBlock("abc");
                         auto p2 = QscOwnedBlock(std::string(1000, 'z'));
                         MIX_SELECTED_CHANNEL c1, c2;
                         // The channel entries hold raw pointers while p1 and p2 keep the
                         // ownership. The blocks, the entries and the vector all stay in scope
                         // until the round trip is over, which matters because RoundTripAny
                         // encodes the sent unit more than once.
                         c1.pPacket = p1.get();
                         c2.pPacket = p2.get();
                         std::vector<MIX_SELECTED_CHANNEL*> channels = {&c1, &c2};
                         CQuenSvrAudioCombineData sent(kSidA, kSidB, &channels);
                         RoundTrip<CQuenSvrAudioCombineData>(sent, [](const auto& s, const auto& g) {
                             // Must be fatal, as the two packets are fetched by index afterwards.
                             // GetPacket fills an object supplied by the caller and returns 0 on
                             // success.
                             ASSERT_EQ(s.GetPacketNum(), g.GetPacketNum());
                             CQuenSvrVoIPData first, second;
                             ASSERT_EQ(0, g.GetPacket(0, first));
                             ASSERT_EQ(0, g.GetPacket(1, second));
                             // The packets have 3 and 1000 bytes. Finding the second one intact
                             // shows that the decoder stepped over the first by its real length
                             // and that a size above 255 is kept whole.
                             EXPECT_EQ("abc", first.GetData()->FlattenChained());
                             EXPECT_EQ(std::string(1000, 'z'), second.GetData()->FlattenChained());
                         });
                     }});
    return cases;
}

// Types that the factory knows: everything for which a 2-byte message is not refused as unknown.
std::set<WORD> FactoryTypes()
{
    std::set<WORD> known;
    // The counter is wider than the type it probes. A WORD would wrap from 0xFFFF back to 0, so
    // the condition would hold forever.
    for (DWORD t = 0; t <= 0xFFFF; ++t) {
        const WORD w = static_cast<WORD>(t);
        // The type is copied in the byte order of the machine's memory. A decoder reading the
        // other order would take 11 for 0x0B00, that is 2816, and the resulting set would not
        // match the table.
        auto block = QscOwnedBlock(std::string(reinterpret_cast<const char*>(&w), 2));
        CQscPduPtr pdu;
        // A known type still fails on two bytes because the rest of its header is missing, but
        // with a different code. That difference is what tells known types from unknown ones
        // without building a full message for each.
        if (QscDecode(*block, pdu) != QSC_ERROR_NO_SUCH_PDU) {
            known.insert(w);
        }
        // Holds for known and unknown types alike, since none can be complete in two bytes. It is
        // an EXPECT because gtest's fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(nullptr, pdu);
    }
    return known;
}

} // namespace

TEST(CQuenSvrPduTest, EveryUnitTypeRoundTripsThroughTheFactory)
{
    // Declared before the loop so that it outlives the table, whose rows point into it.
    CallerArrays arrays;
    std::set<WORD> covered;
    // Created minus destroyed gives the units alive now. Comparing this difference before and
    // after, instead of expecting zero, keeps the test independent of units that already existed.
    const int liveBefore = CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount;
    for (const RoundTripCase& c : AllCases(arrays)) {
        // Nearly all checks sit in shared helpers, so a failing line alone would not tell which
        // unit was involved. The number is printed in decimal: 0xE0D3 appears as 57555, 0xD0D2 as
        // 53458 and 0xC0D4 as 49364.
        SCOPED_TRACE("type " + std::to_string(c.wType));
        // Recorded before the case runs, so a failing case still counts as covered and does not
        // cause a second, misleading failure in the comparison of the sets.
        covered.insert(c.wType);
        c.run();
    }
    EXPECT_EQ(liveBefore, CQuenSvrPduBase::s_pdu_createcount - CQuenSvrPduBase::s_pdu_destoycount)
        << "every unit made was destroyed";
    // The table covers exactly the types that the factory decodes.
    EXPECT_EQ(covered, FactoryTypes());
    // A fixed count catches what comparing the two sets cannot: if a type vanished from both the
    // factory and the table, the sets would still agree but the size would be 45. Adding a unit
    // type means adding a row and raising this number.
    EXPECT_EQ(46u, covered.size());
}
