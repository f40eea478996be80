#pragma once
// The engine's interfaces: IQDXProvider, handed out by Instance, and IQDXProviderSink, implemented by the
// caller. Every call comes on the caller's user-interface thread; unit bytes are valid during the call only.
#include "KwPlatformTypes.h"
#include "QDXExport.h"

constexpr int QDX_API_OPTION_TYPE_OWNERWND = 0;
constexpr int QDX_API_OPTION_TYPE_PARENTWND_SIZE = 1;
constexpr int QDX_API_OPTION_TYPE_STOPIMPORT = 2;
constexpr int QDX_API_OPTION_TYPE_CANCONTROL = 3;

constexpr int QDX_API_COMMAND_TYPE_NEWDOC = 0;
constexpr int QDX_API_COMMAND_TYPE_OPENFILE = 1;
constexpr int QDX_API_COMMAND_TYPE_CLOSEDOC = 2;
constexpr int QDX_API_COMMAND_TYPE_SAVEDOC = 3;
constexpr int QDX_API_COMMAND_TYPE_SAVEDOCAS = 4;
constexpr int QDX_API_COMMAND_TYPE_IMPORT = 5;
constexpr int QDX_API_COMMAND_TYPE_IMPORTSTATE = 6;

// The argument block of the file commands.
struct QDXCommandArgs
{
    DWORD docId;
    DWORD pathLength; // not read
    const char* path;
};

class IQDXProviderSink
{
public:
    virtual int OnPduProcess(int aFlag, int aLength, const void* aData) = 0;
    virtual int OnCallBackResult(int aDocId, int aResult, const char* aPath) = 0;

protected:
    IQDXProviderSink() = default;
    virtual ~IQDXProviderSink() = default;
};

class IQDXProvider
{
public:
    virtual int SetOption(int aType, int aReserved, ULONG_PTR aValue) = 0;
    virtual int SetSink(IQDXProviderSink* aSink) = 0;
    virtual int Command(int aType, int aSize, void* aArgs) = 0;
    virtual ULONG_PTR GetMainWindow() = 0;
    virtual int PduProcess(int aFlag, int aLength, const void* aData) = 0;

protected:
    IQDXProvider() = default;
    virtual ~IQDXProvider() = default;
};

extern "C" {
// Mode 0 import engine without windows, 2 viewer (1 and 3 further windowed modes). Null when the first engine of
// the process cannot load its resource library.
QDX_EXPORT IQDXProvider* Instance(HWND aParent, int aMode);
QDX_EXPORT int Destroy(IQDXProvider* aProvider);
}
