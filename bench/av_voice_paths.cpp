// The voice component's packet paths beside the copies they must make, each pair in the same run: a packet from
// the voice engine's transport (CVoIPChannel::SendPacket) to the session's copy, in clear and encrypted behind its
// 16-byte head; and received session data to the voice engine, in clear and decrypted. The session copies into a
// buffer it keeps; the engine takes packets without recording them.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KwTestEnrolledVoice.h"

namespace {

constexpr DWORD kLocal = CKwTestEnrolledVoice<>::kLocal;
constexpr DWORD kOther = CKwTestEnrolledVoice<>::kOther;

// The session's copy of each sent packet, into one buffer.
class CopyingSession : public CKwTestSessionClient
{
public:
    int SendData(const CQuenSID&, DATA_Priority, DWORD, DWORD aLength, const char* aData) override
    {
        m_copy.assign(aData, aLength);
        benchmark::DoNotOptimize(m_copy.data());
        return 0;
    }
    std::string m_copy;
};

// The recording engine records nothing while a path is measured.
struct Voice : CKwTestEnrolledVoice<CopyingSession>
{
    explicit Voice(bool aEncrypt) : CKwTestEnrolledVoice<CopyingSession>(Quiet(aEncrypt)) {}
    ~Voice() { CKwTestVoiceEngine::Instance().m_quiet = false; }
    static bool Quiet(bool aEncrypt)
    {
        setenv("KW_QUENAV_INI", "bench-quenav.ini", 1);
        setenv("KW_SOUND_BACKEND", "none", 1);
        CKwTestVoiceEngine::Instance().Reset();
        CKwTestVoiceEngine::Instance().m_quiet = true;
        return aEncrypt;
    }
};

std::string Packet(size_t aLength, DWORD aSsrc)
{
    std::string packet(aLength, '\x5a');
    packet[0] = '\x80';
    const uint32_t ssrc = htonl(aSsrc);
    memcpy(packet.data() + 8, &ssrc, 4);
    return packet;
}

void BM_VoiceSend(benchmark::State& aState)
{
    Voice voice(aState.range(1) != 0);
    IVETransport* transport = CKwTestVoiceEngine::Instance().Transport();
    std::string packet = Packet(static_cast<size_t>(aState.range(0)), 0);
    for (auto _ : aState) {
        transport->SendPacket(0, packet.data(), static_cast<int>(packet.size()), 0);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * aState.range(0));
}

void BM_VoiceReceive(benchmark::State& aState)
{
    Voice voice(aState.range(1) != 0);
    const std::string packet = Packet(static_cast<size_t>(aState.range(0)), kOther);
    for (auto _ : aState) {
        voice.m_component->OnReceiveData(CQuenSID(kOther), CQuenSID(kLocal), DATA_PRIORITY_HIGH, 3,
                                         static_cast<DWORD>(packet.size()), packet.data());
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * aState.range(0));
}

// The copies the paths cannot do without: a send makes the session's copy (and with encryption one more pass
// through the cipher buffer); a receive copies into the string for the channel and the channel's packet buffer.
void BM_MemcpyOfTheCopies(benchmark::State& aState)
{
    const size_t length = static_cast<size_t>(aState.range(0));
    const int copies = static_cast<int>(aState.range(1));
    std::string source = Packet(length, kOther);
    std::string target(length, '\0');
    for (auto _ : aState) {
        for (int i = 0; i < copies; ++i) {
            memcpy(target.data(), source.data(), length);
            benchmark::ClobberMemory();
        }
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations()) * aState.range(0));
}

} // namespace

// Packets of 2 x 10-byte frames and of a wide-band frame behind the 12-byte header; 0 clear, 1 encrypted.
BENCHMARK(BM_VoiceSend)->ArgsProduct({{32, 172}, {0, 1}});
BENCHMARK(BM_VoiceReceive)->ArgsProduct({{32, 172}, {0, 1}});
BENCHMARK(BM_MemcpyOfTheCopies)->ArgsProduct({{32, 172}, {1, 2, 3}});

BENCHMARK_MAIN();
