#pragma once
// The media buffer handed to the media objects: a heap block of a fixed maximum length with a length in use,
// counted by references (the last Release frees it).
#include <atomic>

#include "KwDmo.h"

class KW_DSHOW_EXPORT CMediaBuffer : public IMediaBuffer
{
public:
    // S_OK with one reference in *aBuffer; E_OUTOFMEMORY; E_POINTER for a null out-pointer.
    static HRESULT Create(DWORD aMaxLength, IMediaBuffer** aBuffer);

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // E_INVALIDARG above the maximum.
    HRESULT SetLength(DWORD aLength) override;
    HRESULT GetMaxLength(DWORD* aMaxLength) override;
    HRESULT GetBufferAndLength(BYTE** aBuffer, DWORD* aLength) override;

private:
    CMediaBuffer(BYTE* aData, DWORD aMaxLength);
    ~CMediaBuffer() override;

    std::atomic<ULONG> m_refs{1};
    BYTE* m_data;
    DWORD m_maxLength;
    DWORD m_length = 0;
};
