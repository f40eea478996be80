// Arbitrary bytes as a WAVE file: opening, reading all of its data twice and closing stay inside the file and the
// buffers, and never read more than the data chunk claims.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KwFuzzCheck.h"
#include "ZrWaveFile.h"

namespace {

// One scratch file per process, in the temporary folder.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* dir = getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zrwavefuzzXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        if (fd >= 0)
            close(fd);
        std::string made(name.data());
        atexit([] { unlink(ScratchPath().c_str()); });
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 1 << 20)
        return 0;
    const std::string& path = ScratchPath();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(aData, 1, aSize, file);
    fclose(file);

    ZrWaveFile wave;
    if (wave.Open(path.c_str(), nullptr, ZrWaveFile::ZR_WAVE_OPEN_READ) != 0) {
        KwFuzzCheck(wave.IsValid() == 0);
        return 0;
    }
    const WAVEFORMATEX* format = wave.GetFormat();
    KwFuzzCheck(format != nullptr);
    volatile unsigned sum =
        format->cbSize > 0 ? reinterpret_cast<const unsigned char*>(format)[17 + format->cbSize] : 0;
    std::vector<unsigned char> buffer(4096);
    for (int pass = 0; pass < 2; ++pass) {
        uint64_t total = 0;
        for (;;) {
            DWORD got = 0;
            HRESULT hr = wave.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &got);
            KwFuzzCheck(got <= buffer.size());
            total += got;
            if (hr != 0 || got == 0)
                break;
        }
        KwFuzzCheck(total <= wave.GetSize() && total <= aSize);
        if (wave.ResetFile() != 0)
            break;
    }
    (void)sum;
    wave.Close();
    return 0;
}
