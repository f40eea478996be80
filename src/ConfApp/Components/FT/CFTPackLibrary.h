#pragma once
// The binding of the file transfer's packing library ("vtpack.dll"), looked up only in the host program's folder,
// and the rule of which files are worth packing. A failed load is tried again at every call, so a library put
// there later is found at the next block. Owned by the component; its thread only (no lock).
#include <cstdint>
#include <string>

#include "KwPlatformTypes.h"

class CFTPackLibrary
{
public:
    typedef int (*PFN_Pack)(const unsigned char*, uint32_t, unsigned char*, uint32_t*);

    CFTPackLibrary();
    ~CFTPackLibrary();
    CFTPackLibrary(const CFTPackLibrary&) = delete;
    CFTPackLibrary& operator=(const CFTPackLibrary&) = delete;

    // A name equal to the one held (ignoring case) changes nothing; otherwise the library is unloaded and the new
    // name kept (null keeps none).
    void SetName(const char* aName);
    // True once the library beside the host program is loaded with both exports bound.
    bool Load();
    void Unload();
    bool IsLoaded() const { return m_hModule != nullptr; }
    // Load first, then the export with the arguments as given; -1 when it is not bound.
    int Compress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                 uint32_t* aDestinationLength);
    int Decompress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                   uint32_t* aDestinationLength);

    // True when the extension after the path's last full stop (folders included) names an already packed type.
    static bool IsCompressedFileType(const char* aPath);

private:
    HMODULE m_hModule = nullptr;
    char* m_pName = nullptr;
    PFN_Pack m_pCompress = nullptr;
    PFN_Pack m_pDecompress = nullptr;
};
