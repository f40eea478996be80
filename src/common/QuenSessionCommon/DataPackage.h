#pragma once
// One queued outgoing unit. The package holds a duplicate of the encoded unit's chain (bytes shared, not
// copied) and destroys it with itself. The base answers every frame query with 1: each package is a whole
// I frame of one package. Conference thread only.
#include "DataPriority.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDataPackage
{
public:
    // Empty: no data, priority 2.
    CDataPackage();
    CDataPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData);
    CDataPackage(const CDataPackage& aOther);
    CDataPackage& operator=(const CDataPackage& aOther);
    virtual ~CDataPackage();

    virtual BOOL IsTheLastPackage() const { return TRUE; }
    virtual BOOL IsTheFirstPackage() const { return TRUE; }
    virtual BOOL IsIFrame() const { return TRUE; }
    virtual WORD GetFrameCount() const { return 1; }
    virtual CKwString DumpInfo(BOOL aDetail) const;

    // The package's own chain (null when empty or when duplicating failed).
    CKwMessageBlock* GetData() const { return m_pData; }
    DATA_Priority GetPriority() const { return m_Priority; }
    DWORD GetDataFlag() const { return m_dwDataFlag; }
    WORD GetSequence() const { return m_wSequence; }

protected:
    CKwMessageBlock* m_pData;
    DATA_Priority m_Priority;
    DWORD m_dwDataFlag;
    WORD m_wSequence;
};
