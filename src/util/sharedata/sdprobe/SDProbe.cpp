// sdprobe: a scriptable shared-data node for tests, built on the units, the block store and the network library
// alone (not on the shared-data client), so that a fault shared by both ends cannot hide. As a remote peer it
// connects to a participant's local server, authenticates and pulls blocks.
//
//   sdprobe HOST:PORT STEP...
//   auth GROUP NODE        send the authentication request (node: the node number) and wait for the answer
//   pull HANDLE BLOCK PRI  send a pull request
//   wait HANDLE BLOCK      wait until the block is complete ("RETRIEVED h b len sha256") or refused ("REFUSED h b code")
//   raw HEX                send these bytes as one message
//   expect-close           wait until the peer closes the connection ("CLOSED")
//   sleep MS               keep serving the connection for MS milliseconds
//   sdprobe serve IP ...   the server double of the participants (SDProbeServer.cpp)
// Events go to standard output, one per line. Exit: 0 when every step ran (a refused pull included), 1 when a step
// failed or timed out, 2 on a bad command line.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IFileStore.h"
#include "KwConnectionManager.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "SDPdu.h"
#include "SDProbeCommon.h"

namespace {

const int kStepTimeoutMs = 30000; // a guard against a hang, not a timing check: loaded CI machines are slow

class CProbe : public IKwAcceptorConnectorSink, public IKwTransportSink
{
public:
    bool Connect(const std::string& aHost, WORD aPort)
    {
        IKwConnector* raw = nullptr;
        if (CKwConnectionManager::Instance()->CreateConnectionClient(0x30000001, raw) != 0 || !raw)
            return false;
        m_connector = raw;
        raw->ReleaseReference();
        CKwInetAddr addr(aHost.c_str(), aPort);
        if (m_connector->AsycConnect(this, addr, nullptr) != 0)
            return false;
        if (!KwPlatformPumpUntil([&] { return m_bConnectDone; }, kStepTimeoutMs) || !m_transport.Get())
            return false;
        SdProbeSay("CONNECTED");
        return true;
    }

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
    {
        m_bConnectDone = true;
        if (aReason != 0 || !aTrpt) {
            SdProbeSay("CONNECT_FAILED " + std::to_string(aReason));
            return;
        }
        int rv = aTrpt->Open(this);
        if (rv != 0) {
            SdProbeSay("CONNECT_FAILED " + std::to_string(rv));
            aTrpt->Disconnect(rv);
            return;
        }
        m_transport = aTrpt;
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        CSDPduBase* pdu = nullptr;
        if (CSDPduBase::DecodePdu(aData, pdu) != 0 || !pdu) {
            SdProbeSay("UNDECODABLE");
            return;
        }
        Handle(pdu);
        pdu->ReleaseReference();
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override {}
    void OnDisconnect(int aReason, IKwTransport*) override
    {
        (void)aReason;
        m_bClosed = true;
        m_transport = nullptr;
        SdProbeSay("CLOSED");
    }

    bool Send(const CSDPduBase& aPdu)
    {
        CKwMessageBlock mb(aPdu.GetLength());
        if (aPdu.Encode(mb) != 0 || !m_transport.Get())
            return false;
        return m_transport->SendData(mb, nullptr) == 0;
    }
    bool SendRaw(const std::string& aBytes)
    {
        if (!m_transport.Get() || aBytes.empty())
            return false;
        CKwMessageBlock mb((DWORD)aBytes.size());
        mb.Write(aBytes.data(), (DWORD)aBytes.size());
        return m_transport->SendData(mb, nullptr) == 0;
    }

    bool Auth(const std::string& aGroup, DWORD aNode)
    {
        m_self = CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0);
        CSDNodeAuthRqst rqst(m_self, CSDGroupInfo(aGroup.c_str(), 0, "probe", FALSE), TransportAddress(), 100);
        if (!Send(rqst))
            return false;
        if (!KwPlatformPumpUntil([&] { return m_bAnswered || m_bClosed; }, kStepTimeoutMs) || !m_bAnswered)
            return false;
        SdProbeSay("AUTH " + std::to_string(m_nAuthResult));
        return m_nAuthResult == 0;
    }

    bool Pull(DWORD aHandle, DWORD aBlock, DWORD aPriority)
    {
        CSDDataPullRqst rqst(m_self, (SDDataPriority)aPriority, aHandle, aBlock);
        return Send(rqst);
    }

    bool Wait(DWORD aHandle, DWORD aBlock)
    {
        const auto key = std::make_pair(aHandle, aBlock);
        if (!KwPlatformPumpUntil([&] { return m_done.count(key) > 0 || m_bClosed; }, kStepTimeoutMs) ||
            !m_done.count(key))
            return false;
        SdProbeSay(m_done[key]);
        return true;
    }

    bool ExpectClose()
    {
        return KwPlatformPumpUntil([&] { return m_bClosed; }, kStepTimeoutMs);
    }

private:
    // The store keys blocks by file id; the probe gives each handle an id of its own.
    const FMFileID& IdOf(DWORD aHandle)
    {
        auto it = m_ids.find(aHandle);
        if (it == m_ids.end()) {
            FMFileID id;
            CoCreateFMFileID(id);
            it = m_ids.emplace(aHandle, id).first;
        }
        return it->second;
    }

    void Handle(CSDPduBase* aPdu)
    {
        switch (aPdu->GetType()) {
        case SD_PDU_NODE_AUTH_RSPN:
            m_nAuthResult = static_cast<CSDNodeAuthRspn*>(aPdu)->GetResult();
            m_bAnswered = true;
            break;
        case SD_PDU_DATA_PULL_RSPN: {
            CSDDataPullRspn* piece = static_cast<CSDDataPullRspn*>(aPdu);
            SdProbeSay("PIECE " + std::to_string(piece->GetFileHandle()) + " " + std::to_string(piece->GetBlockID()) +
                       " " + std::to_string(piece->GetDataPos()) + " " + std::to_string(piece->GetDataLen()));
            SavePiece(piece);
            break;
        }
        case SD_PDU_DATA_PULL_RSPN_FAIL: {
            CSDDataPullRspnFail* fail = static_cast<CSDDataPullRspnFail*>(aPdu);
            m_done[std::make_pair(fail->GetFileHandle(), fail->GetBlockID())] =
                "REFUSED " + std::to_string(fail->GetFileHandle()) + " " + std::to_string(fail->GetBlockID()) + " " +
                std::to_string(fail->GetResult());
            break;
        }
        default:
            SdProbeSay("UNIT " + std::to_string(aPdu->GetType()));
            break;
        }
    }

    void SavePiece(CSDDataPullRspn* aPiece)
    {
        IFMBlock* raw = nullptr;
        const DWORD handle = aPiece->GetFileHandle(), blockID = aPiece->GetBlockID();
        if (IFileStore::Instance()->GetFileBlock(raw, IdOf(handle), blockID, TRUE) != 0 || !raw)
            return;
        CKwComAutoPtr<IFMBlock> block(raw);
        raw->ReleaseReference();
        CKwMessageBlock empty(0);
        int ret = block->WriteData(aPiece->GetBlockLen(), aPiece->GetDataPos(),
                                   aPiece->GetData() ? *aPiece->GetData() : empty);
        const auto key = std::make_pair(handle, blockID);
        if (ret != 0) {
            m_done[key] =
                "BADPIECE " + std::to_string(handle) + " " + std::to_string(blockID) + " " + std::to_string(ret);
            return;
        }
        if (!block->IsComplete())
            return;
        CKwMessageBlock* data = nullptr;
        if (block->ReadData(0, block->GetBlockLen(), data) != 0 || !data)
            return;
        const std::string bytes(data->FlattenChained());
        data->DestroyChained();
        m_done[key] = "RETRIEVED " + std::to_string(handle) + " " + std::to_string(blockID) + " " +
                      std::to_string(bytes.size()) + " " + SdProbeSha256Hex(bytes);
    }

    CKwAutoPtr<IKwConnector> m_connector;
    CKwAutoPtr<IKwTransport> m_transport;
    bool m_bConnectDone = false;
    bool m_bClosed = false;
    bool m_bAnswered = false;
    int m_nAuthResult = -1;
    CQuenSID m_self;
    std::map<DWORD, FMFileID> m_ids;
    std::map<std::pair<DWORD, DWORD>, std::string> m_done;
};

std::string FromHex(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        out += (char)strtoul(aHex.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

int Usage()
{
    fprintf(stderr, "usage: sdprobe HOST:PORT [auth GROUP NODE | pull H B PRI | wait H B | raw HEX | expect-close | "
                    "sleep MS]...\n");
    return 2;
}

} // namespace

// The server-double role (SDProbeServer.cpp).
int SdProbeServe(int aArgc, char** aArgv);

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::string(argv[1]) == "serve")
        return SdProbeServe(argc, argv);
    const std::string target = argv[1];
    const size_t colon = target.rfind(':');
    if (colon == std::string::npos)
        return Usage();
    const std::string host = target.substr(0, colon);
    const WORD port = (WORD)atoi(target.c_str() + colon + 1);

    CKwThreadManager::Instance();
    IFileStore::Instance()->Initialize("", 1, FALSE);
    int rc = 0;
    {
        CProbe probe;
        if (!probe.Connect(host, port)) {
            SdProbeSay("FAILED connect");
            rc = 1;
        }
        std::vector<std::string> args(argv + 2, argv + argc);
        for (size_t i = 0; rc == 0 && i < args.size(); ++i) {
            const std::string& step = args[i];
            auto need = [&](size_t aCount) { return i + aCount < args.size(); };
            bool ok = false;
            if (step == "auth" && need(2)) {
                ok = probe.Auth(args[i + 1], (DWORD)strtoul(args[i + 2].c_str(), nullptr, 10));
                i += 2;
            } else if (step == "pull" && need(3)) {
                ok = probe.Pull((DWORD)strtoul(args[i + 1].c_str(), nullptr, 10),
                                (DWORD)strtoul(args[i + 2].c_str(), nullptr, 10),
                                (DWORD)strtoul(args[i + 3].c_str(), nullptr, 10));
                i += 3;
            } else if (step == "wait" && need(2)) {
                ok = probe.Wait((DWORD)strtoul(args[i + 1].c_str(), nullptr, 10),
                                (DWORD)strtoul(args[i + 2].c_str(), nullptr, 10));
                i += 2;
            } else if (step == "raw" && need(1)) {
                ok = probe.SendRaw(FromHex(args[i + 1]));
                i += 1;
            } else if (step == "expect-close") {
                ok = probe.ExpectClose();
            } else if (step == "sleep" && need(1)) {
                KwPlatformPumpFor((DWORD)strtoul(args[i + 1].c_str(), nullptr, 10));
                ok = true;
                i += 1;
            } else {
                return Usage();
            }
            if (!ok) {
                SdProbeSay("FAILED " + step);
                rc = 1;
            }
        }
    }
    IFileStore::Instance()->UnInitialize();
    KwPlatformPumpFor(50);
    return rc;
}
