// Arbitrary bytes as the linked sound file of a presentation: the first byte picks "waveaudio" or "sequencer",
// the rest is the file. Whatever the bytes, the open ends with a result code, and an opened device answers its
// length and closes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "KwSoundMci.h"

namespace {
// The one file the inputs are written to, removed when the run ends.
struct CMciFuzzFile
{
    std::string m_Path;
    CMciFuzzFile()
    {
        const char* folder = std::getenv("TMPDIR");
        m_Path = std::string(folder != nullptr ? folder : "/tmp") + "/kw-mci-fuzz-XXXXXX";
        const int fd = mkstemp(m_Path.data());
        if (fd >= 0)
            close(fd);
    }
    ~CMciFuzzFile() { unlink(m_Path.c_str()); }
};

const std::string& FilePath()
{
    static CMciFuzzFile file;
    return file.m_Path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > (1u << 20))
        return 0;
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(aData + 1), std::streamsize(aSize - 1));
    }
    const std::string element = KwPlatformFromNativePath(FilePath().c_str());
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = (aData[0] & 1) != 0 ? "sequencer" : "waveaudio";
    open.lpstrElementName = element.c_str();
    const MCIERROR result = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open));
    KwFuzzCheck(result == 0 || result == MCIERR_INVALID_FILE || result == MCIERR_FILE_NOT_FOUND);
    if (result == 0) {
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_LENGTH;
        KwFuzzCheck(mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)) == 0);
        KwFuzzCheck(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0) == 0);
    }
    return 0;
}
