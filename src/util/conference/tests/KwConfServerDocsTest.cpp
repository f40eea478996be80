// What the conference server keeps of a document-sharing session for its newcomers: the units that announced
// documents, pages and annotations, less what was closed, removed or cleared, as enrol information.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DsPduAll.h"
#include "KwConfServerDocs.h"

namespace {

template <class TUnit>
std::string DsBytes(TUnit aUnit, const std::string& aAfter = std::string())
{
    CZMMemArchive archive(4096);
    aUnit.SerializeToArchive(archive);
    return std::string(reinterpret_cast<const char*>(archive.GetBuffer()), archive.GetArchiveSize()) + aAfter;
}

std::string DsDoc(BYTE aAction, UINT aID, const char* aTitle = "t")
{
    return DsBytes(CDsPduPDDocumentV25(aAction, 0x01200105, aID, 0, 5, CKwString(aTitle)));
}

std::string DsPage(UINT aDoc, UINT aPage, UINT aBody = 0)
{
    return DsBytes(CDsPduPDPageV25(1, aPage, aBody, aDoc, 4200, 5940, 0));
}

std::string DsNote(BYTE aAction, UINT aDoc, UINT aPage, UINT aID, UINT aNode = 0x01200105)
{
    return DsBytes(CDsPduAnnotation(161, aAction, aPage, aDoc, aID, aNode, 0), aAction == 1 ? "object" : "");
}

struct CDsInfo
{
    BYTE m_Attention;
    BYTE m_Type;
    DWORD m_Count;
    std::string m_Data;
};

std::vector<CDsInfo> DsReadInfo(const std::vector<std::string>& aUnits)
{
    std::vector<CDsInfo> out;
    for (const std::string& bytes : aUnits) {
        CZMMemArchive archive(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                              static_cast<DWORD>(bytes.size()), 0);
        CDsPduEnrollServerInfo info;
        info.SerializeFromArchive(archive);
        EXPECT_TRUE(archive.IsGood());
        out.push_back({info.GetAttention(), info.GetDataType(), info.GetDataCount(),
                       std::string(reinterpret_cast<const char*>(info.GetInfoData()), info.GetDataLength())});
    }
    return out;
}

} // namespace

TEST(KwConfServerDocsTest, NewcomersLearnWhatIsStillOpen)
{
    struct Case
    {
        const char* m_Name;
        std::vector<std::string> m_Units;
        std::string m_Documents; // data type 1
        std::string m_Annotations; // data type 2, none when empty
    };
    const Case cases[] = {
        {"nothing kept", {}, "", ""},
        {"a document with its pages",
         {DsDoc(1, 7), DsPage(7, 1), DsPage(7, 2)},
         DsDoc(1, 7) + DsPage(7, 1) + DsPage(7, 2),
         ""},
        {"documents in order, a page announced again replaces the first",
         {DsDoc(1, 7), DsDoc(1, 8), DsPage(8, 1), DsPage(7, 1, 9), DsPage(7, 1, 10)},
         DsDoc(1, 7) + DsPage(7, 1, 10) + DsDoc(1, 8) + DsPage(8, 1),
         ""},
        {"a closed and a removed document go with their pages and annotations",
         {DsDoc(1, 7), DsPage(7, 1), DsNote(1, 7, 1, 3), DsDoc(1, 8), DsDoc(3, 7), DsDoc(1, 9), DsDoc(5, 9)},
         DsDoc(1, 8),
         ""},
        {"a page of an unknown document is not kept", {DsPage(7, 1), DsDoc(1, 8)}, DsDoc(1, 8), ""},
        {"annotations less the deleted and the cleared",
         {DsDoc(1, 7), DsPage(7, 1), DsPage(7, 2), DsNote(1, 7, 1, 1), DsNote(1, 7, 1, 2, 0x01200201),
          DsNote(1, 7, 2, 3), DsNote(1, 7, 2, 4), DsNote(2, 7, 2, 3), DsNote(3, 7, 1, 0, 0x01200105)},
         DsDoc(1, 7) + DsPage(7, 1) + DsPage(7, 2),
         DsNote(1, 7, 1, 2, 0x01200201) + DsNote(1, 7, 2, 4)},
        {"clearing a page takes all of it",
         {DsDoc(1, 7), DsNote(1, 7, 1, 1), DsNote(1, 7, 1, 2), DsNote(7, 7, 1, 0)},
         DsDoc(1, 7),
         ""},
        {"units cut short and other kinds change nothing",
         {DsDoc(1, 7), DsDoc(3, 7).substr(0, 9), DsBytes(CDsPduSyncV25(5, 7, 1, 2)), std::string("\x02\x28", 2)},
         DsDoc(1, 7),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CKwConfServerDocs docs;
        for (const std::string& unit : c.m_Units)
            docs.OnUnit(unit);
        std::vector<CDsInfo> info = DsReadInfo(docs.EnrolInfo());
        ASSERT_EQ(info.size(), c.m_Annotations.empty() ? 1u : 2u);
        EXPECT_EQ(info[0].m_Type, 1);
        // With nothing to tell, the unit only makes the newcomer upload its own state.
        EXPECT_EQ(info[0].m_Attention, c.m_Documents.empty() ? 1 : 0);
        EXPECT_EQ(info[0].m_Data, c.m_Documents);
        if (info.size() == 2) {
            EXPECT_EQ(info[1].m_Type, 2);
            EXPECT_EQ(info[1].m_Attention, 0);
            EXPECT_EQ(info[1].m_Data, c.m_Annotations);
        }
    }
}
