#pragma once
// The queue of outgoing units of a unit connection.
//
// Data units are numbered in a 32-bit byte-sequence space from 1 (head included) and stay queued after they were
// sent until the peer acknowledges them, so that they can go out again from the first unacknowledged one after
// a reconnection. Each unit is stamped with the current acknowledgement value (this side's received count) when
// it starts to go out. New data is refused once the queued bytes are above the limit; the check comes before the
// unit is added, so one unit may take the queue past it.
//
// Units are never copied: each keeps its own data chain and is encoded again when it becomes the unit being sent.
//
// Thread: the connection's; not locked.
#include <list>

#include "unitconn/KwCnPdu.h"

class CKwCnSendBuf
{
public:
    explicit CKwCnSendBuf(DWORD aMaxBufLen);
    ~CKwCnSendBuf();

    CKwCnSendBuf(const CKwCnSendBuf&) = delete;
    CKwCnSendBuf& operator=(const CKwCnSendBuf&) = delete;

    // 0 also empties the queue.
    void SetMaxBufLen(DWORD aMaxBufLen);
    DWORD GetMaxBufLen() const { return m_dwMaxBufLen; }
    // Destroys every unit; numbering starts again at 1 with nothing acknowledged.
    void Reset();

    void SetSeq4ACK(DWORD aSeq4ACK);
    DWORD GetSeq4ACK() const { return m_dwSeq4ACK; }

    // Queues aData's bytes as one data unit (its read position moves past them): the bytes taken, 0 when the
    // queue is above its limit.
    DWORD AddDataPDU(CKwMessageBlock& aData, BOOL aNeedACK);
    // Only when nothing is being sent: a keep-alive carrying the acknowledgement value; its length, else 0.
    DWORD AddKeepAlivePDU();
    DWORD AddDisconnPDU(WORD aReason);
    void AddPDU(CKwCnPduSendItem* aPdu);

    // The encoded rest of the unit being sent (its read position shows what went) and the acknowledgement value
    // it carries; the unit's type, 15 when none is being sent (aData NULL).
    BYTE GetSendingData(CKwMessageBlock*& aData, DWORD& aSeq4ACK);
    // The encoded unit went out completely: the next one becomes the unit being sent.
    void OnPDUSent();
    // Destroys the units that were sent (all when none is being sent): for senders that get no acknowledgement.
    void DropSentPDUs();

    // Releases every unit up to the acknowledgement: 0 when something was released or the value falls exactly
    // between two units, -1 when nothing matched, -2 when the queue is empty.
    int DoACK(DWORD aSeqACKed);
    // The peer's count after a reconnection: releases what it acknowledges, then sends every unit left again
    // from its first byte. 0, or -1 when the value matches nothing (the connection cannot go on).
    int DoReconnACK(DWORD aSeqACKed);

    DWORD GetBufferedLength() const { return m_dwBufferedLen; }
    DWORD GetCount() const { return m_dwCount; }
    DWORD GetPDUStartSeq() const { return m_dwPDUStartSeq; }
    DWORD GetSeqACKed() const { return m_dwSeqACKed; }

private:
    friend struct CKwCnSendBufForTesting; // KwCnSendBufForTesting.h
    void Prepare_i();
    void FreeEncoded_i();
    static DWORD UnitBytes(CKwCnPduSendItem* aPdu) { return aPdu->GetLength() + aPdu->GetDataLen(); }

    DWORD m_dwMaxBufLen;
    std::list<CKwCnPduSendItem*> m_Pdus;
    DWORD m_dwCount;
    CKwCnPduSendItem* m_pSendPDU;
    CKwMessageBlock* m_pEncoded;
    DWORD m_dwPDUStartSeq;
    DWORD m_dwSeqACKed;
    DWORD m_dwSeq4ACK;
    DWORD m_dwEncodedSeq4ACK;
    DWORD m_dwBufferedLen;
};
