#pragma once
// Result codes of the network library. They are returned by its operations and passed as disconnect reasons
// (IKwTransportSink::OnDisconnect) and as failure reasons (IKwAcceptorConnectorSink::OnConnectIndication).
// The framework's codes (0, 10001-10015) are in KwError.h.
#include "KwError.h"

constexpr int KW_ERROR_NETWORK_BASE = 20000;
constexpr int KW_ERROR_NETWORK_SOCKET_ERROR = 20001; // a socket call failed or the connection broke
constexpr int KW_ERROR_NETWORK_PEER_RESET = 20002; // a reliable-UDP peer sent a reset
constexpr int KW_ERROR_NETWORK_TRANSPORT_CLOSED = 20003; // nothing below the transport any more
constexpr int KW_ERROR_NETWORK_RESERVED = 20004; // raised by nothing; handled like 20005/20006
constexpr int KW_ERROR_NETWORK_ABORTED = 20005; // the library itself gave the connection up
constexpr int KW_ERROR_NETWORK_CONNECT_TIMEOUT = 20006; // a connect or handshake did not finish in time
constexpr int KW_ERROR_NETWORK_CONNECT_ERROR = 20007; // the peer could not be reached or resolved
constexpr int KW_ERROR_NETWORK_PROXY_REFUSED = 20008; // the HTTP proxy cannot be passed; try no other
constexpr int KW_ERROR_NETWORK_PROXY_CONNECT_ERROR = 20009; // through a proxy failed, no further proxy left
constexpr int KW_ERROR_NETWORK_RECONNECT = 20011; // reliable TCP drops its transport to reconnect
constexpr int KW_ERROR_NETWORK_RECONNECT_REFUSED = 20012; // the server does not take the channel back
constexpr int KW_ERROR_NETWORK_CONNECTION_REFUSED = 20013; // package-layer connect refused or cancelled
constexpr int KW_ERROR_NETWORK_RUDP_INVALID_SYNC = 20020; // handshake began with an invalid sync
constexpr int KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED = 20021; // version mismatch, or unknown packet
constexpr int KW_ERROR_NETWORK_RUDP_SHUTDOWN = 20022; // the peer shut the connection down
constexpr int KW_ERROR_NETWORK_RUDP_REFUSED = 20023; // the server refused in its response
constexpr int KW_ERROR_NETWORK_RUDP_LOST = 20024; // lost, or replaced by a new connection
