/*
 * Runs the PowerPoint shape readers against a made-up object tree instead of a live application,
 * and the media readers against a sound file generated on the spot. A shape test fills named
 * nodes, wraps them in an object the reader can query, and compares the plain structure that comes
 * back; some tests then build the stored record from it as well. Values are looked up at each
 * call, so a test can change a node between two reads of the same shape object.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestSox.h"
#include "QDXTestSupport.h"
#include "import/ppt/QDXFormatBuilders.h"
#include "import/ppt/QDXPptMedia.h"
#include "import/ppt/QDXPptShapeReaders.h"
#include "records/QDXFormats.h"

namespace {

// An object model as automation would answer it: named values and children, each child handed out as a new
// object that counts itself while it lives; names in "throws" raise as a failed call of the dispatch layer does.
struct FakeNode
{
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, DWORD> colors;
    std::map<std::string, std::u16string> texts;
    std::map<std::string, std::shared_ptr<FakeNode>> children;
    std::set<std::string> throws;

    // Creates the node on first use, so merely naming a child makes GetObject() answer with an
    // object rather than null. To take a child away again, a test has to erase it from children.
    FakeNode& Child(const std::string& aName)
    {
        auto& child = children[aName];
        if (!child)
            child = std::make_shared<FakeNode>();
        return *child;
    }
};

class CFakeObject : public IQDXPptObject
{
public:
    CFakeObject(std::shared_ptr<FakeNode> aNode, int* aLive) : m_node(std::move(aNode)), m_live(aLive) { ++*m_live; }
    ~CFakeObject() override { --*m_live; }

    bool GetInt(const char* aName, int* aOut) override { return Get(m_node->ints, aName, aOut); }
    bool GetFloat(const char* aName, float* aOut) override { return Get(m_node->floats, aName, aOut); }
    bool GetColor(const char* aName, DWORD* aOut) override { return Get(m_node->colors, aName, aOut); }
    bool GetText(const char* aName, std::u16string* aOut) override { return Get(m_node->texts, aName, aOut); }
    std::unique_ptr<IQDXPptObject> GetObject(const char* aName) override
    {
        // Comes before the lookup, so a name in throws raises even when there is no such child;
        // AThrowingStepLeavesTheOthersRunning relies on this for Fill.
        Throw(aName);
        auto it = m_node->children.find(aName);
        return it == m_node->children.end() ? nullptr : std::make_unique<CFakeObject>(it->second, m_live);
    }

private:
    void Throw(const char* aName)
    {
        if (m_node->throws.count(aName) != 0)
            throw std::runtime_error(aName);
    }
    template <typename T>
    bool Get(const std::map<std::string, T>& aValues, const char* aName, T* aOut)
    {
        // A missing name answers false and leaves *aOut as it was, so the caller's default stands.
        Throw(aName);
        auto it = aValues.find(aName);
        if (it == aValues.end())
            return false;
        *aOut = it->second;
        return true;
    }

    std::shared_ptr<FakeNode> m_node;
    int* m_live;
};

class QDXPptShapeReadersTest : public ::testing::Test
{
protected:
    // Wraps the one m_shape tree, so a value changed through Node() is also seen by shape objects
    // made before the change.
    CFakeObject Shape() { return CFakeObject(m_shape, &m_outer); }
    FakeNode& Node(const std::string& aName) { return m_shape->Child(aName); }
    void TearDown() override { EXPECT_EQ(m_live, 0) << "objects not released"; }

    std::shared_ptr<FakeNode> m_shape = std::make_shared<FakeNode>();
    int m_live = 0; // objects the steps took
    int m_outer = 0; // the shapes the tests hand in
};

TEST_F(QDXPptShapeReadersTest, ThreeDByVersion)
{
    FakeNode& d = Node("ThreeD");
    d.ints = {{"Visible", 1}, {"PresetThreeDFormat", 5}, {"Perspective", 1}, {"BevelTopType", 3}, {"PresetCamera", 7}};
    d.floats = {{"Depth", 12}, {"RotationX", 10}, {"RotationZ", 45}, {"BevelTopInset", 6}};
    // One node read as three versions: 11 takes the depth but neither RotationZ nor the bevel, 12
    // takes all of them, and 14 keeps the preset while present stays 0.
    const struct
    {
        int version;
        int16_t preset;
        BYTE present;
        float depth, rotationZ;
        int16_t bevelTop;
    } cases[] = {{11, 5, 1, 12, 0, 0}, {12, 5, 1, 12, 45, 3}, {14, 5, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        CFakeObject shape = Shape();
        QDXPptShapeKind kind;
        kind.version = c.version;
        const QDXPptThreeD r = QDXReadThreeDFormat(shape, kind);
        EXPECT_EQ(r.preset, c.preset) << c.version;
        EXPECT_EQ(r.present, c.present) << c.version;
        EXPECT_EQ(r.version, c.present != 0 ? c.version : 0) << c.version;
        EXPECT_FLOAT_EQ(r.depth, c.depth) << c.version;
        EXPECT_FLOAT_EQ(r.rotationZ, c.rotationZ) << c.version;
        EXPECT_EQ(r.bevelTopType, c.bevelTop) << c.version;
        EXPECT_EQ(m_live, 0);
    }
    // Kinds that keep the empty record; a version-11 preset of 0 reads nothing more.
    const struct
    {
        int type, autoShape;
        bool background;
    } kept[] = {{13, 1, false}, {1, 13, false}, {1, 138, false}, {1, 120, false}, {-2, 1, false}, {1, 1, true}};
    for (const auto& k : kept) {
        CFakeObject shape = Shape();
        QDXPptShapeKind kind;
        kind.type = k.type, kind.autoShapeType = k.autoShape, kind.backgroundOrMaster = k.background;
        // The node still offers preset 5, so -2 is the untouched default of the record.
        EXPECT_EQ(QDXReadThreeDFormat(shape, kind).preset, -2) << k.type << " " << k.autoShape;
    }
    d.ints["PresetThreeDFormat"] = 0;
    CFakeObject shape = Shape();
    QDXPptShapeKind v11;
    v11.version = 11;
    EXPECT_EQ(QDXReadThreeDFormat(shape, v11).present, 0);
}

TEST_F(QDXPptShapeReadersTest, ShadowsMixedAndPlain)
{
    FakeNode& s = Node("Shadow");
    s.ints = {{"Visible", 1}, {"Type", -2}, {"Obscured", 5}};
    s.floats = {{"OffsetX", 2}, {"OffsetY", 3}, {"Transparency", 0.5f}};
    s.colors = {{"ForeColor", RGB(1, 2, 3)}};
    CFakeObject shape = Shape();
    QDXPptShadow r = QDXReadShadowFormat(shape, {});
    // Type -2 with offsets 2 and 3 becomes -1, while the same type with both offsets at 0 stays -2
    // below.
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.color, 0u); // a mixed shadow reads no more
    s.floats["OffsetX"] = 0, s.floats["OffsetY"] = 0;
    EXPECT_EQ(QDXReadShadowFormat(shape, {}).type, -2);
    s.ints["Type"] = 2;
    r = QDXReadShadowFormat(shape, {});
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(r.obscured, 1u);
    EXPECT_EQ(r.color, RGB(1, 2, 3));
    // Its record: offsets in twips, transparency in percent.
    std::unique_ptr<CQDXShadowFormat> record(QDXMakeShadowFormat(r));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetHeader()->transparency, 50);
    QDXPptShapeKind line;
    line.type = 9;
    EXPECT_EQ(QDXReadShadowFormat(shape, line).type, 2); // lines have shadows, not fills
    line.type = 7;
    EXPECT_EQ(QDXReadShadowFormat(shape, line).type, -2);
    s.ints["Visible"] = 0;
    EXPECT_EQ(QDXReadShadowFormat(shape, {}).type, -2);
}

TEST_F(QDXPptShapeReadersTest, LinesWithMixedDashesAndMissingArrowheads)
{
    FakeNode& l = Node("Line");
    l.ints = {{"Visible", 1},
              {"Style", 1},
              {"DashStyle", -2},
              {"Pattern", -2},
              {"BeginArrowheadStyle", -2},
              {"BeginArrowheadLength", 3},
              {"EndArrowheadStyle", 2},
              {"EndArrowheadLength", 3}};
    l.floats = {{"Weight", 2}, {"Transparency", 0.25f}};
    l.colors = {{"ForeColor", RGB(9, 8, 7)}};
    CFakeObject shape = Shape();
    QDXPptLine r = QDXReadLineFormat(shape, {});
    // Both DashStyle and Pattern are -2, and the reader falls back to dash style 1.
    EXPECT_EQ(r.dashStyle, 1);
    // The begin arrowhead has style -2, so its offered length of 3 is dropped; the end arrowhead
    // has style 2 and keeps its 3.
    EXPECT_EQ(r.beginLength, 0u);
    EXPECT_EQ(r.endLength, 3u);
    EXPECT_EQ(r.foreColor, RGB(9, 8, 7));
    std::unique_ptr<CQDXStrokeLineFormat> record(QDXMakeLineFormat(r));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetHeader()->width, 40); // 2 points
    EXPECT_NE(record->GetArrowHeads(), nullptr);
    l.ints["Visible"] = 0;
    r = QDXReadLineFormat(shape, {});
    EXPECT_EQ(r.visible, 0u);
    EXPECT_EQ(r.dashStyle, -2);
    l.ints["Style"] = -2;
    // A Style of -2 outweighs Visible, which is still 0 here.
    EXPECT_EQ(QDXReadLineFormat(shape, {}).visible, 1u);
}

TEST_F(QDXPptShapeReadersTest, GradientFillsAndTheirTransparency)
{
    FakeNode& f = Node("Fill");
    f.ints = {{"Visible", 1}, {"Type", 3}, {"GradientColorType", 2}, {"GradientStyle", 1}, {"GradientVariant", 3}};
    f.floats = {{"Transparency", 0.5f}};
    f.colors = {{"ForeColor", RGB(255, 0, 0)}, {"BackColor", RGB(0, 0, 255)}};
    CFakeObject shape = Shape();
    QDXPptShapeKind v11;
    v11.version = 11;
    QDXPptFill r = QDXReadFillFormat(shape, v11);
    EXPECT_EQ(r.type, 3);
    ASSERT_EQ(r.gradient.stops.size(), 5u);
    EXPECT_EQ(r.gradient.stops[2].extra, 127);
    EXPECT_FLOAT_EQ(r.gradient.angle, 90);
    EXPECT_FLOAT_EQ(r.transparency, 0.5f);
    // A transparency above 1 is discarded, not clamped: 1.2 reads as 0, not 1.
    f.floats["Transparency"] = 1.2f;
    EXPECT_FLOAT_EQ(QDXReadFillFormat(shape, v11).transparency, 0);
    f.ints["Visible"] = 0;
    EXPECT_EQ(QDXReadFillFormat(shape, v11).type, -2);
    QDXPptShapeKind line;
    line.type = 9;
    // A line shape gets type 0, not the -2 of an invisible fill. Visible is still 0 at this point,
    // so the shape's kind takes precedence over it.
    EXPECT_EQ(QDXReadFillFormat(shape, line).type, 0);
}

TEST_F(QDXPptShapeReadersTest, AnimationAndActionSettings)
{
    FakeNode& a = Node("AnimationSettings");
    a.ints = {{"Animate", 1}, {"EntryEffect", 0}, {"AnimationOrder", 2}};
    CFakeObject shape = Shape();
    // Animate alone is not enough: with EntryEffect 0 the shape counts as not animated.
    EXPECT_EQ(QDXReadAnimationSettings(shape).animate, 0u);
    a.ints["EntryEffect"] = 257;
    a.floats = {{"AdvanceTime", 2.9f}};
    const QDXPptAnimationSettings settings = QDXReadAnimationSettings(shape);
    EXPECT_EQ(settings.animate, 1u);
    EXPECT_EQ(settings.order, 2);
    std::unique_ptr<CQDXAnimationSettings> record(QDXMakeAnimationSettings(settings, false, false));
    ASSERT_NE(record, nullptr);
    // The fraction is cut off before the seconds become milliseconds: 2.9 gives 2, then 2000, not
    // 2900.
    EXPECT_EQ(record->GetHeader()->advanceTime, 2000u);

    FakeNode& actions = Node("ActionSettings");
    // The index is part of the child's name: Item(1) feeds the click half of the pair and Item(2)
    // the over half.
    FakeNode& click = actions.Child("Item(1)");
    click.ints = {{"Action", 7}};
    click.Child("Hyperlink").texts = {{"SubAddress", u"256,3,Third"}};
    actions.Child("Item(2)").ints = {{"Action", 3}};
    QDXPptActionPair pair = QDXReadActionSettings(shape);
    EXPECT_EQ(pair.click.action, 14);
    // The second field of SubAddress, 3, counts slides from one and the record counts from zero,
    // so it becomes 2.
    EXPECT_EQ(pair.click.slideIndex, 2);
    EXPECT_EQ(pair.over.action, 3);
    // SubAddress is still set, so this shows that an Address wins: the same action 7 now gives 13
    // instead of 14.
    click.Child("Hyperlink").texts["Address"] = u"http://x";
    EXPECT_EQ(QDXReadActionSettings(shape).click.action, 13);
    click.children.clear();
    EXPECT_EQ(QDXReadActionSettings(shape).click.action, 255);
    actions.Child("Item(2)").ints["Action"] = 9;
    EXPECT_EQ(QDXReadActionSettings(shape).over.action, -2);
}

// A step whose call fails leaves its record empty and the others read; nothing stays held.
TEST_F(QDXPptShapeReadersTest, AThrowingStepLeavesTheOthersRunning)
{
    Node("Line").ints = {{"Visible", 1}, {"Style", 1}, {"DashStyle", 1}};
    Node("Shadow").ints = {{"Visible", 1}, {"Type", 2}};
    // Raises midway: Visible and Type can be read, Obscured cannot. The expected type of -2 shows
    // that the Type of 2 does not survive the failure.
    Node("Shadow").throws = {"Obscured"};
    Node("ThreeD").ints = {{"Visible", 1}, {"PresetThreeDFormat", 3}};
    m_shape->throws = {"Fill"};
    CFakeObject shape = Shape();
    const QDXPptShapeFormats f = QDXReadShapeFormats(shape, {});
    // Fill fails when its child is fetched and Shadow while its values are read; each counts as
    // one failed step.
    EXPECT_EQ(f.failedSteps, 2);
    EXPECT_EQ(f.line.dashStyle, 1);
    // The empty fill has type 0 whereas the empty shadow has -2, so the two defaults are not
    // interchangeable.
    EXPECT_EQ(f.fill.type, 0);
    EXPECT_EQ(f.shadow.type, -2);
    EXPECT_EQ(f.threeD.preset, 3);
    EXPECT_EQ(m_live, 0);
}

using QDXPptMediaTest = CQDXTestFolder;

TEST_F(QDXPptMediaTest, SoundsGetTheirLengthAndSizeMoviesTheirSize)
{
    const std::string wave = NativePath("s.wav");
    ASSERT_TRUE(KwTestSoxTone(wave, 11025, 1.5, 440));
    const std::string path = KwPlatformFromNativePath(wave.c_str());
    const QDXPptMedia sound = QDXReadLinkedMedia(2, 1, path.c_str());
    EXPECT_EQ(sound.valid, 1u);
    EXPECT_EQ(sound.lengthMs, 1500);
    EXPECT_EQ(sound.fileSize, ReadBytes(wave).size());
    const QDXPptMedia asMidi = QDXReadLinkedMedia(2, 2, path.c_str());
    EXPECT_EQ(asMidi.lengthMs, 0); // not a MIDI file
    const QDXPptMedia movie = QDXReadLinkedMedia(3, 1, path.c_str());
    // Media type 3 ignores the sound type of 1 passed in and reads no length, but the file size is
    // still filled in.
    EXPECT_EQ(movie.soundType, 0);
    EXPECT_EQ(movie.lengthMs, 0);
    EXPECT_EQ(movie.fileSize, sound.fileSize);
    const std::string missing = Path("missing.wav");
    // A missing file gives size 0 in the record, while the size function on its own answers -1, so
    // the failure value must not reach the record.
    EXPECT_EQ(QDXReadLinkedMedia(2, 1, missing.c_str()).fileSize, 0u);
    EXPECT_EQ(QDXGetMediaFileSize(missing.c_str()), -1);
    EXPECT_EQ(QDXReadMediaFileTimeLength(path.c_str(), 3), 0);
}

} // namespace
