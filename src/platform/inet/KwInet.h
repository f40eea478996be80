#pragma once
// WinINet over libcurl: the calls the HTTP client and the updater make, with their Win32 names and the behaviour
// they rely on. Handles are small ids (never reused). Certificates and host names are always checked.
//
// Threads: a session opened with INTERNET_FLAG_ASYNC runs its transfers on the library's own thread, which calls
// the status callback (REQUEST_COMPLETE when a pending send or read completes); InternetCloseHandle of a request is
// synchronous with that thread: once it returns, no callback and no write into the caller's buffers happen for it.
// Other sessions run each transfer on the calling thread, inside HttpSendRequestA and InternetReadFile.
#include "KwInetExport.h"
#include "KwPlatformTypes.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000u;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000u;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000u;
constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000u;

constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

enum INTERNET_SCHEME
{
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
};

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_USERNAME = 28;
constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;

constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000u;

constexpr DWORD IRF_ASYNC = 1;
constexpr DWORD IRF_SYNC = 4;
constexpr DWORD IRF_USE_CONTEXT = 8;

constexpr DWORD INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr DWORD INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr DWORD INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr DWORD INTERNET_STATUS_SENDING_REQUEST = 30;
constexpr DWORD INTERNET_STATUS_REQUEST_SENT = 31;
constexpr DWORD INTERNET_STATUS_RECEIVING_RESPONSE = 40;
constexpr DWORD INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
constexpr DWORD INTERNET_STATUS_REQUEST_COMPLETE = 100;
constexpr DWORD INTERNET_STATUS_REDIRECT = 110;
constexpr DWORD INTERNET_STATUS_STATE_CHANGE = 200;

constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_NO_UI = 0x08;

constexpr long ERROR_CANCELLED = 1223L;
constexpr long ERROR_INTERNET_TIMEOUT = 12002L;
constexpr long ERROR_INTERNET_INTERNAL_ERROR = 12004L;
constexpr long ERROR_INTERNET_INVALID_URL = 12005L;
constexpr long ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006L;
constexpr long ERROR_INTERNET_NAME_NOT_RESOLVED = 12007L;
constexpr long ERROR_INTERNET_INVALID_OPTION = 12009L;
constexpr long ERROR_INTERNET_INCORRECT_PASSWORD = 12014L;
constexpr long ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018L;
constexpr long ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019L;
constexpr long ERROR_INTERNET_CANNOT_CONNECT = 12029L;
constexpr long ERROR_INTERNET_CONNECTION_ABORTED = 12030L;
constexpr long ERROR_INTERNET_CONNECTION_RESET = 12031L;
constexpr long ERROR_INTERNET_FORCE_RETRY = 12032L;
constexpr long ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037L;
constexpr long ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038L;
constexpr long ERROR_INTERNET_INVALID_CA = 12045L;
constexpr long ERROR_HTTP_HEADER_NOT_FOUND = 12150L;
constexpr long ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157L;

struct INTERNET_ASYNC_RESULT
{
    DWORD_PTR dwResult;
    DWORD dwError;
};

struct INTERNET_BUFFERSA
{
    DWORD dwStructSize;
    INTERNET_BUFFERSA* Next;
    LPCSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
};

// A part given a buffer (pointer and its size in characters) is copied into it with a NUL and its length set to
// the characters copied; a part given only a non-zero length gets a pointer into the address and its length; a
// part with length 0 is not wanted.
struct URL_COMPONENTSA
{
    DWORD dwStructSize;
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

typedef void (*INTERNET_STATUS_CALLBACK)(HINTERNET aHandle, DWORD_PTR aContext, DWORD aStatus, LPVOID aInfo,
                                         DWORD aInfoLength);
#define INTERNET_INVALID_STATUS_CALLBACK (reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1L))

extern "C" {
// http and https only (any case): another scheme gives ERROR_INTERNET_UNRECOGNIZED_SCHEME, a malformed address
// (no host, a bad port, control characters) ERROR_INTERNET_INVALID_URL. aLength 0: up to the NUL.
KW_INET_EXPORT BOOL InternetCrackUrlA(LPCSTR aUrl, DWORD aLength, DWORD aFlags, URL_COMPONENTSA* aParts);

// PRECONFIG takes the proxy of the user's Internet settings (registry), never the environment. A proxy list
// holds "HTTP=HTTP://h:p" (http addresses only), "HTTPS=HTTPS://h:p" (https addresses, tunnelled with CONNECT),
// "SOCKS=h:p" (SOCKS 4, every address) or "h:p" (every address); the bypass "<local>" names hosts without a dot.
KW_INET_EXPORT HINTERNET InternetOpenA(LPCSTR aAgent, DWORD aAccessType, LPCSTR aProxy, LPCSTR aBypass, DWORD aFlags);
KW_INET_EXPORT INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET aHandle,
                                                                  INTERNET_STATUS_CALLBACK aCallback);
// A null handle sets the process's default (CONNECT_TIMEOUT only).
KW_INET_EXPORT BOOL InternetSetOptionA(HINTERNET aHandle, DWORD aOption, LPVOID aBuffer, DWORD aLength);
// A non-empty user name and password go, with any scheme the server offers, to this host and port only.
KW_INET_EXPORT HINTERNET InternetConnectA(HINTERNET aSession, LPCSTR aHost, INTERNET_PORT aPort, LPCSTR aUser,
                                          LPCSTR aPassword, DWORD aService, DWORD aFlags, DWORD_PTR aContext);
// An object name with control characters is refused (ERROR_INTERNET_INVALID_URL).
KW_INET_EXPORT HINTERNET HttpOpenRequestA(HINTERNET aConnect, LPCSTR aVerb, LPCSTR aObject, LPCSTR aVersion,
                                          LPCSTR aReferrer, LPCSTR* aAcceptTypes, DWORD aFlags, DWORD_PTR aContext);
// Headers are sent as given (CR LF separated; aHeadersLength (DWORD)-1: up to the NUL), the body with its exact
// length, copied before the call returns. Synchronous: returns once the final answer's headers are in (after
// authentication rounds with credentials set and redirects); asynchronous: FALSE with ERROR_IO_PENDING and
// REQUEST_COMPLETE later. Sending again on the handle starts a fresh transfer with the credentials set since.
// 401 and 407 without credentials are answers like any other.
KW_INET_EXPORT BOOL HttpSendRequestA(HINTERNET aRequest, LPCSTR aHeaders, DWORD aHeadersLength, LPVOID aBody,
                                     DWORD aBodyLength);
// STATUS_CODE and CONTENT_LENGTH (ERROR_HTTP_HEADER_NOT_FOUND for a chunked or close-delimited answer), as a
// number (4 bytes) with HTTP_QUERY_FLAG_NUMBER, else as text; STATUS_TEXT as text.
KW_INET_EXPORT BOOL HttpQueryInfoA(HINTERNET aRequest, DWORD aInfoLevel, LPVOID aBuffer, LPDWORD aLength,
                                   LPDWORD aIndex);
// TRUE with 0 bytes at the end of the answer. Waits at most the receive time-out for data.
KW_INET_EXPORT BOOL InternetReadFile(HINTERNET aRequest, LPVOID aBuffer, DWORD aToRead, LPDWORD aRead);
// Asynchronous sessions: TRUE when bytes were buffered (dwBufferLength says how many; 0 at the end), else FALSE
// with ERROR_IO_PENDING, and the bytes and their count are written into the descriptor before REQUEST_COMPLETE.
KW_INET_EXPORT BOOL InternetReadFileExA(HINTERNET aRequest, INTERNET_BUFFERSA* aBuffers, DWORD aFlags,
                                        DWORD_PTR aContext);
KW_INET_EXPORT BOOL InternetCloseHandle(HINTERNET aHandle);
// Asks the credentials prompt (KwInetSetCredentialsPrompt) about the request's last 401 or 407: Retry stores the
// user name and password for that host and port (or the proxy) and gives ERROR_INTERNET_FORCE_RETRY; Cancel, or
// no prompt, gives ERROR_CANCELLED.
KW_INET_EXPORT DWORD InternetErrorDlg(HWND aParent, HINTERNET aRequest, DWORD aError, DWORD aFlags, LPVOID* aData);
}
