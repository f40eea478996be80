// Fuzz target: the demultiplexer over an arbitrary file (a memory file, so nothing is written): whatever it opens,
// its pictures are whole pictures of the announced size and its sound fits the room, through a seek and a stop.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CXSplitter.h"
#include "KwFuzzCheck.h"

// FAAD2 itself loses a few blocks on some damaged frames; every other leak still counts.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfaad.so\n";
}

namespace {

void ReadSome(CXSplitter& aSplitter)
{
    int width = 0;
    int height = 0;
    const bool video = aSplitter.GetVideoSize(&width, &height);
    WORD channels = 0;
    WORD bits = 0;
    DWORD rate = 0;
    const bool audio = aSplitter.GetAudioFormat(&channels, &bits, &rate);
    KwFuzzCheck(!audio || (channels >= 1 && channels <= 2 && bits == 16));
    std::vector<BYTE> picture(video ? static_cast<size_t>(width) * height * 3 : 1);
    std::vector<BYTE> sound(1 << 16);
    for (int i = 0; i < 30; ++i) {
        int length = static_cast<int>(picture.size());
        LONGLONG time = 0;
        if (video && aSplitter.GetVideoFrame(picture.data(), &length, &time))
            KwFuzzCheck(length == 0 || length == static_cast<int>(picture.size()));
        length = static_cast<int>(sound.size());
        if (audio && aSplitter.GetAudioSamples(sound.data(), &length, &time))
            KwFuzzCheck(length >= 0 && length <= static_cast<int>(sound.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const int fd = memfd_create("kwmpfuzz", 0);
    if (fd < 0)
        return 0;
    if (write(fd, aData, aSize) == static_cast<ssize_t>(aSize)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const std::u16string wide(path.begin(), path.end());
        CXSplitter splitter;
        if (splitter.Load(wide.c_str()) == S_OK) {
            ReadSome(splitter);
            splitter.SeekTo(0);
            ReadSome(splitter);
            splitter.Stop();
        }
    }
    close(fd);
    return 0;
}
