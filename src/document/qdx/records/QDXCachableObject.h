#pragma once
// A record that a document may cache by id (fonts, bitmaps): one word of its own and Release.
#include "records/QDXIDObject.h"

class CQDXCachableObject : public CQDXIDObject
{
public:
    // Deletes the record when the owning document holds a non-zero share reference for its id; the document
    // keeps no such references, so nothing happens.
    virtual void Release();

protected:
    DWORD m_dwCacheWord = 0;
};
