#pragma once
// Unit base that holds the 16-bit type code. Its own codec handles the type alone (2 bytes).
// Thread: the thread that made the unit.
#include "IQuenSvrPdu.h"

class QSC_EXPORT CQuenSvrPduType : public IQuenSvrPdu
{
public:
    explicit CQuenSvrPduType(WORD aType) : m_wType(aType) {}
    CQuenSvrPduType(const CQuenSvrPduType& aOther) : IQuenSvrPdu(aOther), m_wType(aOther.m_wType) {}
    CQuenSvrPduType& operator=(const CQuenSvrPduType& aOther)
    {
        m_wType = aOther.m_wType;
        return *this;
    }
    ~CQuenSvrPduType() override {}

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetTypeLength() const override { return 2; }

    WORD GetType() const { return m_wType; }

protected:
    WORD m_wType;
};
