/*
 * Gives each queued package its own handle on an encoded block chain, so the chain lives as long
 * as the package does. Copying and assigning duplicate the chain again, which lets every package
 * destroy its own without affecting another.
 */
#include "DataPackage.h"

CDataPackage::CDataPackage() : m_pData(nullptr), m_Priority(DATA_PRIORITY_NORMAL), m_dwDataFlag(0), m_wSequence(0) {}

CDataPackage::CDataPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData)
    : m_pData(aData.DuplicateChained()), m_Priority(aPriority), m_dwDataFlag(aDataFlag), m_wSequence(0)
{}

// The sequence is copied too, so a copy takes no new number.
CDataPackage::CDataPackage(const CDataPackage& aOther)
    : m_pData(aOther.m_pData ? aOther.m_pData->DuplicateChained() : nullptr), m_Priority(aOther.m_Priority),
      m_dwDataFlag(aOther.m_dwDataFlag), m_wSequence(aOther.m_wSequence)
{}

CDataPackage& CDataPackage::operator=(const CDataPackage& aOther)
{
    if (this != &aOther) {
        // If this duplication fails, the package ends up without data but still takes the other
        // fields.
        CKwMessageBlock* data = aOther.m_pData ? aOther.m_pData->DuplicateChained() : nullptr;
        if (m_pData) {
            m_pData->DestroyChained();
        }
        m_pData = data;
        m_Priority = aOther.m_Priority;
        m_dwDataFlag = aOther.m_dwDataFlag;
        m_wSequence = aOther.m_wSequence;
    }
    return *this;
}

CDataPackage::~CDataPackage()
{
    if (m_pData) {
        m_pData->DestroyChained();
        m_pData = nullptr;
    }
}

CKwString CDataPackage::DumpInfo(BOOL /*aDetail*/) const
{
    return CKwString();
}
