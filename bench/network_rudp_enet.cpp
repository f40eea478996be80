// The ENet side of the reliable-UDP benchmark (its own file: ENet's headers bring the system socket headers).
#include "network_rudp_enet.h"

#include <enet/enet.h>

#include <atomic>
#include <thread>

namespace kwrudpbench {

// An ENet server host on 127.0.0.1 and a client host that reaches it through the relay, each serviced by a thread
// of its own; the client sends what Queue gives it.
class CEnetPath::CImpl
{
public:
    explicit CImpl(CReceived* aReceived) : m_pReceived(aReceived)
    {
        static bool s_bInit = enet_initialize() == 0;
        if (!s_bInit)
            return;
        ENetAddress addr;
        enet_address_set_host(&addr, "127.0.0.1");
        for (addr.port = 47711; addr.port < 47811 && !m_pServer; ++addr.port)
            m_pServer = enet_host_create(&addr, 4, 1, 0, 0);
        if (!m_pServer || !m_Relay.Start(m_pServer->address.port, true))
            return;
        m_pClient = enet_host_create(NULL, 1, 1, 0, 0);
        ENetAddress relay;
        enet_address_set_host(&relay, "127.0.0.1");
        relay.port = m_Relay.Port();
        m_pPeer = enet_host_connect(m_pClient, &relay, 1, 0);
        m_ServerThread = std::thread([this] { ServeServer(); });
        m_ClientThread = std::thread([this] { ServeClient(); });
        m_bOk = m_Connected.Wait(30);
    }
    ~CImpl()
    {
        m_bStop = true;
        if (m_ServerThread.joinable())
            m_ServerThread.join();
        if (m_ClientThread.joinable())
            m_ClientThread.join();
        if (m_pClient)
            enet_host_destroy(m_pClient);
        if (m_pServer)
            enet_host_destroy(m_pServer);
    }
    // Any thread: one reliable packet for the client thread to send.
    void Queue(std::vector<char> aData)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Outbox.push_back(std::move(aData));
    }
    bool Ok() const { return m_bOk; }

private:
    void ServeServer()
    {
        ENetEvent ev;
        while (!m_bStop) {
            while (enet_host_service(m_pServer, &ev, 1) > 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    m_pReceived->Add(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                }
            }
        }
    }
    void ServeClient()
    {
        ENetEvent ev;
        while (!m_bStop) {
            std::vector<std::vector<char>> out;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                out.swap(m_Outbox);
            }
            for (std::vector<char>& data : out) {
                // The stamp is taken when the packet is handed to ENet.
                if (data.size() >= 8 && m_pReceived->m_nExpected == 0) {
                    long long llNow = NowNs();
                    memcpy(data.data(), &llNow, 8);
                }
                enet_peer_send(m_pPeer, 0, enet_packet_create(data.data(), data.size(), ENET_PACKET_FLAG_RELIABLE));
            }
            if (!out.empty())
                enet_host_flush(m_pClient);
            while (enet_host_service(m_pClient, &ev, 1) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT)
                    m_Connected.Set();
                else if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(ev.packet);
            }
        }
    }

    CReceived* m_pReceived;
    CRelay m_Relay;
    ENetHost* m_pServer = NULL;
    ENetHost* m_pClient = NULL;
    ENetPeer* m_pPeer = NULL;
    std::thread m_ServerThread, m_ClientThread;
    std::atomic<bool> m_bStop{false};
    std::mutex m_Mutex;
    std::vector<std::vector<char>> m_Outbox;
    CDone m_Connected;
    bool m_bOk = false;
};

CEnetPath::CEnetPath(CReceived* aReceived) : m_pImpl(new CImpl(aReceived)) {}
CEnetPath::~CEnetPath()
{
    delete m_pImpl;
}
void CEnetPath::Queue(std::vector<char> aData)
{
    m_pImpl->Queue(std::move(aData));
}
bool CEnetPath::Ok() const
{
    return m_pImpl->Ok();
}

} // namespace kwrudpbench
