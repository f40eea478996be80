#pragma once
// Header and factory of the shared-data units.
//
// Wire form: every unit begins with its 16-bit type (little-endian) and nothing else in the header; the body
// follows (see each unit). One unit travels as one message, so a received block holds exactly one unit; the data
// units (11 and 15) end with their data, which takes the rest of the message.
//
// Ownership: a unit from DecodePdu holds one reference for the caller, who releases it with ReleaseReference; a
// unit built to be sent starts with count 0. Thread: units are single-thread objects of the thread that made them
// (the conference thread); nothing here takes a lock, and the two counters are plain integers (diagnostics only).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "SDExport.h"

class CQuenSvrPduReader;
class CQuenSvrPduWriter;

// Type codes of the shared-data units. There is no 20, and nothing below 11 or above 26.
enum SD_PDU_TYPE : WORD
{
    SD_PDU_NONE = 10, // the base's own type; no unit keeps it
    SD_PDU_DATA_PUSH = 11,
    SD_PDU_DATA_PUSH_CONFIRM = 12,
    SD_PDU_DATA_PUSH_ABORT = 13,
    SD_PDU_DATA_PULL_RQST = 14,
    SD_PDU_DATA_PULL_RSPN = 15,
    SD_PDU_DATA_PULL_RSPN_FAIL = 16,
    SD_PDU_DATA_PULL_ABORT = 17,
    SD_PDU_DATA_INFO_NOTIFY = 18,
    SD_PDU_DATA_OWNN_NOTIFY = 19,
    SD_PDU_NODE_AUTH_RQST = 21,
    SD_PDU_NODE_AUTH_RSPN = 22,
    SD_PDU_FILE_INFO_UPDATE = 23,
    SD_PDU_SVR_FILE_INFO_UPDATE = 24,
    SD_PDU_NODE_INFO_UPDATE = 25,
    SD_PDU_SVR_DATA_PUSH_ABORT = 26
};

// The abstract unit: a single-thread reference-counted object that encodes into and decodes from a block.
class SD_EXPORT ISDPdu : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    ~ISDPdu() override {}

    // Appends the unit to aBlock; 0, or 10001 when a write failed (the block had no room).
    virtual int Encode(CKwMessageBlock& aBlock) const = 0;
    // Reads the unit from aBlock's read position; 0, or a failure code.
    [[nodiscard]] virtual int Decode(CKwMessageBlock& aBlock) = 0;
    // The bytes Encode writes into the caller's block: a sender reserves this much. Linked data is not counted.
    virtual DWORD GetLength() const = 0;

protected:
    ISDPdu() {}
    // A copy starts with its own count (0) and the copying thread as its owner: counts are never copied.
    ISDPdu(const ISDPdu&) : CKwReferenceControlT<CKwMutexNullSingleThread>() {}
    ISDPdu& operator=(const ISDPdu&) { return *this; }
};

class SD_EXPORT CSDPduBase : public ISDPdu
{
public:
    // Type 10, count 0.
    CSDPduBase();
    CSDPduBase(const CSDPduBase& aOther);
    CSDPduBase& operator=(const CSDPduBase& aOther) = default;
    ~CSDPduBase() override;

    WORD GetType() const { return m_wType; }

    // The type alone (2 bytes).
    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override { return 2; }

    // TRUE for the two units that carry block data, 11 and 15.
    BOOL IsDataPdu() const { return m_wType == SD_PDU_DATA_PUSH || m_wType == SD_PDU_DATA_PULL_RSPN; }

    // Copies the first two bytes into aType without moving the read position; 0, or 10013 when fewer are there
    // (aType then holds what could be read).
    static int PeekType(CKwMessageBlock& aBlock, WORD& aType);

    // The factory: aBlock holds exactly one unit. 0 and a new unit of the message's type holding one reference;
    // else NULL and 10001 (a type that names no unit, a failed or throwing decode) or 10007 (no memory). Every
    // refusal logs one level-0 line naming the type. Consumes what the unit reads.
    [[nodiscard]] static int DecodePdu(CKwMessageBlock& aBlock, CSDPduBase*& aPdu);

    // " [sd pdu c-<created> d-<destroyed>]".
    static CKwString GetStatisticsTraceInfo();

    // Live units = created - destroyed. Plain, unlocked integers.
    static int s_pdu_createcount;
    static int s_pdu_destoycount;

protected:
    explicit CSDPduBase(WORD aType);

    // The type through the unit's one stream; the body follows in the same stream.
    void EncodeType(CQuenSvrPduWriter& aWriter) const;
    void DecodeType(CQuenSvrPduReader& aReader);

    WORD m_wType;
};
