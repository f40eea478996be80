#pragma once
// Packs and unpacks one typed user-information item: a type byte, then a value whose form the type gives.
// Type 0, a 32-bit value, is the only one known. No fields; static operations only.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenUserInfo
{
public:
    // The type byte and the 32-bit value aValue points to, as 5 bytes in aOut; 0. 10001, with aOut
    // unchanged, for a type other than 0.
    static int Encode(BYTE& aType, void* aValue, CKwString& aOut);
    // The value of a type-0 item into *aValue and the type into aType; 0. 10001 for another type, or when
    // the item ends before its value (aValue and aType are then not written).
    static int Decode(const CKwString& aIn, BYTE& aType, void* aValue);
};
