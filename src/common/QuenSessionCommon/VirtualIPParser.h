#pragma once
// Text form of a 64-bit virtual address: six groups, most significant first (10, 10, 10, 10, 10 and 14 bits).
// Value type; any thread.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT VirtualIPParser
{
public:
    explicit VirtualIPParser(LONGLONG aVirtualIP = 0) : m_VirtualIP(aVirtualIP) {}

    // "%d.%d.%d.%d.%d.%d" of the six groups; every group prints as a non-negative number.
    CKwString Parser() const;

private:
    LONGLONG m_VirtualIP;
};
