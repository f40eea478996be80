#pragma once
// The abstract server unit: a single-thread reference-counted object (count 0 at construction; every
// reference is taken and dropped on the creating thread) that encodes into and decodes from a message block.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT IQuenSvrPdu : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    ~IQuenSvrPdu() override {}

    // Appends the unit to aBlock; 0 or a failure code.
    virtual int Encode(CKwMessageBlock& aBlock) const = 0;
    // Reads the unit from aBlock's read position; 0 or a failure code.
    virtual int Decode(CKwMessageBlock& aBlock) = 0;
    // Length of the type field alone.
    virtual DWORD GetTypeLength() const = 0;

protected:
    IQuenSvrPdu() {}
    // A copy starts with its own count (0) and the copying thread as its owner: counts are never copied.
    IQuenSvrPdu(const IQuenSvrPdu&) : CKwReferenceControlT<CKwMutexNullSingleThread>() {}
    IQuenSvrPdu& operator=(const IQuenSvrPdu&) { return *this; }
};
