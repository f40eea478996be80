#pragma once
// The self recorder's four hot keys (start, pause or resume, stop, exit) and their file "HotKey.dat" in the
// user's settings folder: four records of a 16-bit virtual-key code and 16-bit modifier flags as the hot-key
// control gives them (1 Shift, 2 Ctrl, 4 Alt), little-endian. Without a readable file the keys are Alt+1 to Alt+4.
// Not thread-safe: the window's thread.
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

class CRecorderHotKeys
{
public:
    enum
    {
        KEY_COUNT = 4,
        RECORD_BYTES = 4,
        FLAG_SHIFT = 1,
        FLAG_CONTROL = 2,
        FLAG_ALT = 4
    };
    // Hot-key registration flags.
    static constexpr UINT kModAlt = 0x0001;
    static constexpr UINT kModControl = 0x0002;
    static constexpr UINT kModShift = 0x0004;

    struct Key
    {
        WORD m_VirtualKey = 0;
        WORD m_Flags = 0; // FLAG_...
        bool operator==(const Key& aOther) const
        {
            return m_VirtualKey == aOther.m_VirtualKey && m_Flags == aOther.m_Flags;
        }
    };

    // The file's place: "HotKey.dat" in the user's settings folder.
    static std::string FilePath();
    // The four keys of a file's bytes; empty for anything but four whole records.
    static std::vector<Key> Parse(const BYTE* aData, size_t aSize);
    static std::vector<BYTE> Format(const std::vector<Key>& aKeys);
    static std::vector<Key> Defaults();
    // The index of the first key equal to one before it, or -1.
    static int FindDuplicate(const std::vector<Key>& aKeys);
    // The registration's flags for a key's control flags.
    static UINT RegistrationFlags(WORD aFlags);

    // Reads the file; false (and the kept list empty) when it is missing or damaged.
    bool Load(const std::string& aPath);
    // Writes the four keys and keeps them; false (nothing written) for a duplicate or a failed write.
    bool Save(const std::string& aPath, const std::vector<Key>& aKeys);
    // The kept keys, or the defaults when none are kept.
    std::vector<Key> GetKeys() const;
    const std::vector<Key>& GetKept() const { return m_Keys; }

private:
    std::vector<Key> m_Keys;
};
