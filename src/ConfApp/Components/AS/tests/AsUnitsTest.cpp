// The component's own units as bytes: each layout pinned by a table and read back, the string limit the stream
// sets (which the clipboard's size check lets through), and units too short for their layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsUnits.h"

namespace {

// Drives AsWriteUnit, AsReadUnit and AsUnitType directly, with no session or manager. One test
// writes a filled unit of each of seven types, compares the result with bytes spelled out by hand
// and reads it back; the others try text lengths around the limit and input cut short. What they
// share is Bytes, which makes one byte of each integer, so zeros in the middle of a unit are kept.
std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string s;
    for (int b : aBytes)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(AsUnitsTest, EachUnitHasItsLayoutAndReadsBack)
{
    struct Case
    {
        CAsUnit m_unit;
        std::string m_bytes;
    };
    CAsUnit share;
    share.m_Type = AS_UNIT_SHARE;
    share.m_Id = 0x01020304;
    share.m_State = AS_SHARE_STOP;
    CAsUnit input;
    input.m_Type = AS_UNIT_INPUT;
    input.m_Bytes = "ab";
    CAsUnit clip;
    clip.m_Type = AS_UNIT_CLIPBOARD;
    clip.m_Bytes = "hi";
    CAsUnit comment;
    comment.m_Type = AS_UNIT_COMMENT;
    comment.m_Op = AS_COMMENT_REPLACE;
    comment.m_Node = 0x11;
    comment.m_Object = 0x22;
    comment.m_Bytes = "x";
    CAsUnit control;
    control.m_Type = AS_UNIT_CONTROL;
    control.m_Subtype = 3;
    control.m_Flag = 1;
    control.m_Sequence = 0xAABBCCDD;
    CAsUnit notify;
    notify.m_Type = AS_UNIT_NOTIFY;
    notify.m_State = AS_NOTIFY_CLOSE;
    CAsUnit channel;
    channel.m_Type = AS_UNIT_CHANNEL;
    channel.m_State = 1;
    channel.m_Sid = CQuenSID(0x01000203);
    // Every row opens with the type in four bytes, low byte first. Other numbers run the same way:
    // the share's id 0x01020304 comes out as 4, 3, 2, 1. A text follows its two-byte length and
    // has no terminator, so "ab" is 2, 0, 'a', 'b'. The 1 before the clipboard's length is written
    // although the test sets only that unit's type and text.
    const std::vector<Case> cases = {
        {share, Bytes({103, 0, 0, 0, 4, 3, 2, 1, 1})},
        {input, Bytes({104, 0, 0, 0, 2, 0, 'a', 'b'})},
        {clip, Bytes({105, 0, 0, 0, 1, 2, 0, 'h', 'i'})},
        {comment, Bytes({106, 0, 0, 0, 3, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 1, 0, 'x'})},
        {control, Bytes({107, 0, 0, 0, 3, 1, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0})},
        {notify, Bytes({108, 0, 0, 0, 1})},
        {channel, Bytes({109, 0, 0, 0, 1, 3, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        std::string bytes;
        ASSERT_EQ(0, AsWriteUnit(c.m_unit, bytes)) << c.m_unit.m_Type;
        EXPECT_EQ(c.m_bytes, bytes) << c.m_unit.m_Type;
        CAsUnit back;
        ASSERT_EQ(0, AsReadUnit(bytes.data(), static_cast<DWORD>(bytes.size()), back)) << c.m_unit.m_Type;
        // Fields that a layout does not carry are compared too. They match because both units
        // start from the same defaults, so a reader that stores a value in the wrong field fails
        // here.
        EXPECT_EQ(c.m_unit.m_Type, back.m_Type);
        EXPECT_EQ(c.m_unit.m_Id, back.m_Id);
        EXPECT_EQ(c.m_unit.m_State, back.m_State);
        EXPECT_EQ(c.m_unit.m_Op, back.m_Op);
        EXPECT_EQ(c.m_unit.m_Node, back.m_Node);
        EXPECT_EQ(c.m_unit.m_Object, back.m_Object);
        EXPECT_EQ(c.m_unit.m_Subtype, back.m_Subtype);
        EXPECT_EQ(c.m_unit.m_Flag, back.m_Flag);
        EXPECT_EQ(c.m_unit.m_Sequence, back.m_Sequence);
        EXPECT_EQ(c.m_unit.m_Bytes, back.m_Bytes);
        EXPECT_EQ(c.m_unit.m_Sid.GetBuffer(), back.m_Sid.GetBuffer());
    }
}

TEST(AsUnitsTest, TextsFromTheStreamsLimitOnAreNotWritten)
{
    // The clipboard lets 1 to 32768 bytes through its size check; the stream refuses 0x7FFF and more.
    const struct
    {
        // 32766 is the last length that is written. 32768 passes the clipboard's own check and
        // still fails here.
        size_t m_length;
        int m_result;
    } cases[] = {
        {0, 0}, {1, 0}, {32766, 0}, {32767, AS_ERROR_FAILURE}, {32768, AS_ERROR_FAILURE}, {40000, AS_ERROR_FAILURE}};
    for (const auto& c : cases) {
        CAsUnit clip;
        clip.m_Type = AS_UNIT_CLIPBOARD;
        clip.m_Bytes.assign(c.m_length, 'a');
        // The preset text shows that a refused write leaves the output alone. A successful one
        // must replace it and not append: an empty text gives exactly 7 bytes, 32766 characters
        // give 32773.
        std::string bytes = "untouched";
        EXPECT_EQ(c.m_result, AsWriteUnit(clip, bytes)) << c.m_length;
        if (c.m_result != 0)
            EXPECT_EQ("untouched", bytes) << c.m_length;
        else
            EXPECT_EQ(4 + 1 + 2 + c.m_length, bytes.size());
    }
    CAsUnit engine;
    engine.m_Type = AS_UNIT_PICTURE;
    std::string bytes;
    EXPECT_EQ(AS_ERROR_FAILURE, AsWriteUnit(engine, bytes)) << "the engine writes its own units";
}

TEST(AsUnitsTest, ShortUnitsAreRefused)
{
    // 0x67 is 103, a share unit's type, but a type needs all four bytes. A null pointer gives 0 as
    // well, even with a length of 8.
    EXPECT_EQ(0u, AsUnitType("\x67\x00\x00", 3)) << "three bytes count as type 0";
    EXPECT_EQ(0u, AsUnitType(nullptr, 8));
    // Four bytes are enough for the type; whether a body follows is not looked at.
    EXPECT_EQ(115u, AsUnitType("\x73\x00\x00\x00", 4));
    // Each row has a complete, known type, so it is the body that gets it refused. The last two
    // end right after the type and two bytes into the identifier.
    const std::vector<std::string> shorts = {
        Bytes({103, 0, 0, 0, 1, 2, 3, 4}), // no state
        Bytes({104, 0, 0, 0, 5, 0, 'a'}), // the string's length runs past the end
        Bytes({107, 0, 0, 0, 3, 1, 0, 0}), // half a flag
        Bytes({108, 0, 0, 0}),
        Bytes({109, 0, 0, 0, 1, 3, 2}),
    };
    for (const std::string& unit : shorts) {
        CAsUnit back;
        EXPECT_EQ(AS_ERROR_FAILURE, AsReadUnit(unit.data(), static_cast<DWORD>(unit.size()), back)) << unit.size();
    }
}

} // namespace
