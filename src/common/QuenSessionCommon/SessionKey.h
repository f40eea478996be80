#pragma once
// One session of a conference: its type (application sharing is 2048, for instance) and its id. The units
// write the id first and the type second, 16 bits each. Plain value.
#include "KwPlatformTypes.h"

struct CSessionKey
{
    WORD nSessionType = 0;
    WORD nSessionId = 0;

    CSessionKey() = default;
    CSessionKey(WORD aSessionType, WORD aSessionId) : nSessionType(aSessionType), nSessionId(aSessionId) {}

    bool operator==(const CSessionKey& aOther) const = default;
};
