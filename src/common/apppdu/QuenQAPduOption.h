#pragma once
// Q&A option (type 2003): whether answers are published (i32). 6 bytes. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenQAPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenQAPduOption : public CQuenQAPduBase
{
public:
    CQuenQAPduOption() : CQuenQAPduBase(QUEN_QA_PDU_OPTION), m_nIsPublish(0) {}
    explicit CQuenQAPduOption(int aIsPublish) : CQuenQAPduBase(QUEN_QA_PDU_OPTION), m_nIsPublish(aIsPublish) {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 6; }

    int GetIsPublish() const { return m_nIsPublish; }

private:
    int m_nIsPublish;
};
