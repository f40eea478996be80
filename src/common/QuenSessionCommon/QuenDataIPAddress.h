#pragma once
// Two server addresses (address text, port, transport type each). Its wire form is one byte 0 and carries
// none of them; decoding reads that byte and keeps nothing. Value type; one thread at a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"
#include "TransportAddress.h"

class QSC_EXPORT CQuenDataIPAddress
{
public:
    CQuenDataIPAddress() = default;
    CQuenDataIPAddress(const TransportAddress& aFirst, const TransportAddress& aSecond)
        : m_First(aFirst), m_Second(aSecond)
    {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 1; }

    TransportAddress m_First;
    TransportAddress m_Second;
};
