// Binding the codec libraries by name from the program's folder, and the packed stream.
#include <cstring>
#include <string>
#include <strings.h>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "util/QDXJpegLib.h"
#include "util/QDXPackLib.h"
#include "util/QDXUtil.h"

namespace {
HMODULE LoadBeside(const char* aName)
{
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof(program));
    if (n == 0 || n >= sizeof(program))
        return nullptr;
    std::string path(program);
    size_t sep = path.find_last_of('\\');
    if (sep == std::string::npos)
        return nullptr;
    return LoadLibraryA((path.substr(0, sep + 1) + aName).c_str());
}

bool SameName(const char* aHeld, const char* aName)
{
    return aHeld != nullptr && aName != nullptr && strcasecmp(aHeld, aName) == 0;
}
} // namespace

CQDXLibraryBinding::~CQDXLibraryBinding()
{
    QDXFree(m_pName);
}

void CQDXLibraryBinding::SetLibraryName(const char* aName)
{
    if (SameName(m_pName, aName))
        return;
    Unload();
    QDXFree(m_pName);
    m_pName = QDXStrDup(aName);
}

bool CQDXLibraryBinding::Load()
{
    if (m_pName == nullptr)
        return false;
    if (m_hModule != nullptr)
        return true;
    m_hModule = LoadBeside(m_pName);
    if (m_hModule == nullptr)
        return false;
    if (!BindEntries()) {
        Unload();
        return false;
    }
    return true;
}

void CQDXLibraryBinding::Unload()
{
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
    ClearEntries();
}

CQDXJpegLib::CQDXJpegLib(const char* aName)
{
    SetLibraryName(aName);
}

CQDXJpegLib::~CQDXJpegLib()
{
    Unload();
}

bool CQDXJpegLib::BindEntries()
{
    m_pBMPtoJPEG = reinterpret_cast<ToJpegFn>(GetProcAddress(m_hModule, "BMPtoJPEG"));
    m_pJPEGtoBMP = reinterpret_cast<ToBmpFn>(GetProcAddress(m_hModule, "JPEGtoBMP"));
    m_pFreeMemory = reinterpret_cast<FreeFn>(GetProcAddress(m_hModule, "FreeMemory"));
    if (m_pBMPtoJPEG == nullptr || m_pJPEGtoBMP == nullptr || m_pFreeMemory == nullptr)
        return false;
    m_pGetJpegInfo = GetProcAddress(m_hModule, "GetJpegInfo");
    m_pScaleJpeg = GetProcAddress(m_hModule, "ScaleJpeg");
    m_pBreakJpeg = GetProcAddress(m_hModule, "BreakJpeg");
    return true;
}

void CQDXJpegLib::ClearEntries()
{
    m_pBMPtoJPEG = nullptr;
    m_pJPEGtoBMP = nullptr;
    m_pFreeMemory = nullptr;
    m_pGetJpegInfo = nullptr;
    m_pScaleJpeg = nullptr;
    m_pBreakJpeg = nullptr;
}

int CQDXJpegLib::BMPtoJPEG(const BYTE* aDib, int aLength, int aQuality, BYTE** aOut, int* aOutLength)
{
    Load();
    return m_pBMPtoJPEG != nullptr ? m_pBMPtoJPEG(aDib, aLength, aQuality, aOut, aOutLength) : -1;
}

int CQDXJpegLib::JPEGtoBMP(const BYTE* aJpeg, int aLength, BYTE** aOut, int* aOutLength)
{
    Load();
    return m_pJPEGtoBMP != nullptr ? m_pJPEGtoBMP(aJpeg, aLength, aOut, aOutLength) : -1;
}

void CQDXJpegLib::FreeMemory(void* aBuffer)
{
    Load();
    if (m_pFreeMemory != nullptr)
        m_pFreeMemory(aBuffer);
}

CQDXJpegLib& CQDXJpegLib::Shared()
{
    static CQDXJpegLib s_lib("kwjpeg.dll");
    return s_lib;
}

CQDXPackLib::CQDXPackLib(const char* aName)
{
    SetLibraryName(aName);
}

CQDXPackLib::~CQDXPackLib()
{
    Unload();
}

bool CQDXPackLib::BindEntries()
{
    m_pCompress = reinterpret_cast<PackFn>(GetProcAddress(m_hModule, "Compress"));
    m_pDecompress = reinterpret_cast<PackFn>(GetProcAddress(m_hModule, "Decompress"));
    return m_pCompress != nullptr && m_pDecompress != nullptr;
}

void CQDXPackLib::ClearEntries()
{
    m_pCompress = nullptr;
    m_pDecompress = nullptr;
}

int CQDXPackLib::Compress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength)
{
    Load();
    return m_pCompress != nullptr ? m_pCompress(aIn, aLength, aOut, aOutLength) : -1;
}

int CQDXPackLib::Decompress(const BYTE* aIn, int aLength, BYTE* aOut, int* aOutLength)
{
    Load();
    return m_pDecompress != nullptr ? m_pDecompress(aIn, aLength, aOut, aOutLength) : -1;
}

BYTE* CQDXPackLib::CompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength)
{
    *aOutLength = 0;
    if (aIn == nullptr || aLength == 0 || aLength > 0x7FFFFFF0u)
        return nullptr;
    BYTE* out = static_cast<BYTE*>(QDXAlloc(aLength));
    if (out == nullptr)
        return nullptr;
    int produced = int(aLength);
    if (Compress(aIn, int(aLength), out, &produced) == -1 || produced < 0 || DWORD(produced) + 8 >= aLength) {
        QDXFree(out);
        return nullptr;
    }
    DWORD lengths[2] = {DWORD(produced), aLength};
    std::memcpy(out + produced, lengths, 8);
    *aOutLength = DWORD(produced) + 8;
    return out;
}

BYTE* CQDXPackLib::DecompressBuffer(const BYTE* aIn, DWORD aLength, DWORD* aOutLength)
{
    *aOutLength = 0;
    if (aIn == nullptr || aLength <= 8)
        return nullptr;
    DWORD unpacked = 0;
    std::memcpy(&unpacked, aIn + aLength - 4, 4);
    // The trailer is outside input: a stream that claims more than any picture holds is refused unallocated.
    if (unpacked == 0 || unpacked > kQDXMaxUnpackedBytes || unpacked > 0x7FFFFFF0u)
        return nullptr;
    BYTE* out = static_cast<BYTE*>(QDXAlloc(unpacked));
    if (out == nullptr)
        return nullptr;
    std::memset(out, 0, unpacked);
    int produced = int(unpacked);
    if (Decompress(aIn, int(aLength - 8), out, &produced) == -1 || produced < 0 || DWORD(produced) > unpacked) {
        QDXFree(out);
        return nullptr;
    }
    *aOutLength = DWORD(produced);
    return out;
}

CQDXPackLib& CQDXPackLib::Shared()
{
    static CQDXPackLib s_lib("kwpack.dll");
    return s_lib;
}
