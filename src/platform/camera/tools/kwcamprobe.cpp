// kwcamprobe: lists the V4L2 cameras of this machine with their formats, and grabs frames of one to PNG files.
//   kwcamprobe                      list the cameras of /dev
//   kwcamprobe NODE [W H] [COUNT]   grab COUNT frames (default 1) at W x H to NODE-N.png in the current folder
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "CKwV4l2Camera.h"
#include <linux/videodev2.h>
#include "KwCameraPattern.h"
#include "KwPlatformErrors.h"

namespace {

bool WritePng(const std::string& aPath, const KwCameraFrame& aFrame)
{
    const int w = aFrame.m_format.m_width, h = aFrame.m_format.m_height;
    FILE* file = std::fopen(aPath.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const KwCameraRgb c = KwCameraPixelAt(aFrame, x, y);
            row[size_t(x) * 3] = c.m_r;
            row[size_t(x) * 3 + 1] = c.m_g;
            row[size_t(x) * 3 + 2] = c.m_b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

class CKwProbeSink : public IKwCameraSink
{
public:
    CKwProbeSink(std::string aBase, int aCount) : m_base(std::move(aBase)), m_count(aCount) {}
    void OnFrame(const KwCameraFrame& aFrame) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_written >= m_count) {
            return;
        }
        const std::string path = m_base + "-" + std::to_string(m_written) + ".png";
        std::printf("%s: %dx%d %s, %zu bytes -> %s\n", m_base.c_str(), aFrame.m_format.m_width,
                    aFrame.m_format.m_height, KwCameraPixelName(aFrame.m_format.m_pixel), aFrame.m_size,
                    WritePng(path, aFrame) ? path.c_str() : "(not written)");
        ++m_written;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_written >= m_count; });
    }

private:
    std::string m_base;
    int m_count;
    int m_written = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
};

std::string Basename(const std::string& aPath)
{
    const size_t slash = aPath.rfind('/');
    return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

} // namespace

int main(int aArgc, char** aArgv)
{
    const KwV4l2Calls& calls = KwV4l2SystemCalls();
    if (aArgc < 2) {
        const std::vector<std::string> nodes = calls.m_list("/dev");
        int cameras = 0;
        for (const std::string& node : nodes) {
            int error = 0;
            auto camera = CKwV4l2Camera::Open(calls, node, &error);
            if (!camera) {
                continue;
            }
            ++cameras;
            std::printf("%s: %s\n  %s\n", node.c_str(), camera->Identity().m_friendlyName.c_str(),
                        camera->Identity().m_displayName.c_str());
            for (const KwCameraFormat& format : camera->Formats()) {
                std::printf("  %-5s %4dx%-4d %6.2f fps%s\n", KwCameraPixelName(format.m_pixel), format.m_width,
                            format.m_height, format.m_framePeriod > 0 ? 1e7 / double(format.m_framePeriod) : 0.0,
                            camera->NativeFormat(format) == V4L2_PIX_FMT_MJPEG ? " (from MJPEG)" : "");
            }
        }
        std::printf("%d camera(s)\n", cameras);
        return 0;
    }
    int error = 0;
    auto camera = CKwV4l2Camera::Open(calls, aArgv[1], &error);
    if (!camera) {
        std::fprintf(stderr, "%s: not a streaming capture device (errno %d)\n", aArgv[1], error);
        return 1;
    }
    KwCameraFormat format = camera->CurrentFormat();
    if (aArgc >= 4) {
        const int w = std::atoi(aArgv[2]), h = std::atoi(aArgv[3]);
        for (const KwCameraFormat& each : camera->Formats()) {
            if (each.m_width == w && each.m_height == h) {
                format = each;
                break;
            }
        }
    }
    if (FAILED(camera->SetFormat(format))) {
        std::fprintf(stderr, "%s: the format %dx%d %s is refused\n", aArgv[1], format.m_width, format.m_height,
                     KwCameraPixelName(format.m_pixel));
        return 1;
    }
    const int count = aArgc >= 5 ? std::max(1, std::atoi(aArgv[4])) : 1;
    CKwProbeSink sink(Basename(aArgv[1]), count);
    if (FAILED(camera->Start(&sink))) {
        std::fprintf(stderr, "%s: streaming does not start\n", aArgv[1]);
        return 1;
    }
    const bool done = sink.Wait();
    camera->Stop();
    return done ? 0 : 1;
}
