// 10,000 chat messages appended to a history box (each with its header, as the window shows a received unit)
// beside appending the same texts to a std::u16string; the time per message at 1,000 and 10,000 messages shows
// whether an append stays flat as the history grows.
#include <benchmark/benchmark.h>

#include <string>

#include "ChatTestKit.h"

namespace {

void BM_ChatHistoryAppend(benchmark::State& aState)
{
    const int count = int(aState.range(0));
    for (auto _ : aState) {
        aState.PauseTiming();
        KwControlsTestKit::CKwParent parent(800, 600);
        CKwTestSessionBus bus;
        CChatTestHost host;
        CChatTestParticipant me(bus, host, 0x01000100, u"Me", ROLE_ATTENDEE, 0x600000, parent.Window());
        CChatDataPdu pdu;
        pdu.m_bPublic = TRUE;
        pdu.m_strSender = ChatTestBytes(u"Otto");
        pdu.m_strText = ChatTestBytes(u"A message of an ordinary length, said in the meeting.");
        CKwMessageBlock block(pdu.GetLength());
        pdu.Encode(block);
        const CKwString bytes = block.FlattenChained();
        aState.ResumeTiming();
        for (int i = 0; i < count; ++i)
            me.m_dialog->OnChatData(CQuenSID(0x01000300), DWORD(bytes.size()), bytes.data());
        aState.PauseTiming();
        me.m_dialog->DestroyWindow();
        aState.ResumeTiming();
    }
    aState.counters["per_message_us"] = benchmark::Counter(double(count) * double(aState.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_U16StringAppend(benchmark::State& aState)
{
    const int count = int(aState.range(0));
    for (auto _ : aState) {
        std::u16string history;
        for (int i = 0; i < count; ++i) {
            history += u"Otto (10:20:30)\r\n";
            history += u"A message of an ordinary length, said in the meeting.\r\n";
        }
        benchmark::DoNotOptimize(history.data());
    }
    aState.counters["per_message_us"] = benchmark::Counter(double(count) * double(aState.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ChatHistoryAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_U16StringAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
