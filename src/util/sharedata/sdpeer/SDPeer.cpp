// sdpeer: one participant of a shared-data group over the real client library, for end-to-end tests. It starts
// the local server on its own loopback address, makes the group, connects it to the server and then runs commands
// from standard input, printing what the group reports.
//
//   sdpeer IP NODE SERVER_IP SERVER_PORT [GROUP]
// Prints "LISTEN ip port" (or "LISTEN_FAILED code"). Commands:
//   newfile                               -> FILE h
//   known H: waits (up to 10 s) until the group learnt file H from the server's list -> KNOWN h 1|0
//   share H B LEN SEED TOSERVER           -> SHARE h b result   (bytes: a pattern of SEED)
//   sharefirst H B | cancelshare H [B] | retrieve H B PRI (-> RETRIEVE h b result)
//   cancel H B REMOVE | cancelfile H REMOVE | stopp2p | connect (-> CONNECT result) | stats | quit
//   spill: stored blocks leave memory now, as they would after their idle time (-> SPILLED bytes left in memory)
//   reads: -> READS n bytes (reads of the cache file for waiting senders so far, block bytes in memory)
// Events: SERVER_CONN result | SEND_CONFIRM h b result | RETRIEVED h b len sha256 ("-" for no bytes)
#include <cstdlib>
#include <sstream>
#include <string>

#include "FileStoreForTesting.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "SDCliGroup.h"
#include "SDInterface.h"
#include "SDLineInput.h"
#include "SDProbeCommon.h"
#include "SDService.h"

namespace {

class CPeerSinks : public ISDGroupSink, public ISDFileServiceSink
{
public:
    void OnSDServerConnection(const CKwString&, int aResult) override
    {
        SdProbeSay("SERVER_CONN " + std::to_string(aResult));
    }
    void OnSendShareDataConfirm(const CQuenSID&, DWORD aFileHandle, DWORD aBlockID, int aResult) override
    {
        SdProbeSay("SEND_CONFIRM " + std::to_string(aFileHandle) + " " + std::to_string(aBlockID) + " " +
                   std::to_string(aResult));
    }
    void OnRetrieveShareDataConfirm(const CQuenSID&, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                    const char* aData) override
    {
        SdProbeSay("RETRIEVED " + std::to_string(aFileHandle) + " " + std::to_string(aBlockID) + " " +
                   std::to_string(aLength) + " " + (aData ? SdProbeSha256Hex(std::string(aData, aLength)) : "-"));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: sdpeer IP NODE SERVER_IP SERVER_PORT [GROUP]\n");
        return 2;
    }
    const std::string ip = argv[1];
    const DWORD node = (DWORD)strtoul(argv[2], nullptr, 10);
    const TransportAddress server(argv[3], (WORD)atoi(argv[4]), TRANSPORT_TYPE_TCP);
    const std::string groupID = argc > 5 ? argv[5] : "conf-1";
    const CQuenSID user(CQuenSID::SID_TYPE_2, 1, node, 1, 0);

    CKwThreadManager::Instance();
    ISDService* service = ISDService::Instance();
    int ret = service->StartServer(TransportAddress(ip.c_str(), 1, TRANSPORT_TYPE_TCP));
    if (ret != 0)
        SdProbeSay("LISTEN_FAILED " + std::to_string(ret));
    else
        SdProbeSay("LISTEN " + ip + " " + std::to_string(service->GetServerAddress().nPort));
    CPeerSinks sinks;
    ISDGroup* group = nullptr;
    service->CreateGroup(CSDGroupInfo(groupID.c_str(), 0, "name", TRUE), &sinks, group);
    group->SetNodeID(CQuenSID(CQuenSID::SID_TYPE_2, 1, node, 0, 0));
    ISDFileService* files = group->GetFileService();
    files->Register(&sinks);
    group->Connect2SDServer(server);

    CSDLineInput input;
    bool running = true;
    while (running) {
        KwPlatformPumpFor(5);
        std::string line;
        bool ended = false;
        while (running && input.Next(line, ended)) {
            std::istringstream in(line);
            std::string verb;
            in >> verb;
            DWORD h = 0, b = 0, a = 0, c = 0, d = 0;
            if (verb == "quit") {
                running = false;
            } else if (verb == "newfile") {
                SdProbeSay("FILE " + std::to_string(files->GetNewFileID()));
            } else if (verb == "known" && (in >> h)) {
                // Another participant's file is known once the server relayed its list: a retrieve before that
                // is refused.
                const bool known =
                    KwPlatformPumpUntil([&] { return !(files->GetFileID(h) == FMFileID_None); }, 10000, "file list");
                SdProbeSay("KNOWN " + std::to_string(h) + " " + std::to_string(known));
            } else if (verb == "share" && (in >> h >> b >> a >> c >> d)) {
                const std::string bytes = SdProbePattern(a, c);
                ret = files->ShareBlock(user, h, b, a, bytes.data(), 2, d ? TRUE : FALSE);
                SdProbeSay("SHARE " + std::to_string(h) + " " + std::to_string(b) + " " + std::to_string(ret));
            } else if (verb == "sharefirst" && (in >> h >> b)) {
                files->ShareBlockFirst(h, b);
            } else if (verb == "cancelshare" && (in >> h)) {
                if (in >> b)
                    files->CancelShare(h, b);
                else
                    files->CancelShare(h);
            } else if (verb == "retrieve" && (in >> h >> b >> a)) {
                ret = files->RetrieveBlock(user, h, b, a);
                SdProbeSay("RETRIEVE " + std::to_string(h) + " " + std::to_string(b) + " " + std::to_string(ret));
            } else if (verb == "cancel" && (in >> h >> b >> a)) {
                files->CancelRetrieve(user, h, b, a ? TRUE : FALSE);
            } else if (verb == "cancelfile" && (in >> h >> a)) {
                files->CancelRetrieve(user, h, a ? TRUE : FALSE);
            } else if (verb == "stopp2p") {
                service->StopP2PService();
                SdProbeSay("STOPPED " + std::to_string(service->IsServerStarted()));
            } else if (verb == "connect") {
                SdProbeSay("CONNECT " + std::to_string(group->Connect2SDServer(server)));
            } else if (verb == "spill") {
                // The store's timer with no idle age, until the cache writes are in and the blocks are out.
                const LONGLONG pressed = CFileStore::GetIdleAge(true), idle = CFileStore::GetIdleAge(false);
                CFileStoreForTesting::SetIdleAges(0, 0);
                KwPlatformPumpUntil(
                    [] {
                        CFileStoreForTesting::RunTimer();
                        return CFileStore::GetMemoryInUse() == 0;
                    },
                    5000);
                CFileStoreForTesting::SetIdleAges(pressed, idle);
                SdProbeSay("SPILLED " + std::to_string(CFileStore::GetMemoryInUse()));
            } else if (verb == "reads") {
                SdProbeSay("READS " + std::to_string(CFileStoreForTesting::AsyncReads()) + " " +
                           std::to_string(CFileStore::GetMemoryInUse()));
            } else if (verb == "stats") {
                CSDCliGroup* cli = static_cast<CSDCliGroup*>(group);
                SdProbeSay("STATS p2pusers=" + std::to_string(cli->GetP2PUserCount()) +
                           " retrieves=" + std::to_string(cli->GetRetrieveCount()));
            } else {
                SdProbeSay("BAD " + line);
            }
        }
        if (ended)
            running = false;
    }
    service->DestoryGroup(group);
    group->ReleaseReference();
    KwPlatformPumpFor(50);
    return 0;
}
