#pragma once
// Internal: the state shared by CQuenSvrPduReader and CQuenSvrPduWriter. One byte stream over the unit's block
// and the first failure code; once it is set the reader and writer do nothing more.
#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"

class CQuenSvrPduCodec
{
public:
    void Fail(int aCode) { m_nResult = aCode; }
    bool IsGood() const { return m_nResult == KW_OK && m_Stream.IsGood(); }
    // The code set with Fail or by a nested record, else 10001 when the stream failed, else 0.
    int Result() const
    {
        if (m_nResult != KW_OK) {
            return m_nResult;
        }
        return m_Stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
    }
    CKwMessageBlock& GetBlock() { return m_Block; }

protected:
    explicit CQuenSvrPduCodec(CKwMessageBlock& aBlock) : m_Block(aBlock), m_Stream(aBlock), m_nResult(KW_OK) {}
    ~CQuenSvrPduCodec() = default;
    CQuenSvrPduCodec(const CQuenSvrPduCodec&) = delete;
    CQuenSvrPduCodec& operator=(const CQuenSvrPduCodec&) = delete;

    // Keeps the failure of a nested record's own Encode or Decode.
    void KeepResult(int aResult)
    {
        if (aResult != KW_OK) {
            m_nResult = aResult;
        }
    }

    CKwMessageBlock& m_Block;
    CKwByteStream m_Stream;
    int m_nResult;
};
