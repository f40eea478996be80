/*
 * Keeps a text log of the voice engine calls it notes, answers them from tables a test fills, and
 * hands the same object to every caller of the factory pair. Setters store their value and then go
 * through Note, which logs the call and looks up its result; getters read the stored value without
 * logging. One mutex guards the logs and tables. It is not recursive, so a method must release it
 * before calling Note.
 */
#include "KwTestVoiceEngine.h"

// Never deleted, so threads still running at process exit find it alive.
CKwTestVoiceEngine& CKwTestVoiceEngine::Instance()
{
    static CKwTestVoiceEngine* engine = new CKwTestVoiceEngine;
    return *engine;
}

// Joins name and arguments with spaces: IVESetVolume with 70 and 1 becomes "IVESetVolume 70 1". In
// quiet mode only the result lookup remains.
int CKwTestVoiceEngine::Note(const std::string& aOperation, std::initializer_list<long long> aArgs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quiet) {
        auto it = m_results.find(aOperation);
        return it != m_results.end() ? it->second : 0;
    }
    std::string line = aOperation;
    for (long long arg : aArgs) {
        line += " " + std::to_string(arg);
    }
    m_calls.push_back(line);
    auto it = m_results.find(aOperation);
    return it != m_results.end() ? it->second : 0;
}

// The value is stored even when m_results makes the call report a failure. The inner scope ends
// the lock before Note takes it again.
int CKwTestVoiceEngine::Set(const std::string& aOperation, int aValue)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[aOperation] = aValue;
    }
    return Note(aOperation, {aValue});
}

int CKwTestVoiceEngine::Get(const std::string& aOperation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(aOperation);
    return it != m_values.end() ? it->second : 0;
}

std::vector<std::string> CKwTestVoiceEngine::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> CKwTestVoiceEngine::CallsOf(const std::string& aOperation) const
{
    std::vector<std::string> out;
    for (const std::string& call : Calls()) {
        // The added space keeps a name from matching a longer one that begins with it.
        if (call == aOperation || call.rfind(aOperation + " ", 0) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

// Stored values, scripted results and channel counters stay; Reset clears those too.
void CKwTestVoiceEngine::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_packets.clear();
}

std::vector<std::string> CKwTestVoiceEngine::Packets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

void CKwTestVoiceEngine::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_packets.clear();
    m_values.clear();
    m_results.clear();
    m_volumes = {{0, 50}, {1, 60}};
    m_holdersOnCreate = 1;
    m_createGivesNull = false;
    m_soundDeviceRefusals = 0;
    m_quiet = false;
    m_transport = nullptr;
    m_holders = 0;
    m_destroyed = 0;
    m_nextPlay = 0;
    m_nextRecord = 0;
}

int CKwTestVoiceEngine::Create(IVETransport* aTransport)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_holders;
    // With a count of 2 or more the caller joins an existing engine, so the first transport stays.
    if (m_holdersOnCreate <= 1) {
        m_transport = aTransport;
    }
    m_calls.push_back("CreateIVoiceEngine");
    return m_holdersOnCreate;
}

void CKwTestVoiceEngine::Destroy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_holders;
    ++m_destroyed;
    m_calls.push_back("DestroyIVoiceEngine");
}

int CKwTestVoiceEngine::IVECreateRecordChannel()
{
    Note("IVECreateRecordChannel", {});
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked up again because Note gives 0 both for a missing entry and for a scripted 0. A
    // scripted result uses up no channel number.
    auto it = m_results.find("IVECreateRecordChannel");
    return it != m_results.end() ? it->second : m_nextRecord++;
}

int CKwTestVoiceEngine::IVECreatePlayChannel()
{
    Note("IVECreatePlayChannel", {});
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextPlay++;
}

int CKwTestVoiceEngine::IVESetSoundDevices(int aIn, int aOut)
{
    int rv = Note("IVESetSoundDevices", {aIn, aOut});
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 2 refusals set, two calls return 1 and the third returns the table's result; refused
    // calls are logged too.
    if (m_soundDeviceRefusals > 0) {
        --m_soundDeviceRefusals;
        return 1;
    }
    return rv;
}

int CKwTestVoiceEngine::IVEGetVolume(int aMicrophone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown selector reads as 0 and gains an entry.
    return m_volumes[aMicrophone];
}

int CKwTestVoiceEngine::IVESetVolume(int aVolume, int aMicrophone)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_volumes[aMicrophone] = aVolume;
    }
    return Note("IVESetVolume", {aVolume, aMicrophone});
}

int CKwTestVoiceEngine::IVEReceivedRTPPacket(int aChannel, const void* aData, int aLength)
{
    int rv = Note("IVEReceivedRTPPacket", {aChannel, aLength});
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quiet) {
        return rv;
    }
    // Copies the bytes, so the caller may reuse its buffer.
    m_packets.emplace_back(static_cast<const char*>(aData), static_cast<size_t>(aLength));
    return rv;
}

// The factory pair the engine's callers link against in place of the real engine.
int CreateIVoiceEngine(IVETransport* aTransport, IVoiceEngine** aEngine)
{
    CKwTestVoiceEngine& engine = CKwTestVoiceEngine::Instance();
    int holders = engine.Create(aTransport);
    // The holder is counted even when no engine is handed out.
    if (aEngine != nullptr) {
        *aEngine = engine.m_createGivesNull ? nullptr : &engine;
    }
    return holders;
}

void DestroyIVoiceEngine(IVoiceEngine* aEngine)
{
    if (aEngine != nullptr) {
        CKwTestVoiceEngine::Instance().Destroy();
    }
}
