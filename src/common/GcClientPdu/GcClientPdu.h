#pragma once
// Units of the global controller's protocol: a WORD type, then the body (little-endian, no length, version or
// padding; the unit is the whole message). Strings are a WORD length and the bytes; addresses come in a full
// form (port, IP text, DWORD transport type) and a short form (port, IP text).
//
// Ownership: a unit starts with a count of 0. One from CGcClientPduDecoder::DecodePdu holds one reference for
// the caller. Thread: single-thread objects of the thread that made them (the conference thread).
#include <vector>

#include "CmUserID.h"
#include "ConfDetailInfo.h"
#include "GcClientPduExport.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "TransportAddress.h"

class CKwMessageBlock;
template <class BlockType, class ConvertorType>
class CKwByteStreamT;
class CKwHostConvertorIntelFirst;

// Type codes.
enum GC_CLIENT_PDU_TYPE : WORD
{
    GC_PDU_BASE = 10000,
    GC_PDU_CP_RQST = 10101,
    GC_PDU_CP_RSPN = 10102,
    GC_PDU_IM_PING_RQST = 10103,
    GC_PDU_IM_PING_RSPN = 10104,
    GC_PDU_WT_PING_RQST = 10105,
    GC_PDU_WT_PING_RSPN = 10106,
    GC_PDU_CP_RQST_MULTIADDRESS = 10107,
    GC_PDU_CP_RSPN_MULTIADDRESS = 10108,
    GC_PDU_CP_RQST_CRATEVERSION = 10109,
    GC_PDU_CP_RSPN_CRATEVERSION = 10110,
    GC_PDU_CONF_PING_RQST = 10111,
    GC_PDU_CONF_PING_RSPN = 10112
};

// Answer of the decoder for a type that names no unit.
constexpr int GC_ERROR_UNKNOWN_PDU = 1236;

class KW_GCPDU_EXPORT CGcClientPduBase : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    typedef CKwByteStreamT<CKwMessageBlock, CKwHostConvertorIntelFirst> Stream;

    explicit CGcClientPduBase(WORD aType = GC_PDU_BASE) : m_wType(aType) {}
    CGcClientPduBase(const CGcClientPduBase&) = default;
    CGcClientPduBase& operator=(const CGcClientPduBase&) = default;
    ~CGcClientPduBase() override {}

    // 0 or 10001. Encode writes at the write position of a block sized with GetLength; Decode reads from the
    // read position, advancing it.
    virtual int Encode(CKwMessageBlock& aBlock) const;
    virtual int Decode(CKwMessageBlock& aBlock);
    virtual DWORD GetLength() const { return 2; }
    virtual WORD GetType() const { return m_wType; }

protected:
    // Body codecs over the unit's one stream; failures latch in the stream.
    virtual void EncodeBody(Stream& aStream) const;
    virtual void DecodeBody(Stream& aStream);
    int EncodeAll(CKwMessageBlock& aBlock) const;
    int DecodeAll(CKwMessageBlock& aBlock);

    WORD m_wType;
};

// Conference request (10101); the multi-address request (10107) has the same body.
class KW_GCPDU_EXPORT CGcClientPduCpRqst : public CGcClientPduBase
{
public:
    CGcClientPduCpRqst();
    CGcClientPduCpRqst(WORD aServerType, const CKwString& aClusterId, const CKwString& aConfId, const CKwString& aText3,
                       const CKwString& aText4, const CCmUserID& aUser, const CKwString& aText5, int aValue,
                       WORD aAttendeeNum, DWORD aGMTTime, DWORD aConfTime, DWORD aConfFlag, const CKwString& aAuthInfo,
                       const CKwString& aConfInfo, DWORD aServiceType, WORD aWord16, DWORD aDword17);

    int Encode(CKwMessageBlock& aBlock) const override { return EncodeAll(aBlock); }
    int Decode(CKwMessageBlock& aBlock) override { return DecodeAll(aBlock); }
    DWORD GetLength() const override;
    // Fields 1 to 17 without the type.
    int DecodeBody(CKwMessageBlock& aBlock);

    WORD GetServerType() const { return m_wServerType; }
    const CKwString& GetclusterId() const { return m_strClusterId; }
    const CKwString& GetConfId() const { return m_strConfId; }
    const CKwString& GetText3() const { return m_strText3; }
    const CKwString& GetText4() const { return m_strText4; }
    const CCmUserID& GetUserID() const { return m_UserId; }
    const CKwString& GetText5() const { return m_strText5; }
    int GetValue() const { return m_nValue; }
    WORD GetAttendeeNum() const { return m_wAttendeeNum; }
    DWORD GetGMTTime() const { return m_dwGMTTime; }
    DWORD GetConfTime() const { return m_dwConfTime; }
    DWORD GetConfFlag() const { return m_dwConfFlag; }
    const CKwString& GetAuthInfo() const { return m_strAuthInfo; }
    const CKwString& GetConfInfo() const { return m_strConfInfo; }
    DWORD GetServiceType() const { return m_dwServiceType; }
    WORD GetWord16() const { return m_wWord16; }
    DWORD GetDword17() const { return m_dwDword17; }

protected:
    CGcClientPduCpRqst(WORD aType);
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    WORD m_wServerType;
    CKwString m_strClusterId;
    CKwString m_strConfId;
    CKwString m_strText3;
    CKwString m_strText4;
    CCmUserID m_UserId;
    CKwString m_strText5;
    int m_nValue;
    WORD m_wAttendeeNum;
    DWORD m_dwGMTTime;
    DWORD m_dwConfTime;
    DWORD m_dwConfFlag;
    CKwString m_strAuthInfo;
    CKwString m_strConfInfo;
    DWORD m_dwServiceType;
    WORD m_wWord16;
    DWORD m_dwDword17;
};

class KW_GCPDU_EXPORT CGcClientPduCpRqst_MultiAddress : public CGcClientPduCpRqst
{
public:
    CGcClientPduCpRqst_MultiAddress();
    CGcClientPduCpRqst_MultiAddress(WORD aServerType, const CKwString& aClusterId, const CKwString& aConfId,
                                    const CKwString& aText3, const CKwString& aText4, const CCmUserID& aUser,
                                    const CKwString& aText5, int aValue, WORD aAttendeeNum, DWORD aGMTTime,
                                    DWORD aConfTime, DWORD aConfFlag, const CKwString& aAuthInfo,
                                    const CKwString& aConfInfo, DWORD aServiceType, WORD aWord16, DWORD aDword17);
};

// Conference request of the create version (10109): the request, three texts, the user type, then the creation
// parameters as every remaining byte of the message (not counted in GetLength). The unit owns its block.
class KW_GCPDU_EXPORT CGcClientPduCpRqst_CrateVersion : public CGcClientPduCpRqst
{
public:
    CGcClientPduCpRqst_CrateVersion();
    CGcClientPduCpRqst_CrateVersion(WORD aServerType, const CKwString& aClusterId, const CKwString& aConfId,
                                    const CKwString& aText3, const CKwString& aText4, const CCmUserID& aUser,
                                    const CKwString& aText5, int aValue, WORD aAttendeeNum, DWORD aGMTTime,
                                    DWORD aConfTime, DWORD aConfFlag, const CKwString& aAuthInfo,
                                    const CKwString& aConfInfo, DWORD aServiceType, WORD aWord16, DWORD aDword17,
                                    const CKwString& aText20, DWORD aUserType, const CKwString& aUserAreaName,
                                    const CKwString& aConfAreaName, CKwMessageBlock* aCreateParam);
    CGcClientPduCpRqst_CrateVersion(const CGcClientPduCpRqst_CrateVersion& aOther);
    CGcClientPduCpRqst_CrateVersion& operator=(const CGcClientPduCpRqst_CrateVersion& aOther);
    ~CGcClientPduCpRqst_CrateVersion() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CKwString& GetUserAreaName() const { return m_strUserAreaName; }
    const CKwString& GetConfAreaName() const { return m_strConfAreaName; }
    const CKwString& GetText20() const { return m_strText20; }
    DWORD GetUserType() const { return m_dwUserType; }
    // Null when the message had no parameters.
    CKwMessageBlock* GetConfCreateParam() const { return m_pCreateParam; }

private:
    CKwString m_strUserAreaName;
    CKwString m_strConfAreaName;
    CKwString m_strText20;
    DWORD m_dwUserType;
    CKwMessageBlock* m_pCreateParam;
};

// Conference response (10102).
class KW_GCPDU_EXPORT CGcClientPduCpRspn : public CGcClientPduBase
{
public:
    CGcClientPduCpRspn();
    CGcClientPduCpRspn(const CKwString& aClusterId, const CKwString& aConfId, const TransportAddress& aServer,
                       const TransportAddress& aRoot, int aJoinResult);

    int Encode(CKwMessageBlock& aBlock) const override { return EncodeAll(aBlock); }
    int Decode(CKwMessageBlock& aBlock) override { return DecodeAll(aBlock); }
    DWORD GetLength() const override;

    const CKwString& GetClusterId() const { return m_strClusterId; }
    const CKwString& GetConfId() const { return m_strConfId; }
    const TransportAddress& GetServerAddRess() const { return m_Server; }
    const TransportAddress& GetRootSvrAddRess() const { return m_Root; }
    int GetJoinResult() const { return m_nJoinResult; }

protected:
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    CKwString m_strClusterId;
    CKwString m_strConfId;
    TransportAddress m_Server;
    TransportAddress m_Root;
    int m_nJoinResult;
};

// Conference response with a server list (10108, and 10110 with the same layout).
class KW_GCPDU_EXPORT CGcClientPduCpRspn_MultiAddress : public CGcClientPduBase
{
public:
    CGcClientPduCpRspn_MultiAddress();
    CGcClientPduCpRspn_MultiAddress(const CKwString& aClusterId, const CKwString& aConfId,
                                    const std::vector<TransportAddress>& aServers, const TransportAddress& aRoot,
                                    int aJoinResult, WORD aType = GC_PDU_CP_RSPN_MULTIADDRESS);

    int Encode(CKwMessageBlock& aBlock) const override { return EncodeAll(aBlock); }
    int Decode(CKwMessageBlock& aBlock) override { return DecodeAll(aBlock); }
    DWORD GetLength() const override;

    const CKwString& GetClusterId() const { return m_strClusterId; }
    const CKwString& GetConfId() const { return m_strConfId; }
    const std::vector<TransportAddress>& GetServerAddRess() const { return m_Servers; }
    const TransportAddress& GetRootSvrAddRess() const { return m_Root; }
    int GetJoinResult() const { return m_nJoinResult; }

protected:
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    CKwString m_strClusterId;
    CKwString m_strConfId;
    std::vector<TransportAddress> m_Servers;
    TransportAddress m_Root;
    int m_nJoinResult;
};

// Conference ping request (10111). The server type, first in the constructor, travels after the role.
class KW_GCPDU_EXPORT CGcClientPduConfPingRqst : public CGcClientPduBase
{
public:
    CGcClientPduConfPingRqst();
    CGcClientPduConfPingRqst(WORD aServerType, const CConfDetailInfo& aConfInfo, const CCmUserID& aUser,
                             const CKwString& aUserArea, DWORD aRole, DWORD aMainConferenceServerID);

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CConfDetailInfo& GetConfDetailInfo() const { return m_ConfInfo; }
    const CCmUserID& GetUserID() const { return m_UserId; }
    const CKwString& GetUserArea() const { return m_strUserArea; }
    DWORD GetRole() const { return m_dwRole; }
    bool IsHost() const { return (m_dwRole & 0x80000000u) != 0; }
    WORD GetServerType() const { return m_wServerType; }
    DWORD GetMainConferenceServerID() const { return m_dwMainServerID; }

private:
    CConfDetailInfo m_ConfInfo;
    CCmUserID m_UserId;
    CKwString m_strUserArea;
    DWORD m_dwRole;
    WORD m_wServerType;
    DWORD m_dwMainServerID;
};

// Conference ping response (10112): the body of 10108, then the server id.
class KW_GCPDU_EXPORT CGcClientPduConfPingRspn : public CGcClientPduCpRspn_MultiAddress
{
public:
    CGcClientPduConfPingRspn();
    CGcClientPduConfPingRspn(const CKwString& aClusterId, const CKwString& aConfId,
                             const std::vector<TransportAddress>& aServers, const TransportAddress& aRoot,
                             int aJoinResult, DWORD aServerID);

    DWORD GetLength() const override { return CGcClientPduCpRspn_MultiAddress::GetLength() + 4; }
    DWORD GetServerID() const { return m_dwServerID; }

protected:
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    DWORD m_dwServerID;
};

// Ping request of the IM (10103) and WT (10105) controllers.
class KW_GCPDU_EXPORT CGcClientPduImPingRqst : public CGcClientPduBase
{
public:
    CGcClientPduImPingRqst();
    CGcClientPduImPingRqst(const CKwString& aClusterID, const CCmUserID& aUser, WORD aType = GC_PDU_IM_PING_RQST);

    int Encode(CKwMessageBlock& aBlock) const override { return EncodeAll(aBlock); }
    int Decode(CKwMessageBlock& aBlock) override { return DecodeAll(aBlock); }
    DWORD GetLength() const override { return 12 + static_cast<DWORD>(m_strClusterID.size()); }

    const CKwString& GetClusterID() const { return m_strClusterID; }
    const CCmUserID& GetUserID() const { return m_UserId; }

protected:
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    CKwString m_strClusterID;
    CCmUserID m_UserId;
};

class KW_GCPDU_EXPORT CGcClientPduWtPingRqst : public CGcClientPduImPingRqst
{
public:
    CGcClientPduWtPingRqst();
    CGcClientPduWtPingRqst(const CKwString& aClusterID, const CCmUserID& aUser);
};

// Ping response of the IM (10104) and WT (10106) controllers; both addresses in the short form.
class KW_GCPDU_EXPORT CGcClientPduImPingRspn : public CGcClientPduBase
{
public:
    CGcClientPduImPingRspn();
    CGcClientPduImPingRspn(int aResult, const CCmUserID& aUser, const TransportAddress& aFirst,
                           const TransportAddress& aSecond, WORD aType = GC_PDU_IM_PING_RSPN);

    int Encode(CKwMessageBlock& aBlock) const override { return EncodeAll(aBlock); }
    int Decode(CKwMessageBlock& aBlock) override { return DecodeAll(aBlock); }
    DWORD GetLength() const override;

    int GetResult() const { return m_nResult; }
    const CCmUserID& GetUserID() const { return m_UserId; }
    const TransportAddress& GetFirstAddress() const { return m_First; }
    const TransportAddress& GetSecondAddress() const { return m_Second; }

protected:
    void EncodeBody(Stream& aStream) const override;
    void DecodeBody(Stream& aStream) override;

    int m_nResult;
    CCmUserID m_UserId;
    TransportAddress m_First;
    TransportAddress m_Second;
};

class KW_GCPDU_EXPORT CGcClientPduWtPingRspn : public CGcClientPduImPingRspn
{
public:
    CGcClientPduWtPingRspn();
    CGcClientPduWtPingRspn(int aResult, const CCmUserID& aUser, const TransportAddress& aFirst,
                           const TransportAddress& aSecond);
};

class KW_GCPDU_EXPORT CGcClientPduDecoder
{
public:
    // aPdu should be null on entry. 0 and a unit holding one reference; 1236 for an unknown type (or fewer than
    // two bytes), 10001 for a short or damaged message, 10007 without memory; the unit is then null.
    static int DecodePdu(CKwMessageBlock& aBlock, CGcClientPduBase*& aPdu);
};
