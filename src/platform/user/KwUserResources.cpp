#include "KwUserResources.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "internal/KwUserInternal.h"
#include "KwUserScript.h"

namespace {

constexpr uint32_t kMaxEntries = 65536;

// The module's table after its checks, or NULL.
const KwResourceTable* TableOf(HMODULE aModule)
{
    if (aModule == nullptr) {
        return nullptr;
    }
    auto get = reinterpret_cast<const KwResourceTable* (*)()>(GetProcAddress(aModule, "KwResourceModuleTable"));
    if (get == nullptr) {
        return nullptr;
    }
    const KwResourceTable* table = get();
    if (table == nullptr || table->m_Magic != KW_RESOURCE_MAGIC || table->m_Count > kMaxEntries ||
        (table->m_Count > 0 && (table->m_Entries == nullptr || table->m_Data == nullptr))) {
        KwUserNote("a module's resource table is damaged");
        return nullptr;
    }
    return table;
}

const KwResourceEntry* FindEntry(HMODULE aModule, UINT aType, UINT aId)
{
    const KwResourceTable* table = TableOf(aModule);
    if (table == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    for (uint32_t i = 0; i < table->m_Count; ++i) {
        const KwResourceEntry& e = table->m_Entries[i];
        if (e.m_Type != aType || e.m_Id != aId) {
            continue;
        }
        if (static_cast<uint64_t>(e.m_Offset) + e.m_Size > table->m_DataSize) {
            KwUserNote("resource " + std::to_string(aId) + " lies outside its module's data");
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        return &e;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

const unsigned char* EntryData(HMODULE aModule, const KwResourceEntry* aEntry)
{
    const KwResourceTable* table = TableOf(aModule);
    return table == nullptr ? nullptr : table->m_Data + aEntry->m_Offset;
}

// Accelerator tables are kept here, by handle.
struct CKwAccelTables
{
    std::mutex m_Mutex;
    std::vector<std::pair<uintptr_t, std::vector<ACCEL>>> m_Tables;
    uintptr_t m_Next = 0x00050000u;
};

CKwAccelTables& Accels()
{
    static CKwAccelTables* tables = new CKwAccelTables;
    return *tables;
}

HACCEL MakeTable(std::vector<ACCEL> aEntries)
{
    CKwAccelTables& tables = Accels();
    std::lock_guard<std::mutex> lock(tables.m_Mutex);
    uintptr_t id = tables.m_Next++;
    tables.m_Tables.emplace_back(id, std::move(aEntries));
    return reinterpret_cast<HACCEL>(id);
}

bool TableEntries(HACCEL aTable, std::vector<ACCEL>* aOut)
{
    CKwAccelTables& tables = Accels();
    std::lock_guard<std::mutex> lock(tables.m_Mutex);
    for (auto& t : tables.m_Tables) {
        if (t.first == reinterpret_cast<uintptr_t>(aTable)) {
            *aOut = t.second;
            return true;
        }
    }
    return false;
}

UINT IdOf(LPCSTR aName)
{
    return IS_INTRESOURCE(aName) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(aName)) : 0;
}

} // namespace

const unsigned char* KwPlatformResourceBytes(HMODULE aModule, UINT aType, UINT aId, DWORD* aSize)
{
    const KwResourceEntry* e = FindEntry(aModule, aType, aId);
    if (aSize != nullptr) {
        *aSize = e != nullptr ? e->m_Size : 0;
    }
    return e != nullptr ? EntryData(aModule, e) : nullptr;
}

HRSRC FindResourceA(HMODULE aModule, LPCSTR aName, LPCSTR aType)
{
    if (!IS_INTRESOURCE(aName) || !IS_INTRESOURCE(aType)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<KwResourceEntry*>(FindEntry(aModule, IdOf(aType), IdOf(aName))));
}

HRSRC FindResourceW(HMODULE aModule, LPCWSTR aName, LPCWSTR aType)
{
    return FindResourceA(aModule, reinterpret_cast<LPCSTR>(aName), reinterpret_cast<LPCSTR>(aType));
}

HGLOBAL LoadResource(HMODULE aModule, HRSRC aResource)
{
    if (aResource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<unsigned char*>(EntryData(aModule, reinterpret_cast<const KwResourceEntry*>(aResource)));
}

LPVOID LockResource(HGLOBAL aData)
{
    return aData;
}

DWORD SizeofResource(HMODULE, HRSRC aResource)
{
    return aResource == nullptr ? 0 : reinterpret_cast<const KwResourceEntry*>(aResource)->m_Size;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

int LoadStringW(HINSTANCE aModule, UINT aId, LPWSTR aBuffer, int aMax)
{
    DWORD size = 0;
    const unsigned char* data = KwPlatformResourceBytes(aModule, KW_RES_STRING, aId, &size);
    if (aBuffer == nullptr || aMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (data == nullptr) {
        if (aMax > 0) {
            aBuffer[0] = 0;
        }
        return 0;
    }
    size_t length = size / 2;
    if (aMax == 0) {
        // The read-only text itself: the table keeps it little-endian, as this machine does.
        *reinterpret_cast<const WCHAR**>(aBuffer) = reinterpret_cast<const WCHAR*>(data);
        return static_cast<int>(length);
    }
    size_t n = std::min<size_t>(length, static_cast<size_t>(aMax) - 1);
    std::memcpy(aBuffer, data, n * sizeof(WCHAR));
    aBuffer[n] = 0;
    return static_cast<int>(n);
}

int LoadStringA(HINSTANCE aModule, UINT aId, LPSTR aBuffer, int aMax)
{
    if (aBuffer == nullptr || aMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD size = 0;
    const unsigned char* data = KwPlatformResourceBytes(aModule, KW_RES_STRING, aId, &size);
    if (data == nullptr) {
        aBuffer[0] = 0;
        return 0;
    }
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    std::string ansi = KwUserToAnsi(text);
    size_t n = std::min<size_t>(ansi.size(), static_cast<size_t>(aMax) - 1);
    std::memcpy(aBuffer, ansi.data(), n);
    aBuffer[n] = 0;
    return static_cast<int>(n);
}

HACCEL LoadAcceleratorsA(HINSTANCE aModule, LPCSTR aName)
{
    DWORD size = 0;
    const unsigned char* data = KwPlatformResourceBytes(aModule, KW_RES_ACCELERATORS, IdOf(aName), &size);
    if (data == nullptr || size < 2) {
        return nullptr;
    }
    size_t count = static_cast<size_t>(data[0] | (data[1] << 8));
    if (2 + count * 6 > size) {
        KwUserNote("accelerator table " + std::to_string(IdOf(aName)) + " is shorter than its count");
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::vector<ACCEL> entries;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + 2 + i * 6;
        entries.push_back(ACCEL{p[0], static_cast<WORD>(p[2] | (p[3] << 8)), static_cast<WORD>(p[4] | (p[5] << 8))});
    }
    return MakeTable(std::move(entries));
}

HACCEL LoadAcceleratorsW(HINSTANCE aModule, LPCWSTR aName)
{
    return LoadAcceleratorsA(aModule, reinterpret_cast<LPCSTR>(aName));
}

HACCEL CreateAcceleratorTableA(LPACCEL aEntries, int aCount)
{
    if (aEntries == nullptr || aCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeTable(std::vector<ACCEL>(aEntries, aEntries + aCount));
}

HACCEL CreateAcceleratorTableW(LPACCEL aEntries, int aCount)
{
    return CreateAcceleratorTableA(aEntries, aCount);
}

int CopyAcceleratorTableA(HACCEL aTable, LPACCEL aEntries, int aCount)
{
    std::vector<ACCEL> entries;
    if (!TableEntries(aTable, &entries)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (aEntries == nullptr) {
        return static_cast<int>(entries.size());
    }
    int n = std::min(aCount, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i) {
        aEntries[i] = entries[static_cast<size_t>(i)];
    }
    return n;
}

BOOL DestroyAcceleratorTable(HACCEL aTable)
{
    CKwAccelTables& tables = Accels();
    std::lock_guard<std::mutex> lock(tables.m_Mutex);
    for (auto it = tables.m_Tables.begin(); it != tables.m_Tables.end(); ++it) {
        if (it->first == reinterpret_cast<uintptr_t>(aTable)) {
            tables.m_Tables.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

int TranslateAcceleratorA(HWND aWindow, HACCEL aTable, LPMSG aMsg)
{
    if (aMsg == nullptr) {
        return 0;
    }
    bool key = aMsg->message == WM_KEYDOWN || aMsg->message == WM_SYSKEYDOWN;
    bool chr = aMsg->message == WM_CHAR || aMsg->message == WM_SYSCHAR;
    if (!key && !chr) {
        return 0;
    }
    std::vector<ACCEL> entries;
    if (!TableEntries(aTable, &entries)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    BYTE mods = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) {
        mods |= FSHIFT;
    }
    if (GetKeyState(VK_CONTROL) & 0x8000) {
        mods |= FCONTROL;
    }
    if (GetKeyState(VK_MENU) & 0x8000) {
        mods |= FALT;
    }
    for (const ACCEL& a : entries) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        if (virt != key || a.key != static_cast<WORD>(aMsg->wParam)) {
            continue;
        }
        if (virt && (a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) {
            continue;
        }
        SendMessageA(aWindow, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

int TranslateAcceleratorW(HWND aWindow, HACCEL aTable, LPMSG aMsg)
{
    return TranslateAcceleratorA(aWindow, aTable, aMsg);
}
