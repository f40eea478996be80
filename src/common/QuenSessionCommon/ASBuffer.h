#pragma once
// Outgoing application-sharing queue: an I frame's start drops every complete frame queued before it.
// Conference thread only.
#include "ASPackage.h"
#include "DropBuffer.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CASBuffer : public CDropBuffer
{
public:
    CASBuffer();
    ~CASBuffer() override;

    void Push(CDataPackage* package) override;
};
