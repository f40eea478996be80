#include "KwPlatformComClasses.h"

#include <mutex>
#include <vector>

namespace {

struct CKwClassEntry
{
    CLSID m_class;
    KwPlatformClassMaker m_maker;
};

struct CKwClassTable
{
    std::mutex m_lock;
    std::vector<CKwClassEntry> m_entries;
};

CKwClassTable& ClassTable()
{
    static CKwClassTable* s_table = new CKwClassTable; // libraries unregister from their finalisers at exit
    return *s_table;
}

} // namespace

void KwPlatformRegisterClass(REFCLSID aClass, KwPlatformClassMaker aMaker)
{
    CKwClassTable& table = ClassTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (CKwClassEntry& entry : table.m_entries) {
        if (entry.m_class == aClass) {
            entry.m_maker = aMaker;
            return;
        }
    }
    table.m_entries.push_back({aClass, aMaker});
}

bool KwPlatformUnregisterClass(REFCLSID aClass)
{
    CKwClassTable& table = ClassTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (auto it = table.m_entries.begin(); it != table.m_entries.end(); ++it) {
        if (it->m_class == aClass) {
            table.m_entries.erase(it);
            return true;
        }
    }
    return false;
}

KwPlatformClassMaker KwPlatformFindClass(REFCLSID aClass)
{
    CKwClassTable& table = ClassTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (const CKwClassEntry& entry : table.m_entries) {
        if (entry.m_class == aClass) {
            return entry.m_maker;
        }
    }
    return nullptr;
}
