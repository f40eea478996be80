// Comments over the shared screen: the object map's order, what received units 106 do to it, what the host
// callbacks make of the local user's drawing, and the viewer canvas drawing them over the picture with its right
// to comment given and taken back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CAsComment.h"
#include "KwTestLogProbe.h"

namespace {

// A line's record as the annotation library writes it: type 0xA1, its id, its owner, two points, style, width,
// colour.
std::string LineRecord(DWORD aId, DWORD aOwner, POINT aFrom, POINT aTo)
{
    std::string bytes(36, '\0');
    const DWORD type = 0xA1;
    std::memcpy(&bytes[0], &type, 4);
    std::memcpy(&bytes[4], &aId, 4);
    std::memcpy(&bytes[8], &aOwner, 4);
    std::memcpy(&bytes[12], &aFrom.x, 4);
    std::memcpy(&bytes[16], &aFrom.y, 4);
    std::memcpy(&bytes[20], &aTo.x, 4);
    std::memcpy(&bytes[24], &aTo.y, 4);
    bytes[28] = 0;
    bytes[29] = 3;
    bytes[35] = static_cast<char>(0xFF);
    return bytes;
}

CAsUnit CommentUnit(BYTE aOp, DWORD aOwner, DWORD aId, const std::string& aBytes = std::string())
{
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = aOp;
    unit.m_Node = aOwner;
    unit.m_Object = aId;
    unit.m_Bytes = aBytes;
    return unit;
}

class CAsCommentMapTest : public ::testing::Test
{
protected:
    CAsCommentMapTest()
        : m_Map("CAsBrowseCanvas::", CAsCommentHost{[this] { return m_Local; }, [this] { ++m_Repaints; },
                                                    [this](const CAsUnit& aUnit) { m_Sent.push_back(aUnit); }})
    {}
    void Line(BYTE aOp, DWORD aOwner, DWORD aId)
    {
        m_Map.Receive(CommentUnit(aOp, aOwner, aId, LineRecord(aId, aOwner, POINT{1, 2}, POINT{30, 40})));
    }
    std::vector<std::pair<int32_t, uint32_t>> Keys() const
    {
        std::vector<std::pair<int32_t, uint32_t>> keys;
        for (const auto& entry : m_Map.Objects())
            keys.emplace_back(entry.first.m_Owner, entry.first.m_Id);
        return keys;
    }

    DWORD m_Local = 0x200;
    int m_Repaints = 0;
    std::vector<CAsUnit> m_Sent;
    CAsCommentMap m_Map;
};

TEST_F(CAsCommentMapTest, ObjectsAreDrawnByOwnerThenIdWhateverTheirArrival)
{
    Line(AS_COMMENT_ADD, 0x300, 2);
    Line(AS_COMMENT_ADD, 0x100, 9);
    Line(AS_COMMENT_ADD, 0x300, 1);
    Line(AS_COMMENT_ADD, 0x80000000u, 5); // a negative owner as a signed number comes first
    Line(AS_COMMENT_ADD, 0x100, 0xFFFFFFF0u); // ids compare unsigned
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{
                  {INT32_MIN, 5}, {0x100, 9}, {0x100, 0xFFFFFFF0u}, {0x300, 1}, {0x300, 2}}),
              Keys());
    EXPECT_EQ(5, m_Repaints);
    EXPECT_TRUE(m_Sent.empty()) << "received units are not sent on";
}

TEST_F(CAsCommentMapTest, ReceivedUnitsAddReplaceDeleteAndClear)
{
    struct Step
    {
        const char* m_what;
        BYTE m_op;
        DWORD m_owner, m_id;
        bool m_withObject;
        size_t m_count; // objects afterwards
        const char* m_line;
    };
    const Step steps[] = {
        {"a change for an unknown key adds it", AS_COMMENT_REPLACE, 0x100, 1, true, 1, nullptr},
        {"an add", AS_COMMENT_ADD, 0x200, 1, true, 2, nullptr},
        {"a change replaces", AS_COMMENT_REPLACE, 0x200, 1, true, 2, nullptr},
        {"an object that cannot be rebuilt is dropped and its key goes", AS_COMMENT_REPLACE, 0x200, 1, false, 1,
         "an object that cannot be rebuilt dropped"},
        {"a delete of an unknown key only repaints", AS_COMMENT_DELETE, 0x900, 7, false, 1, nullptr},
        {"another owner's object", AS_COMMENT_ADD, 0x300, 4, true, 2, nullptr},
        {"clear one owner", AS_COMMENT_CLEAR, 0x100, 0, false, 1, "CAsBrowseCanvas::Clear All Comments Of User256"},
        {"a delete", AS_COMMENT_DELETE, 0x300, 4, false, 0, nullptr},
        {"again one", AS_COMMENT_ADD, 0x300, 5, true, 1, nullptr},
        {"clear all", AS_COMMENT_CLEAR, 0, 0, false, 0, "CAsBrowseCanvas::Clear All User Comments."},
    };
    int repaints = 0;
    for (const Step& s : steps) {
        CKwTestLogProbe probe;
        if (s.m_withObject)
            Line(s.m_op, s.m_owner, s.m_id);
        else
            m_Map.Receive(CommentUnit(s.m_op, s.m_owner, s.m_id, s.m_op == AS_COMMENT_REPLACE ? "xx" : ""));
        EXPECT_EQ(s.m_count, m_Map.Objects().size()) << s.m_what;
        EXPECT_EQ(++repaints, m_Repaints) << "every unit repaints: " << s.m_what;
        if (s.m_line != nullptr)
            EXPECT_EQ(1u, probe.CountContaining(s.m_line)) << s.m_what;
    }
    EXPECT_TRUE(m_Sent.empty());
}

TEST_F(CAsCommentMapTest, TheLocalUsersDrawingGoesOutAsUnits)
{
    CAsCommentSink sink(m_Map, [] { return static_cast<HWND>(nullptr); });
    CAtnObjectBase* object = nullptr;
    const std::string record = LineRecord(7, m_Local, POINT{5, 5}, POINT{50, 60});
    ASSERT_TRUE(IAnnotationMgr::CreateAtnObject(reinterpret_cast<const BYTE*>(record.data()),
                                                static_cast<unsigned long>(record.size()), object));
    ASSERT_NE(nullptr, object);
    object->SetUserNodeID(m_Local);
    const DWORD id = object->GetObjectID();

    // The callbacks in their order: 1 to 5 are the host's drawing, 6 to 11 the objects, 12 and 13 repaints.
    RECT rect{1, 1, 1, 1};
    sink.GetDrawingRect(rect);
    EXPECT_EQ(0, rect.right) << "no window, no rectangle";
    sink.OnAtnObjectAdded(0, nullptr);
    EXPECT_TRUE(m_Sent.empty()) << "no object, nothing";
    sink.OnAtnObjectAdded(0, object);
    ASSERT_EQ(1u, m_Sent.size());
    EXPECT_EQ(AS_COMMENT_ADD, m_Sent[0].m_Op);
    EXPECT_EQ(m_Local, m_Sent[0].m_Node);
    EXPECT_EQ(id, m_Sent[0].m_Object);
    std::string bytes;
    object->SerializeToBuffer(bytes);
    EXPECT_EQ(bytes, m_Sent[0].m_Bytes);
    EXPECT_EQ(object, sink.FindAtnObject(0, id));
    EXPECT_EQ(nullptr, sink.FindAtnObject(0, id + 1));
    const POINT on{5, 5};
    EXPECT_EQ(object, sink.HitAtnObject(0, &on));
    const POINT off{400, 5};
    EXPECT_EQ(nullptr, sink.HitAtnObject(0, &off));
    sink.OnAtnObjectChanged(0, 0, object);
    ASSERT_EQ(2u, m_Sent.size());
    EXPECT_EQ(AS_COMMENT_REPLACE, m_Sent[1].m_Op);
    EXPECT_EQ(1u, m_Map.Objects().size());
    sink.RemoveAtnObject(0, id);
    ASSERT_EQ(3u, m_Sent.size());
    EXPECT_EQ(AS_COMMENT_DELETE, m_Sent[2].m_Op);
    EXPECT_TRUE(m_Sent[2].m_Bytes.empty());
    EXPECT_TRUE(m_Map.Empty());
    object->ReleaseObject();

    // Palette command 1 clears only the local user's objects, and tells everyone.
    Line(AS_COMMENT_ADD, m_Local, 1);
    Line(AS_COMMENT_ADD, 0x300, 2);
    sink.OnAtnCommand(1, nullptr, nullptr);
    ASSERT_EQ(4u, m_Sent.size());
    EXPECT_EQ(AS_COMMENT_CLEAR, m_Sent[3].m_Op);
    EXPECT_EQ(m_Local, m_Sent[3].m_Node);
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{0x300, 2}}), Keys());
    int saves = 0;
    sink.m_Save = [&] { ++saves; };
    sink.OnAtnCommand(2, nullptr, nullptr);
    sink.OnAtnCommand(3, nullptr, nullptr);
    EXPECT_EQ(1, saves);
    EXPECT_EQ(4u, m_Sent.size());
}

} // namespace
