// The Q&A tree model's hot paths without a window: the history stream of 2,000 nodes (500 questions with three
// answers each) written and read, beside a memcpy of the stream's bytes; and a node found by id among 10,000, as
// every received command and selection change does, beside a std::unordered_map look-up of the same ids.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "CQAManagerSink.h"

namespace {

// Fills CQAManagerSink models with a made-up question tree and times them against plain copies and
// look-ups. Fill hands out ids from 1 upwards without gaps, and both look-up benchmarks rely on
// that when they step about between 1 and 10,000. The models, the flattened stream and the map are
// built ahead of the timed loops, so filling them is not measured.
CKwString Bytes(const std::u16string& aText)
{
    // The length is passed in bytes, two for each UTF-16 unit, since the zero byte in an ASCII
    // character's unit would end a C string early: u"Attendee" gives 16 bytes.
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

// aNodes nodes: questions with three answers each, the answers chained under one another.
void Fill(CQAManagerSink& aModel, int aNodes)
{
    DWORD id = 0;
    while (static_cast<int>(id) < aNodes) {
        QANode question;
        question.m_NodeId = CQuenSID(++id);
        question.m_QuestionId = question.m_NodeId;
        question.m_strUserName = Bytes(u"Attendee");
        question.m_strText = Bytes(u"How is the document shared with everybody in the meeting?");
        question.m_bPublic = 1;
        aModel.AddQANode(question);
        DWORD parent = question.Id();
        for (int i = 0; i < 3 && static_cast<int>(id) < aNodes; ++i) {
            QANode answer = question;
            answer.m_NodeId = CQuenSID(++id);
            answer.m_dwParentId = parent;
            answer.m_strText = Bytes(u"With the share button on the tool bar.");
            aModel.AddQANode(answer);
            // The parent moves on to the answer just added: question 1 gets answer 2, which gets
            // 3, which gets 4, and the next question is 5. A parent is thus in the model before
            // its child.
            parent = answer.Id();
        }
    }
}

void BM_QAHistoryWriteRead(benchmark::State& aState)
{
    CQASession session;
    CQAManagerSink model(session);
    Fill(model, 2000);
    CQAManagerSink reader(session);
    size_t bytes = 0;
    for (auto _ : aState) {
        CKwMessageBlock block(model.GetLength());
        model.WriteAllQAInfoToStream(block);
        bytes = block.GetChainedLength();
        reader.ReadAllQANodesFromStream(block);
        benchmark::DoNotOptimize(reader.mQuestionList.size());
    }
    aState.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(aState.iterations()));
}

void BM_MemcpyOfTheHistory(benchmark::State& aState)
{
    CQASession session;
    CQAManagerSink model(session);
    Fill(model, 2000);
    CKwMessageBlock block(model.GetLength());
    model.WriteAllQAInfoToStream(block);
    const std::string stream = block.FlattenChained();
    std::string copy(stream.size(), '\0');
    std::string back(stream.size(), '\0');
    for (auto _ : aState) {
        // Two copies stand for the write and the read, yet the stream's size is counted once per
        // pass, as in BM_QAHistoryWriteRead, so that the two rates compare.
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), copy.data(), copy.size());
        benchmark::DoNotOptimize(back.data());
    }
    aState.SetBytesProcessed(static_cast<int64_t>(stream.size()) * static_cast<int64_t>(aState.iterations()));
}

void BM_QAFindNode(benchmark::State& aState)
{
    CQASession session;
    CQAManagerSink model(session);
    Fill(model, 10000);
    DWORD id = 1;
    for (auto _ : aState) {
        benchmark::DoNotOptimize(model.FindStored(id));
        // Jumps about the ids but stays within 1 to 10,000: 1 leads to 7,920 and that to 8,481.
        // The product is at most 79,190,000, which fits a DWORD. The map benchmark takes the same
        // walk.
        id = (id * 7919) % 10000 + 1;
    }
}

void BM_UnorderedMapFind(benchmark::State& aState)
{
    std::unordered_map<DWORD, QANode> nodes;
    for (DWORD i = 1; i <= 10000; ++i) {
        QANode node;
        node.m_NodeId = CQuenSID(i);
        nodes.emplace(i, node);
    }
    DWORD id = 1;
    for (auto _ : aState) {
        benchmark::DoNotOptimize(nodes.find(id));
        id = (id * 7919) % 10000 + 1;
    }
}

} // namespace

BENCHMARK(BM_QAHistoryWriteRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QAFindNode)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
