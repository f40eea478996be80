#pragma once
// The processor's optional receive queue: payloads ordered by extended sequence number, their bytes in blocks of
// a fixed pool.
#include <cstdint>

#include "RtpTime.h"

struct CRTPBlock
{
    CRTPBlock* next;
    uint8_t data[1022];
    uint16_t word; // stored length x 2 | in use
};

struct CRTPFrameNode;

class CRTPBlockPool
{
public:
    enum
    {
        BlockBytes = 1022
    };
    // 384 x aUnits blocks when aMode is nonzero, else 5 x aUnits.
    CRTPBlockPool(int aMode, int aUnits);
    ~CRTPBlockPool();
    CRTPBlockPool(const CRTPBlockPool&) = delete;
    CRTPBlockPool& operator=(const CRTPBlockPool&) = delete;

    uint32_t FreeBytes();
    uint32_t TotalBlocks() const { return m_count; }
    uint32_t InUse();
    // Chains free blocks to the node until ceil(aBytes / 1022) are taken; false when not all could be had (the
    // taken ones stay chained and are released with the node).
    bool Allocate(CRTPFrameNode* aNode, uint32_t aBytes);
    void Release(CRTPFrameNode* aNode);
    // Fills the chain in order; the bytes beyond what the chain holds are not written.
    uint32_t Write(CRTPFrameNode* aNode, const uint8_t* aBytes, uint32_t aCount);
    // Copies the stored lengths in order, at most aSize bytes; the number copied.
    uint32_t Read(CRTPFrameNode* aNode, uint8_t* aBuffer, uint32_t aSize);
    uint32_t DataLength(CRTPFrameNode* aNode);

private:
    CRTPBlock* m_blocks = nullptr;
    uint32_t m_count = 0;
    uint32_t m_inUse = 0;
    CRTPMutex m_lock;
};

struct CRTPFrameNode
{
    CRTPBlock* head = nullptr;
    CRTPBlock* tail = nullptr;
    uint32_t blockCount = 0;
    CRTPMutex lock;
    uint32_t timestamp = 0;
    uint8_t payloadType = 0;
    uint32_t extendedSeq = 0;
    uint8_t firstFragment = 0;
    uint8_t lastFragment = 0;
    uint8_t fragmentCount = 0;
    uint8_t marker = 0; // always 0
    uint32_t extension = 0;
    CRTPFrameNode* prev = nullptr;
    CRTPFrameNode* next = nullptr;
};

class CRTPFrameQueue
{
public:
    explicit CRTPFrameQueue(int aMode = 0);
    ~CRTPFrameQueue();
    CRTPFrameQueue(const CRTPFrameQueue&) = delete;
    CRTPFrameQueue& operator=(const CRTPFrameQueue&) = delete;

    bool Insert(const uint8_t* aBytes, uint32_t aLength, uint32_t aSsrc, uint8_t aPayloadType, uint32_t aTimestamp,
                uint32_t aExtendedSeq, uint32_t aExtension, uint8_t aFragmentIndex, uint8_t aFragmentCount);
    uint32_t ReadySize(uint32_t aSsrc);
    bool Take(uint32_t aSsrc, uint8_t* aBuffer, uint32_t* aLength, uint8_t* aPayloadType, uint32_t* aSeq,
              uint32_t* aTimestamp, uint32_t* aExtension, uint8_t* aMarker);
    void Clear(uint32_t aSsrc);
    void SetTimestampRate(double aRate);
    double TimestampRate() const { return m_rate; }
    uint32_t Count();
    uint32_t CurrentSsrc() const { return m_ssrc; }
    CRTPBlockPool& Pool() { return m_pool; }

private:
    void Unlink(CRTPFrameNode* aNode);

    CRTPFrameNode* m_low = nullptr;
    CRTPFrameNode* m_high = nullptr;
    uint32_t m_count = 0;
    CRTPMutex m_lock;
    uint32_t m_ssrc = 0xFFFFFFFF;
    CRTPBlockPool m_pool;
    int m_mode;
    uint32_t m_delay = 300;
    double m_rate = 1.0;
};
