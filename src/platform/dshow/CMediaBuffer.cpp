/*
 * Implements a reference-counted memory block for passing media data between caller and media
 * object. Create allocates the bytes and then the object that owns them, and the last Release
 * deletes both.
 */
#include "CMediaBuffer.h"

#include <new>

HRESULT CMediaBuffer::Create(DWORD aMaxLength, IMediaBuffer** aBuffer)
{
    if (aBuffer == nullptr) {
        return E_POINTER;
    }
    *aBuffer = nullptr;
    // A length of 0 still gets one byte, while the maximum stays 0. The contents are not
    // initialised.
    BYTE* data = new (std::nothrow) BYTE[aMaxLength > 0 ? aMaxLength : 1];
    if (data == nullptr) {
        return E_OUTOFMEMORY;
    }
    CMediaBuffer* buffer = new (std::nothrow) CMediaBuffer(data, aMaxLength);
    if (buffer == nullptr) {
        // The object would have freed the block; without one it must be freed here.
        delete[] data;
        return E_OUTOFMEMORY;
    }
    *aBuffer = buffer;
    return S_OK;
}

CMediaBuffer::CMediaBuffer(BYTE* aData, DWORD aMaxLength) : m_data(aData), m_maxLength(aMaxLength) {}

CMediaBuffer::~CMediaBuffer()
{
    delete[] m_data;
}

HRESULT CMediaBuffer::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr) {
        return E_POINTER;
    }
    if (aIid == IID_IUnknown || aIid == IID_IMediaBuffer) {
        *aObject = static_cast<IMediaBuffer*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaBuffer::AddRef()
{
    return ++m_refs;
}

ULONG CMediaBuffer::Release()
{
    // The count is kept in a local because the object's members are gone after the delete.
    ULONG left = --m_refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CMediaBuffer::SetLength(DWORD aLength)
{
    if (aLength > m_maxLength) {
        return E_INVALIDARG;
    }
    m_length = aLength;
    return S_OK;
}

HRESULT CMediaBuffer::GetMaxLength(DWORD* aMaxLength)
{
    if (aMaxLength == nullptr) {
        return E_POINTER;
    }
    *aMaxLength = m_maxLength;
    return S_OK;
}

// The pointer carries no reference of its own: it is valid only while the buffer object lives.
HRESULT CMediaBuffer::GetBufferAndLength(BYTE** aBuffer, DWORD* aLength)
{
    if (aBuffer == nullptr || aLength == nullptr) {
        return E_POINTER;
    }
    *aBuffer = m_data;
    *aLength = m_length;
    return S_OK;
}
