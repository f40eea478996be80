// Two participants in two processes on the loopback conference server, each holding the player through the
// component host as the client core would: the owner adds a file ffmpeg made and plays it, the viewer follows the
// channel and its renderers present the owner's pictures and sound; pause, resume, seek and stop follow, a late
// joiner starts from what the server tells it, and a Flash movie is copied in blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestVideoFrames.h"

namespace {

constexpr int kPlay = 6401;
constexpr int kStop = 6402;
constexpr int kAddFile = 6409;
constexpr int kPosition = 6404;

std::string Click(int aId)
{
    return "click " + std::to_string(aId);
}

class MPPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwmp-peers-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* end : {&m_Owner, &m_Viewer, &m_Late})
            if (end->m_Process.IsRunning())
                end->m_Process.Finish();
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }
    // A player's host: user 1 owns files (presenter, the player's privilege); the others only view.
    bool Start(CKwTestComponentHost& aEnd, int aUser, const std::string& aOut = std::string())
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwmp.so";
        start.m_Session = "0x200";
        start.m_Component = 9;
        start.m_Port = m_Port;
        start.m_Conf = "films";
        start.m_User = aUser;
        start.m_Name = "user" + std::to_string(aUser);
        start.m_Presenter = aUser == 1;
        start.m_Privilege = aUser == 1 ? 1 : 0;
        start.m_Home = m_Folder + "/user" + std::to_string(aUser);
        start.m_Out = aOut;
        std::filesystem::create_directories(start.m_Home);
        return aEnd.Start(start) && aEnd.Until("ATTACHED");
    }
    std::string Clip(const std::string& aName, double aSeconds)
    {
        const std::string path = m_Folder + "/" + aName;
        EXPECT_EQ(0, KwTestRunCommand({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=160x120:rate=25",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:sample_rate=44100",
                                       "-t",
                                       std::to_string(aSeconds),
                                       "-c:v",
                                       "flv1",
                                       "-g",
                                       "10",
                                       "-c:a",
                                       "aac",
                                       path})
                         .status);
        return path;
    }
    // The pictures aEnd presented are the owner's (the same bytes out of the same decoder). A loaded machine may
    // drop a late frame on either side, and the pictures that follow it until the next key frame then differ: most
    // must still be the same.
    void ExpectOwnersPictures(CKwTestComponentHost& aEnd)
    {
        ASSERT_TRUE(m_Owner.Act("wait 100"));
        std::set<std::string> shown;
        for (const CKwTestRendered& r : m_Owner.m_Rendered)
            shown.insert(r.m_sum);
        size_t pictures = 0;
        size_t same = 0;
        for (const CKwTestRendered& r : aEnd.m_Rendered) {
            if (r.m_kind != 1)
                continue;
            ++pictures;
            same += shown.count(r.m_sum);
        }
        EXPECT_GT(pictures, 0u);
        EXPECT_GE(same * 2, pictures) << same << " of " << pictures << " pictures are the owner's";
    }

    // PSNR of the picture in aSnap (a PPM of the component: the picture amid black above the 60 pixels of the control
    // strip) against ffmpeg's frame of aClip at aSeconds, scaled as the owner sends it (nearest, to the 16-aligned
    // 160x128) and then to the picture's size; 0 when either cannot be read.
    double PsnrAgainstFfmpeg(const std::string& aSnap, const std::string& aClip, double aSeconds)
    {
        std::ifstream in(aSnap, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, depth = 0;
        in >> magic >> width >> height >> depth;
        in.get();
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        if (magic != "P6" || width <= 0 || height <= 0 || !in.read(reinterpret_cast<char*>(rgb.data()), rgb.size()))
            return 0;
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height - 60; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (p[0] > 24 || p[1] > 24 || p[2] > 24) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        if (right < left || bottom < top)
            return 0;
        const int w = right - left + 1;
        const int h = bottom - top + 1;
        std::vector<uint8_t> picture;
        for (int y = top; y <= bottom; ++y)
            picture.insert(picture.end(), rgb.begin() + (static_cast<long>(y) * width + left) * 3,
                           rgb.begin() + (static_cast<long>(y) * width + right + 1) * 3);
        const std::string reference = m_Folder + "/reference.rgb";
        char at[32];
        std::snprintf(at, sizeof(at), "%.3f", aSeconds);
        if (KwTestRunCommand({"ffmpeg", "-v", "error", "-y", "-i", aClip, "-ss", at, "-frames:v", "1", "-vf",
                              "scale=160:128:flags=neighbor,scale=" + std::to_string(w) + ":" + std::to_string(h) +
                                  ":flags=neighbor",
                              "-f", "rawvideo", "-pix_fmt", "rgb24", reference})
                .status != 0)
            return 0;
        std::ifstream ref(reference, std::ios::binary);
        std::vector<uint8_t> expected(picture.size());
        if (!ref.read(reinterpret_cast<char*>(expected.data()), expected.size()))
            return 0;
        return KwTestPsnr(picture.data(), expected.data(), picture.size());
    }

    // Waits until aEnd presents nothing, picture or sound, for half a second: a command has taken effect there.
    bool Still(CKwTestComponentHost& aEnd)
    {
        for (int i = 0; i < 60; ++i) {
            const size_t before = aEnd.m_Rendered.size();
            if (!aEnd.Act("wait 500"))
                return false;
            if (aEnd.m_Rendered.size() == before)
                return true;
        }
        return false;
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
    CKwTestComponentHost m_Owner, m_Viewer, m_Late;
};

} // namespace

TEST_F(MPPeerTest, TheViewerPresentsTheOwnersPicturesAndFollowsItsCommands)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // Long enough that it does not end (and start again from the playlist) while a loaded machine runs the steps.
    const std::string clip = Clip("clip.flv", 60);
    ASSERT_TRUE(Start(m_Owner, 1));
    const std::string heard = m_Folder + "/viewer.wav";
    ASSERT_TRUE(Start(m_Viewer, 2, heard));
    ASSERT_TRUE(m_Owner.Act("wait 200"));

    // The owner adds the file through the open-file dialog; adding plays it.
    ASSERT_TRUE(m_Owner.Act("pick " + clip));
    ASSERT_TRUE(m_Owner.Act(Click(kAddFile)));
    ASSERT_TRUE(m_Owner.WaitFor([&] { return m_Owner.Count(1) >= 10; })) << "the owner's own render";
    ASSERT_TRUE(m_Viewer.WaitFor([&] { return m_Viewer.Count(1) >= 10 && m_Viewer.Count(2) >= 5; }))
        << "the viewer's render";
    EXPECT_EQ(m_Viewer.m_Notices, 1);
    ExpectOwnersPictures(m_Viewer);

    // Paused: the viewer's pictures stop; resumed: they go on.
    ASSERT_TRUE(m_Owner.Act(Click(kPlay)));
    ASSERT_TRUE(Still(m_Viewer)) << "the viewer's render after the pause";
    const size_t paused = m_Viewer.Count(1);
    ASSERT_TRUE(m_Viewer.Act("wait 1000"));
    EXPECT_EQ(m_Viewer.Count(1), paused);
    // The picture held meanwhile is ffmpeg's frame of its place in the file, not one of a second later.
    const CKwTestRendered* held = nullptr;
    for (const CKwTestRendered& r : m_Viewer.m_Rendered)
        if (r.m_kind == 1)
            held = &r;
    ASSERT_NE(held, nullptr);
    const auto first = std::find_if(m_Owner.m_Rendered.begin(), m_Owner.m_Rendered.end(),
                                    [&](const CKwTestRendered& r) { return r.m_kind == 1 && r.m_sum == held->m_sum; });
    ASSERT_NE(first, m_Owner.m_Rendered.end()) << "the held picture is the owner's";
    ASSERT_TRUE(m_Viewer.Act("snap " + m_Folder + "/held.ppm ~1"));
    const double place = static_cast<double>(first->m_start) / 1e7;
    const double same = PsnrAgainstFfmpeg(m_Folder + "/held.ppm", clip, place);
    const double later = PsnrAgainstFfmpeg(m_Folder + "/held.ppm", clip, place + 1);
    std::printf("the held picture at %.2f s: PSNR %.1f dB against ffmpeg's frame there, %.1f dB a second later\n",
                place, same, later);
    EXPECT_GT(same, 20.0);
    EXPECT_GT(same, later + 5);
    const size_t resumed = m_Viewer.m_Rendered.size();
    ASSERT_TRUE(m_Owner.Act(Click(kPlay)));
    ASSERT_TRUE(m_Viewer.WaitFor([&] { return m_Viewer.Count(1) >= paused + 10; })) << "after the resume";

    // A seek to the middle: both sides go on from there, the viewer again from a key frame.
    const size_t beforeSeek = m_Viewer.Count(1);
    const size_t ownerBeforeSeek = m_Owner.Count(1);
    const size_t sought = m_Viewer.m_Rendered.size();
    ASSERT_TRUE(m_Owner.Act("slide " + std::to_string(kPosition) + " 500"));
    ASSERT_TRUE(m_Owner.WaitFor([&] { return m_Owner.Count(1) >= ownerBeforeSeek + 10; })) << "the owner's seek";
    ASSERT_TRUE(m_Viewer.WaitFor([&] { return m_Viewer.Count(1) >= beforeSeek + 10; })) << "the viewer's seek";

    // A participant who joins now starts with the channel the server tells it of.
    ASSERT_TRUE(Start(m_Late, 3));
    // The others' lines are read meanwhile: a full pipe would hold their hosts up.
    ASSERT_TRUE(m_Late.WaitFor([&] { return m_Owner.Act("wait 0") && m_Viewer.Act("wait 0") && m_Late.Count(1) >= 5; }))
        << "the late viewer's render";
    ExpectOwnersPictures(m_Late);
    ExpectOwnersPictures(m_Viewer);
    EXPECT_TRUE(m_Late.Quit());
    EXPECT_EQ(m_Viewer.m_Notices, 1) << "the owner's file ended and played again";

    // In step after play, resume and seek: the viewer's first second of pictures after each stands within a second
    // of the owner's place (a lost command or a stall there fails it), and never ahead of it. Over the whole run a
    // loaded machine may starve the viewer's sound and let it fall further behind: that is only reported.
    ASSERT_TRUE(m_Viewer.Act("wait 0"));
    ASSERT_TRUE(m_Owner.Act("wait 100"));
    const std::vector<long long> behind = KwTestPicturesBehind(m_Owner.m_Rendered, m_Viewer.m_Rendered);
    ASSERT_FALSE(behind.empty());
    std::printf("viewer behind the owner: median %lld ms, 95th %lld ms, most %lld ms, least %lld ms over %zu "
                "pictures\n",
                behind[behind.size() / 2], behind[behind.size() * 95 / 100], behind.back(), behind.front(),
                behind.size());
    EXPECT_GE(behind.front(), 0);
    for (const auto& [what, from] :
         {std::pair<const char*, size_t>{"play", 0}, {"resume", resumed}, {"seek", sought}}) {
        std::vector<CKwTestRendered> second;
        for (size_t i = from; i < m_Viewer.m_Rendered.size() && second.size() < 25; ++i)
            if (m_Viewer.m_Rendered[i].m_kind == 1)
                second.push_back(m_Viewer.m_Rendered[i]);
        const std::vector<long long> after = KwTestPicturesBehind(m_Owner.m_Rendered, second);
        ASSERT_FALSE(after.empty()) << what;
        EXPECT_LE(after.back(), 1000) << "after the " << what;
    }

    // Stopped: the viewer leaves the channel and presents nothing more.
    ASSERT_TRUE(m_Owner.Act(Click(kStop)));
    ASSERT_TRUE(Still(m_Viewer)) << "the viewer's render after the stop";
    const size_t stopped = m_Viewer.Count(1);
    ASSERT_TRUE(m_Viewer.Act("wait 1000"));
    EXPECT_EQ(m_Viewer.Count(1), stopped);
    EXPECT_TRUE(m_Owner.Quit());
    EXPECT_TRUE(m_Viewer.Quit());

    // What the viewer's speaker played is the clip's 440 Hz tone: far more of it than of 1 kHz.
    KW_TEST_REQUIRE_TOOL("sox");
    const std::string raw = m_Folder + "/viewer.raw";
    ASSERT_EQ(
        KwTestRunCommand({"sox", heard, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r", "8000", raw}).status,
        0);
    std::ifstream sound(raw, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t sample = 0; sound.read(reinterpret_cast<char*>(&sample), sizeof(sample));)
        samples.push_back(sample);
    auto power = [&](double aFrequency) {
        // Goertzel over the whole take.
        const double k = 2 * std::cos(2 * M_PI * aFrequency / 8000);
        double s1 = 0, s2 = 0;
        for (int16_t x : samples) {
            const double s0 = x + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - k * s1 * s2;
    };
    ASSERT_GT(samples.size(), 8000u) << "a second of sound at least";
    const double tone = power(440);
    const double other = power(1000);
    std::printf("the viewer's sound: %zu samples, 440 Hz %.3g, 1 kHz %.3g\n", samples.size(), tone, other);
    EXPECT_GT(tone, 100 * other);
}

TEST_F(MPPeerTest, AFlashMovieIsCopiedInBlocksAndItsCopyGoesWithItsOwner)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    KW_TEST_REQUIRE_TOOL("sha256sum");
    // Over 64,000 bytes: more than one block.
    const std::string movie = m_Folder + "/movie.swf";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10",
                                   "-frames:v", "30", "-q:v", "2", "-f", "swf", movie})
                     .status);
    const auto size = std::filesystem::file_size(movie);
    ASSERT_GT(size, 64000u);
    ASSERT_TRUE(Start(m_Owner, 1));
    ASSERT_TRUE(Start(m_Viewer, 2));
    ASSERT_TRUE(m_Owner.Act("wait 200"));
    ASSERT_TRUE(m_Owner.Act("pick " + movie));
    ASSERT_TRUE(m_Owner.Act(Click(kAddFile)));

    const std::string copy = m_Folder + "/user2/cache/kwmp/movie.swf";
    ASSERT_TRUE(m_Viewer.WaitFor([&] {
        std::error_code error;
        return std::filesystem::file_size(copy, error) == size && !error;
    })) << "the viewer's copy";
    ASSERT_TRUE(m_Viewer.Act("wait 300"));
    EXPECT_EQ(KwTestRunCommand({"sha256sum", copy}).output.substr(0, 64),
              KwTestRunCommand({"sha256sum", movie}).output.substr(0, 64));
    struct stat info
    {};
    ASSERT_EQ(stat((m_Folder + "/user2/cache/kwmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The owner leaves: the viewer drops what it downloaded from it.
    EXPECT_TRUE(m_Owner.Quit());
    EXPECT_TRUE(m_Viewer.WaitFor([&] { return !std::filesystem::exists(copy); })) << "the copy after the owner left";
    EXPECT_TRUE(m_Viewer.Quit());
}
