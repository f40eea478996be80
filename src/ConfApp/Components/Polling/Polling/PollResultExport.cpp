// The result export of a poll's data manager (declared with the data manager): a UTF-16LE text file of tab-
// separated cells. Cells that come from peers (names, answers, paper texts) are cleaned: tabs and line breaks
// become spaces, so rows and columns stay as they are, and a cell that a spreadsheet would take for a formula
// (= + - @ first) gets a "'" in front.
#include <cstdio>
#include <string>

#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "PollDataMgr.h"
#include "PollingText.h"
#include "PollingResources.h"

namespace {

// Lengths here count UTF-16 units, not bytes. A flush follows once an append leaves more than 3896
// units, so 200 of the reserved 4096 remain for the append that crosses the mark; a longer one
// only makes the string grow.
constexpr size_t kLineBuffer = 4096;
constexpr size_t kFlushAt = 3896;
constexpr size_t kCellField = 512;

// Widens byte by byte, which is right only for ASCII such as the numbers formatted here; texts of
// a paper or voter go through PollWide instead.
std::u16string Ascii(const std::string& aText)
{
    return std::u16string(aText.begin(), aText.end());
}

std::u16string Clean(std::u16string aText)
{
    for (char16_t& unit : aText) {
        if (unit == u'\t' || unit == u'\r' || unit == u'\n')
            unit = u' ';
    }
    // Looked at after the replacement above, on the first character only: "-5" becomes "'-5",
    // while "3-5" stays as it is.
    if (!aText.empty() && (aText[0] == u'=' || aText[0] == u'+' || aText[0] == u'-' || aText[0] == u'@'))
        aText.insert(aText.begin(), u'\'');
    return aText;
}

// A cell formatted into a field of 512 wide characters: longer ones are cut to what the field holds.
std::u16string Field(std::u16string aCell)
{
    // Leaves at most 511 units. Callers clean first, so an added apostrophe counts towards the
    // limit; the question type label is appended later and is not cut.
    if (aCell.size() > kCellField - 1)
        aCell.resize(kCellField - 1);
    return aCell;
}

// The statistics cells of a choice: the share of voters in percent and the count.
std::u16string ChoiceStat(const CPollDataMgr& aManager, UINT aQuestion, BYTE aChoice)
{
    // Both stay zero when the choice has no statistics item, and the share also when there are no
    // voters, which avoids a division by zero.
    DWORD count = 0;
    float share = 0.0f;
    if (const CVoteStatisticsItem* item = aManager.GetSelStatItem(aQuestion, aChoice)) {
        count = item->m_dwCount;
        if (aManager.GetVoterNum() != 0)
            share = static_cast<float>(count) / static_cast<float>(aManager.GetVoterNum());
    }
    char cell[120];
    // With 3 of 4 voters this gives a tab, "%75.00", a tab and "3". The leading tab is included,
    // so the caller adds none.
    std::snprintf(cell, sizeof(cell), "\t%%%5.2f\t%u", static_cast<double>(share * 100.0f), count);
    return Ascii(cell);
}

// Writes the buffer as it fills; the first write error is kept. The buffer's UTF-16 units are written as they lie in
// memory, which is little-endian here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the export writes UTF-16LE from memory");
// It neither flushes nor closes on destruction: its user calls Flush last, then reads Failed, and
// closes the handle itself.
class CExportWriter
{
public:
    explicit CExportWriter(HANDLE aFile) : m_hFile(aFile) { m_buffer.reserve(kLineBuffer); }

    void Add(const char16_t* aText, size_t aLength)
    {
        m_buffer.append(aText, aLength);
        if (m_buffer.size() > kFlushAt)
            Flush();
    }
    void Add(const std::u16string& aText) { Add(aText.data(), aText.size()); }
    // For literals: N counts the terminating zero, which must not reach the file, so N - 1 units
    // are added.
    template <size_t N>
    void Add(const char16_t (&aText)[N])
    {
        Add(aText, N - 1);
    }
    void Flush()
    {
        if (m_buffer.empty())
            return;
        DWORD bytes = static_cast<DWORD>(m_buffer.size() * 2);
        DWORD written = 0;
        // A short write counts as a failure too. The buffer is emptied either way, so a failed
        // block is not tried again and later blocks are still attempted.
        if (!WriteFile(m_hFile, m_buffer.data(), bytes, &written, nullptr) || written != bytes)
            m_bFailed = true;
        m_buffer.clear();
    }
    bool Failed() const { return m_bFailed; }

private:
    HANDLE m_hFile;
    std::u16string m_buffer;
    bool m_bFailed = false;
};

} // namespace

// Writes one row per choice and one per text question. Four cells come first (question, choice,
// share, count), then one for each entry of m_Answers. Every loop over m_Answers must keep the
// same order, or the cells no longer stand under their voter's name. Returns 0, or -1 when the
// file could not be created, written or closed.
int CPollDataMgr::WriteResultToFile(const CKwString& aPath)
{
    std::u16string widePath = PollWide(aPath);
    std::string path = KwUtf16ToUtf8(widePath.data(), widePath.size());
    // An existing file at the path is replaced; others may read it meanwhile but not write.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        KW_ERROR_TRACE("CPollDataMgr::WriteResultToFile, cannot create the file, error " << GetLastError());
        return -1;
    }
    CExportWriter out(file);
    // The byte order mark has to be the very first unit; it lies in the file as FF FE and marks
    // the text as UTF-16LE.
    out.Add(std::u16string(1, char16_t(0xFEFF)) + PollingLoadString(IDS_POLL_EXPORT_HEADER));
    for (const CPollAnswer* answer : m_Answers)
        out.Add(u"\t" + Clean(PollWide(answer->m_strVoterName)));
    out.Add(u"\r\n");
    const CPollPaper* paper = GetPaper();
    // Without a paper only the header row is written, and the result can still be 0.
    UINT questions = paper != nullptr ? static_cast<UINT>(paper->m_Questions.size()) : 0;
    for (UINT q = 0; q < questions; ++q) {
        const CQuestion* question = paper->m_Questions[q];
        std::u16string head = Field(Ascii(std::to_string(q + 1)) + u"." + Clean(PollWide(question->m_strDescription)));
        // A question without choices whose type is not 2 gets no row, but its number is used up,
        // so the numbers keep matching the paper's positions.
        if (question->HasChoices()) {
            if (question->m_Items.empty()) {
                out.Add(head + u"\r\n");
                continue;
            }
            UINT label = question->m_wType == 0 ? IDS_POLL_SINGLE_CHOICE : IDS_POLL_MULTIPLE_CHOICE;
            out.Add(head + u"(" + PollingLoadString(label) + u")");
            // Stops after 26 choices, since the letters run from A to Z.
            for (size_t j = 0; j < question->m_Items.size() && j < 26; ++j) {
                char16_t letter = static_cast<char16_t>(u'A' + j);
                out.Add(u"\t" +
                        Field(std::u16string(1, letter) + u"." + Clean(PollWide(question->m_Items[j]->m_strText))));
                out.Add(ChoiceStat(*this, q, static_cast<BYTE>(j)));
                for (const CPollAnswer* answer : m_Answers) {
                    const CQuestionKey* key = answer->GetKey(static_cast<int>(q));
                    // Bit j of the value stands for choice j: the value 5 (binary 101) gives 1 for
                    // A and C and 0 for B. A missing or text key gives 0.
                    bool picked = key != nullptr && !key->IsText() && j < 32 && (key->m_dwValue >> j & 1u) != 0;
                    out.Add(picked ? u"\t1" : u"\t0", 2);
                }
                // The question cell is filled in the first choice's row only; the next row begins
                // with a tab, which leaves that cell empty.
                out.Add(u"\r\n");
            }
        } else if (question->m_wType == 2) {
            // The three tabs pass over the choice, share and count cells, so that the answers
            // start in the fifth column as in the choice rows.
            out.Add(head + u"(" + PollingLoadString(IDS_POLL_TEXT_QUESTION) + u")\t\t\t");
            for (const CPollAnswer* answer : m_Answers) {
                const CQuestionKey* key = answer->GetKey(static_cast<int>(q));
                // The empty cell is still needed: without it the following voters' answers would
                // move one column to the left.
                if (key == nullptr || !key->IsText()) {
                    out.Add(u"\t");
                    continue;
                }
                // Quotes are doubled inside the quoted cell: say "hi" is written as "say ""hi""".
                std::u16string quoted;
                for (char16_t unit : Clean(PollWide(key->m_strText))) {
                    quoted += unit;
                    if (unit == u'"')
                        quoted += u'"';
                }
                out.Add(u"\t\"" + quoted + u"\"");
            }
            out.Add(u"\r\n");
        }
    }
    // The rest of the buffer must go out before the handle is closed, and Failed is final only
    // after this.
    out.Flush();
    bool closed = CloseHandle(file) != FALSE;
    if (out.Failed() || !closed) {
        KW_ERROR_TRACE("CPollDataMgr::WriteResultToFile, the file was not written whole");
        return -1;
    }
    return 0;
}

// Appends to aLine without clearing it. The share is taken of the answers held, not of GetVoterNum
// as in the file export: 1 of 8 appends ",12.50%,1".
void CPollDataMgr::AddCountInfo(CKwString& aLine, DWORD aQuestion, BYTE aChoice) const
{
    DWORD count = 0;
    float share = 0.0f;
    if (const CVoteStatisticsItem* item = GetSelStatItem(aQuestion, aChoice)) {
        count = item->m_dwCount;
        if (!m_Answers.empty())
            share = static_cast<float>(count) / static_cast<float>(m_Answers.size());
    }
    char cell[64];
    std::snprintf(cell, sizeof(cell), ",%5.2f%%,%u", static_cast<double>(share * 100.0f), count);
    aLine += cell;
}

// Doubles each double quote and leaves commas alone; the enclosing quotes are not added. aOut is
// cleared before aText is read, so the two must be different strings. The result is always 0.
int CPollDataMgr::EscapeComma(const CKwString& aText, CKwString& aOut) const
{
    aOut.clear();
    for (char c : aText) {
        aOut += c;
        if (c == '"')
            aOut += '"';
    }
    return 0;
}
