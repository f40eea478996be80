#pragma once
// The last step of a unit factory, shared by the protocol unit families: decode a freshly made unit from the message
// and hand it out with one reference, or delete it.
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"

// Decodes aUnit (made for aType) from aBlock. 0: aPdu is the unit, holding one reference for the caller. Otherwise the
// unit is deleted, aPdu is NULL and the decode's result is returned; a decode that throws (memory for a list ran out)
// counts as aThrowResult. aFactory names the factory in the two log lines ("<aFactory>::DecodePdu, ...").
template <class Unit>
int QscDecodeNewUnit(CKwMessageBlock& aBlock, Unit* aUnit, Unit*& aPdu, WORD aType, const char* aFactory,
                     int aThrowResult)
{
    aPdu = aUnit;
    int rv = 0;
    try {
        rv = aUnit->Decode(aBlock);
    } catch (...) {
        KW_ERROR_TRACE(aFactory << "::DecodePdu, decode catch exception, pduType=" << static_cast<unsigned int>(aType));
        rv = aThrowResult;
    }
    if (rv != 0) {
        KW_ERROR_TRACE(aFactory << "::DecodePdu, decode pdu failed, pduType=" << static_cast<unsigned int>(aType));
        delete aUnit;
        aPdu = NULL;
        return rv;
    }
    aUnit->AddReference(); // checks the owning thread first
    return 0;
}
