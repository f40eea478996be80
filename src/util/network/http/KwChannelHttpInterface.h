#pragma once
// HTTP channels: transports that speak HTTP over another transport. The caller opens a channel with a sink,
// sends bodies and receives parsed bodies; the channel adds and strips the heads.
//
// Threads: channels live on the network thread; every call and callback is made there.
// References: the creator of a channel or acceptor receives it holding one reference. A channel passes its own
// interface as the channel argument of every sink call. The order of the virtual operations is part of the
// contract; do not reorder.
#include "KwNetworkInterface.h"
#include "KwString.h"

class CKwHttpUrl;
class CKwInetAddr;
class IKwChannel;

constexpr DWORD KW_OPT_CHANNEL_FILE_SYNC = 301; // int: nonzero makes the file channel read inside AsyncOpen
constexpr DWORD KW_OPT_CHANNEL_HTTP_MAX_CONTENT_LENGTH = 314; // DWORD: the server's response head maximum

// Transport type answered by the HTTP channels (option 107): 48, or 192 for an https URL.
constexpr DWORD KW_CHANNEL_TYPE_HTTP = 0x30;
constexpr DWORD KW_CHANNEL_TYPE_HTTPS = 0xC0;

class IKwChannelSink : public IKwTransportSink
{
public:
    ~IKwChannelSink() override {}
    // The outcome of AsyncOpen: 0 connected, else a result code.
    virtual void OnConnect(int aReason, IKwChannel* aChannelId) = 0;
};

class IKwChannel : public IKwTransport
{
public:
    // Connects and starts; the outcome arrives as OnConnect.
    [[nodiscard]] virtual int AsyncOpen(IKwChannelSink* aSink) = 0;
    // The channel's URL with one added reference; 10002 when there is none.
    virtual int GetUrl(CKwHttpUrl*& aUrl) = 0;

protected:
    ~IKwChannel() override {}
};

class IKwChannelHttpClient : public IKwChannel
{
public:
    // An empty value removes the header; values with control bytes are refused (10008).
    virtual int SetRequestHeader(const CKwString& aHeader, const CKwString& aValue) = 0;
    virtual int SetRequestMethod(const CKwString& aMethod) = 0;
    virtual int SetRequestPath(const CKwString& aPath) = 0;
    virtual int GetRequestMethod(CKwString& aMethod) = 0;
    virtual int GetResponseStatus(int& aStatus) = 0;
    virtual int GetResponseHeader(const CKwString& aHeader, CKwString& aValue) = 0;

protected:
    ~IKwChannelHttpClient() override {}
};

class IKwChannelHttpServer : public IKwTransport
{
public:
    // 10011 for an empty or blank name; 10001 when refused (control bytes in the name or value).
    virtual int SetResponseHeader(const CKwString& aHeader, const CKwString& aValue) = 0;
    virtual int SetResponseStatus(int aCode, const CKwString& aReason) = 0;
    virtual int GetRequestMethod(CKwString& aMethod) = 0;
    virtual int GetRequestHeader(const CKwString& aHeader, CKwString& aValue) = 0;
    virtual int GetRequestPath(CKwString& aPath) = 0;
    // One uploaded file of a multipart/form-data body: its name without folders, and its bytes.
    virtual int GetUploadFileInfo(CKwMessageBlock& aData, const CKwString& aFieldName, CKwString& aFileName,
                                  CKwString& aFileContent) = 0;
    // The connection below (no reference added).
    virtual IKwTransport* GetTransport() = 0;
    virtual int AppendResponseBody(CKwMessageBlock& aData) = 0;
    // The held body as one response (an empty body when nothing was appended).
    [[nodiscard]] virtual int SendResponse() = 0;

protected:
    ~IKwChannelHttpServer() override {}
};

class IKwChannelServerAcceptorSink
{
public:
    // The channel carries no reference for the sink: a sink that keeps it adds one during the call.
    virtual void OnChannelAccepted(IKwChannelHttpServer* aChannel) = 0;

protected:
    virtual ~IKwChannelServerAcceptorSink() {}
};

class IKwChannelServerAcceptor : public IKwReferenceControl
{
public:
    [[nodiscard]] virtual int StartListen(IKwChannelServerAcceptorSink* aSink, const CKwInetAddr& aAddrListen) = 0;
    virtual int StopListen(int aReason) = 0;

protected:
    ~IKwChannelServerAcceptor() override {}
};
