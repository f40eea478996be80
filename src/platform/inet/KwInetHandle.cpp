#include "internal/KwInetHandle.h"

CKwInetHandleTable& CKwInetHandleTable::Instance()
{
    // Never destroyed: the library's thread may still look handles up while the process ends.
    static CKwInetHandleTable* s_pTable = new CKwInetHandleTable;
    return *s_pTable;
}

HINTERNET CKwInetHandleTable::Add(const std::shared_ptr<CKwInetHandle>& aObject)
{
    DWORD dwId = ++m_dwNextId;
    if (dwId == 0)
        dwId = ++m_dwNextId;
    aObject->m_dwId = dwId;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Objects[dwId] = aObject;
    return aObject->Handle();
}

std::shared_ptr<CKwInetHandle> CKwInetHandleTable::Find(HINTERNET aHandle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Objects.find((DWORD)(uintptr_t)aHandle);
    return it == m_Objects.end() ? nullptr : it->second;
}

std::shared_ptr<CKwInetHandle> CKwInetHandleTable::Remove(HINTERNET aHandle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Objects.find((DWORD)(uintptr_t)aHandle);
    if (it == m_Objects.end())
        return nullptr;
    std::shared_ptr<CKwInetHandle> object = it->second;
    m_Objects.erase(it);
    return object;
}
