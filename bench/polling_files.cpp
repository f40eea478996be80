// Answers counted into a paper of 100 four-choice and 5 text questions at 10, 100 and 1,000 answers, beside
// counting the same picks into a flat array; the paper file and the result export beside their floors: a 100-question paper of 10 choices each saved and
// loaded through the XML document object beside expat parsing the same file with no handlers; an export of 1,000
// answers to 100 questions beside one write of the file's bytes.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "KwPlatformCom.h"
#include "PollStatistics.h"
#include "PollingTestKit.h"
#include "XMLTool.h"

namespace {

// mkdtemp writes the final name into the array it is given, so the pattern is a writable local,
// copied into the string before it goes out of scope. This runs before main, and the benchmarks
// then share the folder under different file names.
const std::string kFolder = [] {
    char pattern[] = "/tmp/pollbenchXXXXXX";
    return std::string(mkdtemp(pattern));
}();

void FillPaper(CPollPaper& aPaper)
{
    aPaper.m_strSubject = PollText(u"A paper of a hundred questions");
    for (int q = 0; q < 100; ++q)
        PollAddQuestion(aPaper, 0, u"Which of these ten is the one you would pick?", 1,
                        {u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine", u"ten"});
}

// Turns each byte into one code unit, which is right for ASCII only. The folder pattern and the
// file names here keep to that.
std::u16string Wide(const std::string& aPath)
{
    return std::u16string(aPath.begin(), aPath.end());
}

// Binary mode keeps the bytes and their count exact. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_PaperSaveAndLoad(benchmark::State& aState)
{
    CoInitialize(nullptr);
    CPollPaper paper;
    FillPaper(paper);
    CXMLTool tool;
    const std::u16string path = Wide(kFolder + "/paper.xml");
    for (auto _ : aState) {
        tool.SavePaperToXml(&paper, path.c_str());
        // A new paper for each pass, so nothing is left from the load before. Making and
        // destroying it is part of the time.
        CPollPaper back;
        tool.LoadPaperFromXml(&back, path.c_str());
        benchmark::DoNotOptimize(back.m_Questions.size());
    }
    CoUninitialize();
}

void BM_ExpatParseAndWrite(benchmark::State& aState)
{
    CoInitialize(nullptr);
    CPollPaper paper;
    FillPaper(paper);
    CXMLTool tool;
    const std::string path = kFolder + "/floor.xml";
    // Saved once outside the loop from the same paper as above, so the floor handles the content
    // that the XML tool produces.
    tool.SavePaperToXml(&paper, Wide(path).c_str());
    const std::string bytes = ReadAll(path);
    for (auto _ : aState) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the next one reads the file back.
        std::ofstream(path, std::ios::binary) << bytes;
        const std::string read = ReadAll(path);
        XML_Parser parser = XML_ParserCreate(nullptr);
        // XML_TRUE marks this as the last piece of input, so expat also checks that the document
        // is complete.
        benchmark::DoNotOptimize(XML_Parse(parser, read.data(), int(read.size()), XML_TRUE));
        XML_ParserFree(parser);
    }
    CoUninitialize();
}

// Fills the manager with 1,000 answers and raises the counts directly instead of going through
// PollTakeAnswer. The key and the count must name the same choice, or the answers and the
// statistics would disagree. As 1,000 divides by 4, each choice of each question ends up with 250
// picks.
CPollDataMgr& Answered(CPollDataMgr& aManager)
{
    CPollPaper* paper = new CPollPaper();
    for (int q = 0; q < 100; ++q)
        PollAddQuestion(*paper, 0, u"Which of four?", 1, {u"a", u"b", u"c", u"d"});
    aManager.SetPaper(paper);
    for (DWORD voter = 1; voter <= 1000; ++voter) {
        CPollAnswer* answer =
            PollAddAnswer(aManager, voter, u"Voter " + std::u16string(1, char16_t(u'0' + voter % 10)), {});
        for (int q = 0; q < 100; ++q) {
            CQuestionKey* key = answer->m_Keys.AppendNew();
            key->m_dwQuestionNo = DWORD(q);
            // The value is a bit mask with one bit per choice. Voter 3 at question 6 gives (3 + 6)
            // % 4 = 1, so the mask is 2 and the count of choice 1 goes up.
            key->m_dwValue = 1u << ((voter + q) % 4);
            ++aManager.GetSelStatItem(UINT(q), BYTE((voter + q) % 4))->m_dwCount;
        }
    }
    return aManager;
}

void BM_ResultExport(benchmark::State& aState)
{
    CPollDataMgr manager;
    Answered(manager);
    const CKwString path = PollText(Wide(kFolder + "/result.csv"));
    for (auto _ : aState)
        benchmark::DoNotOptimize(manager.WriteResultToFile(path));
}

void BM_OneWriteOfTheExport(benchmark::State& aState)
{
    CPollDataMgr manager;
    Answered(manager);
    manager.WriteResultToFile(PollText(Wide(kFolder + "/result.csv")));
    // The floor writes exactly what one export produced; that export and this read are not timed.
    const std::string bytes = ReadAll(kFolder + "/result.csv");
    const std::string path = kFolder + "/floor.csv";
    for (auto _ : aState) {
        // O_TRUNC empties the file first, so each pass writes the full content again and the file
        // does not grow.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
    }
    aState.counters["bytes"] = double(bytes.size());
}

// The order matters: IntakeAnswer relies on numbers 0 to 99 being choice questions (type 0) and
// 100 to 104 being text questions (type 2).
CPollPaper* IntakePaper()
{
    CPollPaper* paper = new CPollPaper();
    for (int q = 0; q < 100; ++q)
        PollAddQuestion(*paper, 0, u"Which of four?", 0, {u"a", u"b", u"c", u"d"});
    for (int q = 0; q < 5; ++q)
        PollAddQuestion(*paper, 2, u"Why?", 200, {});
    return paper;
}

CPollAnswer* IntakeAnswer(DWORD aVoter)
{
    CPollAnswer* answer = new CPollAnswer();
    answer->m_dwVoterId = aVoter;
    answer->m_strVoterName = PollText(u"Voter");
    for (int q = 0; q < 105; ++q) {
        CQuestionKey* key = answer->m_Keys.AppendNew();
        key->m_dwQuestionNo = DWORD(q);
        key->m_wType = q < 100 ? 0 : 2;
        // One bit for the picked choice: voter 1 at question 2 gives (1 + 2) % 4 = 3, so the value
        // is 8. Text questions get a value too, but the flat count stops before them.
        key->m_dwValue = 1u << ((aVoter + DWORD(q)) % 4);
        if (q >= 100)
            key->m_strText = PollText(u"Because.");
    }
    return answer;
}

// Times only the handing over of ready-made answers. Each pass needs a new manager, because the
// voters are again 1 to count and would meet their own earlier answers in a used one.
void BM_AnswerIntake(benchmark::State& aState)
{
    const DWORD count = DWORD(aState.range(0));
    for (auto _ : aState) {
        aState.PauseTiming();
        auto manager = std::make_unique<CPollDataMgr>();
        manager->SetPaper(IntakePaper());
        std::vector<CPollAnswer*> answers;
        for (DWORD voter = 1; voter <= count; ++voter)
            answers.push_back(IntakeAnswer(voter));
        aState.ResumeTiming();
        for (CPollAnswer* answer : answers)
            benchmark::DoNotOptimize(PollTakeAnswer(*manager, answer));
        aState.PauseTiming();
        // Destroyed while the clock is stopped, so tearing down the manager stays out of the
        // figure.
        manager.reset();
        aState.ResumeTiming();
    }
    // A rate is the total divided by the time, and kInvert turns it into seconds per answer: 100
    // answers in 50 passes taking 0.01 s are 500,000 per second, or 0.000002 s each.
    aState.counters["per_answer_us"] = benchmark::Counter(double(count) * double(aState.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FlatArrayCount(benchmark::State& aState)
{
    const DWORD count = DWORD(aState.range(0));
    // Built once for all passes, since counting only reads them. No manager receives them, so they
    // are deleted by hand after the loop.
    std::vector<CPollAnswer*> answers;
    for (DWORD voter = 1; voter <= count; ++voter)
        answers.push_back(IntakeAnswer(voter));
    for (auto _ : aState) {
        // New arrays for each pass, so counts start at zero and the allocations are timed.
        std::vector<DWORD> counts(100 * 4, 0);
        std::vector<std::vector<DWORD>> voters(100 * 4);
        for (const CPollAnswer* answer : answers)
            for (int q = 0; q < 100; ++q)
                for (int c = 0; c < 4; ++c)
                    if ((answer->m_Keys[size_t(q)]->m_dwValue >> c & 1u) != 0) {
                        // Four slots per question: question 2, choice 3 lands in slot 2 * 4 + 3 =
                        // 11. A value of 8 gets here for c = 3 only.
                        ++counts[size_t(q * 4 + c)];
                        voters[size_t(q * 4 + c)].push_back(answer->m_dwVoterId);
                    }
        benchmark::DoNotOptimize(counts.data());
    }
    for (CPollAnswer* answer : answers)
        delete answer;
    aState.counters["per_answer_us"] = benchmark::Counter(double(count) * double(aState.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// The argument is the number of answers. Both intake benchmarks use the same three sizes, so their
// lines can be compared pair by pair.
BENCHMARK(BM_AnswerIntake)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatArrayCount)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaperSaveAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParseAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWriteOfTheExport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
