#pragma once
// The base of the marks drawn over a page: the object head plus the reserved word every annotation keeps.
#include "records/QDXIDObject.h"

class CQDXAnnotObj : public CQDXIDObject
{
public:
    CQDXAnnotObj() = default;

    // Every annotation's length is the one its head holds.
    DWORD GetLength() override { return m_head.length; }

protected:
    // The drawing colour: the selection colour while selected, else the record's own.
    DWORD DrawColor(BYTE aRed, BYTE aGreen, BYTE aBlue);

    // Takes a header's length and id; the type stays the class's own.
    void TakeHead(DWORD aLength, DWORD aId);
    // The framed write that also hands the measured length to the caller's header copy.
    bool WriteFramedTo(CQDXArchive& aArchive, DWORD& aLength);

    DWORD m_nReserved = 0;
};
