#include "CDsCodecLib.h"

#include <strings.h>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

CDsCodecLib::CDsCodecLib(const char* aDefaultName, std::vector<const char*> aEntries, size_t aRequired)
    : m_Names(std::move(aEntries)), m_nRequired(aRequired), m_Entries(m_Names.size(), nullptr)
{
    SetLibraryName(aDefaultName);
}

CDsCodecLib::~CDsCodecLib()
{
    Unbind();
}

void CDsCodecLib::SetLibraryName(const char* aName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (aName == nullptr) {
        Unbind();
        m_bNamed = false;
        m_Name.clear();
        return;
    }
    if (m_bNamed && strcasecmp(m_Name.c_str(), aName) == 0)
        return;
    Unbind();
    m_Name = aName;
    m_bNamed = true;
}

bool CDsCodecLib::Bind()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_bNamed)
        return false;
    if (m_hModule != nullptr)
        return true;
    // The program's folder, not this library's.
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof(program));
    if (n == 0 || n >= sizeof(program))
        return false;
    std::string path(program, n);
    size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos)
        return false;
    m_hModule = LoadLibraryA((path.substr(0, cut + 1) + m_Name).c_str());
    if (m_hModule == nullptr)
        return false;
    for (size_t i = 0; i < m_Names.size(); ++i) {
        m_Entries[i] = GetProcAddress(m_hModule, m_Names[i]);
        if (i < m_nRequired && m_Entries[i] == nullptr) {
            Unbind();
            return false;
        }
    }
    return true;
}

void CDsCodecLib::Unbind()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    UnbindLocked();
}

void CDsCodecLib::UnbindLocked()
{
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
    std::fill(m_Entries.begin(), m_Entries.end(), nullptr);
}

FARPROC CDsCodecLib::Entry(size_t aIndex)
{
    return Bind() && aIndex < m_Entries.size() ? m_Entries[aIndex] : nullptr;
}
