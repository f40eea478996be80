#include "KwPlatformRegistry.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "KwPlatformFiles.h"

namespace {

struct KwRegValue
{
    std::string m_name; // as first written
    DWORD m_type = REG_NONE;
    std::string m_data;
};

struct KwRegKey
{
    std::string m_path; // as first written, with its root's full name
    std::vector<KwRegValue> m_values;
};

struct KwRegHandle
{
    std::string m_path; // lower case
    REGSAM m_access;
};

struct KwRegistryState
{
    std::mutex m_lock;
    bool m_bLoaded = false;
    std::string m_file;
    std::map<std::string, KwRegKey> m_keys; // by lower-case path
    std::map<ULONG_PTR, KwRegHandle> m_handles;
    ULONG_PTR m_nextHandle = 0x100;
};

KwRegistryState& KwState()
{
    static KwRegistryState* state = new KwRegistryState;
    return *state;
}

struct KwRegRoot
{
    ULONG_PTR m_value;
    const char* m_name;
};

const KwRegRoot kKwRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"},
    {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"},
    {0x80000003u, "HKEY_USERS"},
};

std::string KwLower(const std::string& aText)
{
    std::string lower(aText);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void KwNote(const std::string& aText)
{
    std::string line = "registry: " + aText + "\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

// Separators collapse; none at either end.
std::string KwCleanSubKey(const char* aSubKey)
{
    std::string out;
    for (const char* p = aSubKey ? aSubKey : ""; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (!out.empty() && out.back() != '\\')
                out.push_back('\\');
        } else {
            out.push_back(*p);
        }
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string KwDefaultFile()
{
    const char* env = std::getenv("KW_REGISTRY_FILE");
    if (env && *env)
        return env;
    char folder[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathA(NULL, folder, CSIDL_APPDATA, TRUE))
        return std::string();
    std::string native = KwPlatformToNativePath(folder);
    ::mkdir(native.c_str(), 0700);
    return native + "/registry.txt";
}

void KwEnsureKey(KwRegistryState& aState, const std::string& aPath)
{
    // Every ancestor exists as a key of its own, so that opening a middle key works as on Windows.
    size_t at = 0;
    for (;;) {
        size_t next = aPath.find('\\', at);
        std::string prefix = next == std::string::npos ? aPath : aPath.substr(0, next);
        std::string lower = KwLower(prefix);
        if (aState.m_keys.find(lower) == aState.m_keys.end())
            aState.m_keys[lower].m_path = prefix;
        if (next == std::string::npos)
            return;
        at = next + 1;
    }
}

KwRegValue* KwFindValue(KwRegKey& aKey, const std::string& aName)
{
    for (KwRegValue& value : aKey.m_values)
        if (strcasecmp(value.m_name.c_str(), aName.c_str()) == 0)
            return &value;
    return NULL;
}

// ---- the file

std::string KwQuote(const std::string& aText)
{
    std::string out = "\"";
    for (unsigned char c : aText) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

std::string KwFormatValue(const KwRegValue& aValue)
{
    std::string line = aValue.m_name.empty() ? "@" : KwQuote(aValue.m_name);
    line += "=";
    if (aValue.m_type == REG_SZ) {
        line += KwQuote(aValue.m_data);
    } else if (aValue.m_type == REG_DWORD && aValue.m_data.size() == 4) {
        DWORD number = 0;
        std::memcpy(&number, aValue.m_data.data(), 4);
        char text[32];
        std::snprintf(text, sizeof(text), "dword:%08x", number);
        line += text;
    } else {
        char text[32];
        if (aValue.m_type == REG_BINARY)
            line += "hex:";
        else {
            std::snprintf(text, sizeof(text), "hex(%x):", aValue.m_type);
            line += text;
        }
        for (size_t i = 0; i < aValue.m_data.size(); ++i) {
            std::snprintf(text, sizeof(text), i ? ",%02x" : "%02x", static_cast<unsigned char>(aValue.m_data[i]));
            line += text;
        }
    }
    return line;
}

bool KwSave(KwRegistryState& aState)
{
    if (aState.m_file.empty())
        return false;
    std::string text;
    for (const auto& entry : aState.m_keys) {
        text += "[" + entry.second.m_path + "]\n";
        for (const KwRegValue& value : entry.second.m_values)
            text += KwFormatValue(value) + "\n";
    }
    std::string temp = aState.m_file + ".new";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        KwNote("cannot write " + temp);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), aState.m_file.c_str()) != 0) {
        KwNote("cannot write " + aState.m_file);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// A quoted text from p (at the opening quote); p ends after the closing quote. False when unterminated.
bool KwReadQuoted(const char*& p, std::string& aOut)
{
    aOut.clear();
    if (*p != '"')
        return false;
    for (++p; *p; ++p) {
        if (*p == '"') {
            ++p;
            return true;
        }
        if (*p == '\\') {
            ++p;
            if (*p == 'x' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
                std::isxdigit(static_cast<unsigned char>(p[2]))) {
                char hex[3] = {p[1], p[2], 0};
                aOut.push_back(static_cast<char>(std::strtoul(hex, NULL, 16)));
                p += 2;
                continue;
            }
            if (!*p)
                return false;
        }
        aOut.push_back(*p);
    }
    return false;
}

bool KwReadHexBytes(const char* p, std::string& aOut)
{
    aOut.clear();
    while (*p) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p)
            break;
        if (!std::isxdigit(static_cast<unsigned char>(p[0])) || !std::isxdigit(static_cast<unsigned char>(p[1])))
            return false;
        char hex[3] = {p[0], p[1], 0};
        aOut.push_back(static_cast<char>(std::strtoul(hex, NULL, 16)));
        p += 2;
    }
    return true;
}

bool KwParseValueLine(const std::string& aLine, KwRegValue& aValue)
{
    const char* p = aLine.c_str();
    if (*p == '@') {
        aValue.m_name.clear();
        ++p;
    } else if (!KwReadQuoted(p, aValue.m_name)) {
        return false;
    }
    if (*p++ != '=')
        return false;
    if (*p == '"') {
        aValue.m_type = REG_SZ;
        return KwReadQuoted(p, aValue.m_data) && *p == 0;
    }
    if (std::strncmp(p, "dword:", 6) == 0) {
        char* end = NULL;
        unsigned long number = std::strtoul(p + 6, &end, 16);
        if (end == p + 6 || *end != 0 || number > 0xFFFFFFFFul)
            return false;
        DWORD value = static_cast<DWORD>(number);
        aValue.m_type = REG_DWORD;
        aValue.m_data.assign(reinterpret_cast<const char*>(&value), 4);
        return true;
    }
    if (std::strncmp(p, "hex:", 4) == 0) {
        aValue.m_type = REG_BINARY;
        return KwReadHexBytes(p + 4, aValue.m_data);
    }
    if (std::strncmp(p, "hex(", 4) == 0) {
        char* end = NULL;
        unsigned long type = std::strtoul(p + 4, &end, 16);
        if (end[0] != ')' || end[1] != ':')
            return false;
        aValue.m_type = static_cast<DWORD>(type);
        return KwReadHexBytes(end + 2, aValue.m_data);
    }
    return false;
}

void KwLoad(KwRegistryState& aState)
{
    aState.m_keys.clear();
    for (const KwRegRoot& root : kKwRoots)
        aState.m_keys[KwLower(root.m_name)].m_path = root.m_name;
    FILE* file = aState.m_file.empty() ? NULL : std::fopen(aState.m_file.c_str(), "rb");
    if (!file)
        return;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    std::fclose(file);

    KwRegKey* current = NULL;
    size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string path = KwCleanSubKey(line.substr(1, line.size() - 2).c_str());
            std::string rootName = path.substr(0, path.find('\\'));
            bool knownRoot = false;
            for (const KwRegRoot& root : kKwRoots)
                knownRoot = knownRoot || strcasecmp(root.m_name, rootName.c_str()) == 0;
            if (!knownRoot) {
                KwNote("line " + std::to_string(lineNumber) + ": unknown root " + rootName);
                current = NULL;
                continue;
            }
            KwEnsureKey(aState, path);
            current = &aState.m_keys[KwLower(path)];
            continue;
        }
        KwRegValue value;
        if (!current || !KwParseValueLine(line, value)) {
            KwNote("line " + std::to_string(lineNumber) + " skipped: " + line);
            continue;
        }
        if (KwRegValue* old = KwFindValue(*current, value.m_name))
            *old = value;
        else
            current->m_values.push_back(value);
    }
}

void KwEnsureLoaded(KwRegistryState& aState)
{
    if (aState.m_bLoaded)
        return;
    aState.m_bLoaded = true;
    aState.m_file = KwDefaultFile();
    KwLoad(aState);
}

// The lower-case path a handle names, or false.
bool KwPathOf(KwRegistryState& aState, HKEY aKey, std::string& aPath, REGSAM* aAccess)
{
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(aKey);
    for (const KwRegRoot& root : kKwRoots)
        if (root.m_value == value) {
            aPath = KwLower(root.m_name);
            if (aAccess)
                *aAccess = KEY_ALL_ACCESS;
            return true;
        }
    auto found = aState.m_handles.find(value);
    if (found == aState.m_handles.end())
        return false;
    aPath = found->second.m_path;
    if (aAccess)
        *aAccess = found->second.m_access;
    return true;
}

HKEY KwNewHandle(KwRegistryState& aState, const std::string& aLowerPath, REGSAM aAccess)
{
    ULONG_PTR id = aState.m_nextHandle++;
    aState.m_handles[id] = KwRegHandle{aLowerPath, aAccess};
    return reinterpret_cast<HKEY>(id);
}

// The key a handle names, or NULL (with the error) when it is unknown or gone.
KwRegKey* KwKeyOf(KwRegistryState& aState, HKEY aKey, LSTATUS& aError, REGSAM* aAccess = NULL)
{
    std::string path;
    if (!KwPathOf(aState, aKey, path, aAccess)) {
        aError = ERROR_INVALID_HANDLE;
        return NULL;
    }
    auto found = aState.m_keys.find(path);
    if (found == aState.m_keys.end()) {
        aError = ERROR_FILE_NOT_FOUND;
        return NULL;
    }
    return &found->second;
}

// Runs aWork(state, key) on the key a handle names, under the registry's lock with the file loaded; an unknown or
// gone handle, or one without the access aNeed (0: none needed), gives its error instead.
template <class F>
LSTATUS KwWithKey(HKEY aKey, REGSAM aNeed, F aWork)
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    KwEnsureLoaded(state);
    LSTATUS error = ERROR_SUCCESS;
    REGSAM access = 0;
    KwRegKey* key = KwKeyOf(state, aKey, error, &access);
    if (!key)
        return error;
    if (aNeed && !(access & aNeed))
        return ERROR_ACCESS_DENIED;
    return aWork(state, *key);
}

// The path of aSub below aBase as the keys keep it (not lowered).
std::string KwSubPath(const KwRegKey& aBase, const std::string& aSub)
{
    return aSub.empty() ? aBase.m_path : aBase.m_path + "\\" + aSub;
}

} // namespace

LSTATUS RegOpenKeyExA(HKEY aKey, LPCSTR aSubKey, DWORD, REGSAM aAccess, PHKEY aResult)
{
    if (!aResult)
        return ERROR_INVALID_PARAMETER;
    *aResult = NULL;
    return KwWithKey(aKey, 0, [&](KwRegistryState& aState, KwRegKey& aBase) -> LSTATUS {
        std::string path = KwLower(KwSubPath(aBase, KwCleanSubKey(aSubKey)));
        if (aState.m_keys.find(path) == aState.m_keys.end())
            return ERROR_FILE_NOT_FOUND;
        *aResult = KwNewHandle(aState, path, aAccess);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExA(HKEY aKey, LPCSTR aSubKey, DWORD, LPSTR, DWORD, REGSAM aAccess, LPSECURITY_ATTRIBUTES,
                        PHKEY aResult, LPDWORD aDisposition)
{
    if (!aResult)
        return ERROR_INVALID_PARAMETER;
    *aResult = NULL;
    return KwWithKey(aKey, 0, [&](KwRegistryState& aState, KwRegKey& aBase) -> LSTATUS {
        std::string display = KwSubPath(aBase, KwCleanSubKey(aSubKey));
        std::string path = KwLower(display);
        bool existed = aState.m_keys.find(path) != aState.m_keys.end();
        if (!existed) {
            KwEnsureKey(aState, display);
            KwSave(aState);
        }
        if (aDisposition)
            *aDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        *aResult = KwNewHandle(aState, path, aAccess);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY aKey)
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(aKey);
    for (const KwRegRoot& root : kKwRoots)
        if (root.m_value == value)
            return ERROR_SUCCESS;
    return state.m_handles.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY aKey, LPCSTR aValueName, LPDWORD, LPDWORD aType, LPBYTE aData, LPDWORD aSize)
{
    if (aData && !aSize)
        return ERROR_INVALID_PARAMETER;
    return KwWithKey(aKey, KEY_QUERY_VALUE, [&](KwRegistryState&, KwRegKey& aFound) -> LSTATUS {
        KwRegValue* value = KwFindValue(aFound, aValueName ? aValueName : "");
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        bool text = value->m_type == REG_SZ || value->m_type == REG_EXPAND_SZ;
        DWORD needed = static_cast<DWORD>(value->m_data.size() + (text ? 1 : 0));
        if (aType)
            *aType = value->m_type;
        if (!aData) {
            if (aSize)
                *aSize = needed;
            return ERROR_SUCCESS;
        }
        if (*aSize < needed) {
            *aSize = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(aData, value->m_data.data(), value->m_data.size());
        if (text)
            aData[value->m_data.size()] = 0;
        *aSize = needed;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueExA(HKEY aKey, LPCSTR aValueName, DWORD, DWORD aType, const BYTE* aData, DWORD aSize)
{
    if (!aData && aSize)
        return ERROR_INVALID_PARAMETER;
    return KwWithKey(aKey, KEY_SET_VALUE, [&](KwRegistryState& aState, KwRegKey& aFound) -> LSTATUS {
        KwRegValue value;
        value.m_name = aValueName ? aValueName : "";
        value.m_type = aType;
        value.m_data.assign(reinterpret_cast<const char*>(aData), aSize);
        if (aType == REG_SZ || aType == REG_EXPAND_SZ)
            value.m_data = value.m_data.substr(0, value.m_data.find('\0'));
        if (KwRegValue* old = KwFindValue(aFound, value.m_name)) {
            old->m_type = value.m_type;
            old->m_data = value.m_data;
        } else {
            aFound.m_values.push_back(value);
        }
        KwSave(aState);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueA(HKEY aKey, LPCSTR aValueName)
{
    return KwWithKey(aKey, KEY_SET_VALUE, [&](KwRegistryState& aState, KwRegKey& aFound) -> LSTATUS {
        std::string name = aValueName ? aValueName : "";
        for (auto it = aFound.m_values.begin(); it != aFound.m_values.end(); ++it)
            if (strcasecmp(it->m_name.c_str(), name.c_str()) == 0) {
                aFound.m_values.erase(it);
                KwSave(aState);
                return ERROR_SUCCESS;
            }
        return ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegDeleteKeyA(HKEY aKey, LPCSTR aSubKey)
{
    return KwWithKey(aKey, 0, [&](KwRegistryState& aState, KwRegKey& aBase) -> LSTATUS {
        std::string sub = KwCleanSubKey(aSubKey);
        if (sub.empty())
            return ERROR_INVALID_PARAMETER;
        std::string path = KwLower(KwSubPath(aBase, sub));
        auto found = aState.m_keys.find(path);
        if (found == aState.m_keys.end())
            return ERROR_FILE_NOT_FOUND;
        auto child = aState.m_keys.lower_bound(path + "\\");
        if (child != aState.m_keys.end() && child->first.compare(0, path.size() + 1, path + "\\") == 0)
            return ERROR_ACCESS_DENIED;
        aState.m_keys.erase(found);
        KwSave(aState);
        return ERROR_SUCCESS;
    });
}

std::string KwPlatformRegistryFile()
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    KwEnsureLoaded(state);
    return state.m_file;
}

void KwPlatformRegistryUseFile(const std::string& aFile)
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_bLoaded = true;
    state.m_file = aFile.empty() ? KwDefaultFile() : aFile;
    KwLoad(state);
}

void KwPlatformRegistryReload()
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (!state.m_bLoaded) {
        KwEnsureLoaded(state);
        return;
    }
    KwLoad(state);
}

void KwPlatformRegistryClear()
{
    KwRegistryState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    KwEnsureLoaded(state);
    state.m_keys.clear();
    for (const KwRegRoot& root : kKwRoots)
        state.m_keys[KwLower(root.m_name)].m_path = root.m_name;
    KwSave(state);
}
