#pragma once
// What the paper release, paper response and result release units (types 4097 to 4099) share: after the
// type a handle, a second 32-bit value (the user id, or the result release), then the data with its 32-bit
// length. 14 + data length. The unit owns a private copy of the data; built with a block, it copies the
// readable bytes of the block's first buffer. Thread: the unit's.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPollingPduWithData : public CPollingPdu
{
public:
    // A data length beyond what the block still holds is a format error: nothing is allocated and the
    // stream fails.
    int StreamFrom(CKwByteStream& aStream) override;
    // 1; the stream fails when the block has no room.
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return 14 + static_cast<DWORD>(m_strData.size()); }

    DWORD GetHandle() const { return m_dwHandle; }
    // The data, NULL without any.
    const char* GetData() const { return m_strData.empty() ? NULL : m_strData.data(); }
    DWORD GetDataLength() const { return static_cast<DWORD>(m_strData.size()); }

protected:
    CPollingPduWithData() : m_dwHandle(0), m_dwValue(0) {}
    CPollingPduWithData(DWORD aHandle, DWORD aValue, const CKwMessageBlock& aData)
        : m_dwHandle(aHandle), m_dwValue(aValue), m_strData(aData.GetTopLevelReadPtr(), aData.GetTopLevelLength())
    {}

    DWORD m_dwHandle;
    DWORD m_dwValue;
    CKwString m_strData;
};

// The paper release and paper response units: the second value is the user id.
template <WORD Type>
class CPollingPduUserDataT : public CPollingPduWithData
{
public:
    CPollingPduUserDataT() {}
    CPollingPduUserDataT(DWORD aHandle, DWORD aUserID, const CKwMessageBlock& aData)
        : CPollingPduWithData(aHandle, aUserID, aData)
    {}

    WORD GetPduType() const override { return Type; }
    DWORD GetUserID() const { return m_dwValue; }
};

class QSC_EXPORT CPollingPduPaperRelease : public CPollingPduUserDataT<POLLING_PDU_PAPER_RELEASE>
{
public:
    using CPollingPduUserDataT::CPollingPduUserDataT;
};

class QSC_EXPORT CPollingPduPaperResponse : public CPollingPduUserDataT<POLLING_PDU_PAPER_RESPONSE>
{
public:
    using CPollingPduUserDataT::CPollingPduUserDataT;
};

class QSC_EXPORT CPollingPduResultRelease : public CPollingPduWithData
{
public:
    CPollingPduResultRelease() {}
    CPollingPduResultRelease(DWORD aHandle, int aResultRelease, const CKwMessageBlock& aData)
        : CPollingPduWithData(aHandle, static_cast<DWORD>(aResultRelease), aData)
    {}

    WORD GetPduType() const override { return POLLING_PDU_RESULT_RELEASE; }
    int GetResultRelease() const { return static_cast<int>(m_dwValue); }
};
