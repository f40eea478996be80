/*
 * Keeps the hot keys in memory and moves them to and from a small fixed-size file. Load reads
 * through Parse and Save writes through Format, so these two must agree on the byte order. An
 * empty m_Keys means that nothing is kept, and GetKeys then answers with Defaults.
 */
#include "CRecorderHotKeys.h"

#include <cstdio>

#include "KwPlatformFiles.h"
#include "KwTrace.h"

std::string CRecorderHotKeys::FilePath()
{
    // The user's own settings folder, not the program's: a shared program folder is no place for one user's keys.
    char folder[MAX_PATH] = {};
    // Without the settings folder the bare name is used, which resolves against the current
    // directory.
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE))
        return "HotKey.dat";
    return std::string(folder) + "\\HotKey.dat";
}

std::vector<CRecorderHotKeys::Key> CRecorderHotKeys::Parse(const BYTE* aData, size_t aSize)
{
    std::vector<Key> keys;
    if (aData == nullptr || aSize != KEY_COUNT * RECORD_BYTES)
        return keys;
    for (int i = 0; i < KEY_COUNT; ++i) {
        const BYTE* r = aData + i * RECORD_BYTES;
        Key key;
        // Low byte first: the bytes 31 00 04 00 (hex) give the key '1' with FLAG_ALT.
        key.m_VirtualKey = static_cast<WORD>(r[0] | r[1] << 8);
        key.m_Flags = static_cast<WORD>(r[2] | r[3] << 8);
        keys.push_back(key);
    }
    return keys;
}

std::vector<BYTE> CRecorderHotKeys::Format(const std::vector<Key>& aKeys)
{
    std::vector<BYTE> bytes;
    for (const Key& key : aKeys) {
        bytes.push_back(static_cast<BYTE>(key.m_VirtualKey));
        bytes.push_back(static_cast<BYTE>(key.m_VirtualKey >> 8));
        bytes.push_back(static_cast<BYTE>(key.m_Flags));
        bytes.push_back(static_cast<BYTE>(key.m_Flags >> 8));
    }
    return bytes;
}

std::vector<CRecorderHotKeys::Key> CRecorderHotKeys::Defaults()
{
    std::vector<Key> keys;
    for (int i = 0; i < KEY_COUNT; ++i)
        keys.push_back(Key{static_cast<WORD>('1' + i), FLAG_ALT});
    return keys;
}

int CRecorderHotKeys::FindDuplicate(const std::vector<Key>& aKeys)
{
    // Code and flags must both match, so Alt+1 and Ctrl+1 differ. For the keys A, B, A, B the
    // answer is 2.
    for (size_t i = 1; i < aKeys.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (aKeys[i] == aKeys[j])
                return static_cast<int>(i);
    return -1;
}

UINT CRecorderHotKeys::RegistrationFlags(WORD aFlags)
{
    // Shift and Alt have swapped values in the two flag sets, so the bits can't be passed on as
    // they are: Shift with Ctrl is 3 in the file and 6 here.
    UINT flags = 0;
    if (aFlags & FLAG_ALT)
        flags |= kModAlt;
    if (aFlags & FLAG_CONTROL)
        flags |= kModControl;
    if (aFlags & FLAG_SHIFT)
        flags |= kModShift;
    return flags;
}

bool CRecorderHotKeys::Load(const std::string& aPath)
{
    m_Keys.clear();
    FILE* file = KwPlatformFopen(aPath.c_str(), "rb");
    if (file == nullptr)
        return false;
    // One byte more than the 16 of a whole file: a longer file then reads as 17 bytes and Parse
    // refuses it.
    BYTE bytes[KEY_COUNT * RECORD_BYTES + 1];
    const size_t n = fread(bytes, 1, sizeof(bytes), file);
    fclose(file);
    m_Keys = Parse(bytes, n);
    if (m_Keys.empty()) {
        KW_INFO_TRACE("CRecorderHotKeys::Load damaged file, " << n << " bytes: the default keys hold");
        return false;
    }
    return true;
}

bool CRecorderHotKeys::Save(const std::string& aPath, const std::vector<Key>& aKeys)
{
    // Checked before the open, because "wb" empties an existing file.
    if (aKeys.size() != KEY_COUNT || FindDuplicate(aKeys) >= 0)
        return false;
    FILE* file = KwPlatformFopen(aPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::vector<BYTE> bytes = Format(aKeys);
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts too. m_Keys changes
    // only after both succeed.
    const bool closed = fclose(file) == 0;
    if (!written || !closed)
        return false;
    m_Keys = aKeys;
    return true;
}

std::vector<CRecorderHotKeys::Key> CRecorderHotKeys::GetKeys() const
{
    return m_Keys.empty() ? Defaults() : m_Keys;
}
