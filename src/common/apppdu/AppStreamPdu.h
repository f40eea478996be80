#pragma once
// What the unit families that read and write themselves through a caller's byte stream share (file
// transfer, polling): a single-thread reference count (0 at construction) and the four operations every
// unit supplies. Failures stay latched in the stream, where the caller looks for them.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CAppStreamPdu : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    ~CAppStreamPdu() override {}

    // Reads the unit's fields after the type; 1.
    virtual int StreamFrom(CKwByteStream& aStream) = 0;
    // Writes the type, then the fields.
    virtual int StreamTo(CKwByteStream& aStream) const = 0;
    // The size of the block a sender allocates, type included.
    virtual DWORD GetStreamLength() const = 0;
    virtual WORD GetPduType() const = 0;

protected:
    CAppStreamPdu() {}
};
