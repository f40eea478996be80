#pragma once
// Notice that a session must be created (type 17): the type byte alone. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfNeedCreateSession : public CQuenConfPduBase
{
public:
    CQuenConfNeedCreateSession() : CQuenConfPduBase(QUEN_CONF_NEED_CREATE_SESSION) {}

    // 0; 10001 when the block had no room for the type byte.
    int Encode(CKwMessageBlock& aBlock) const { return CQuenConfPduBase::Encode(aBlock); }
    // Nothing follows the type: 0.
    int Decode(CKwMessageBlock&) { return 0; }
    DWORD GetLength() const { return 1; }
};
