#pragma once
// Result codes of the framework. Every framework operation returns an int: 0 is success, anything else a
// failure. The network library's codes start at 20001 and live in its own header.

constexpr int KW_OK = 0;
constexpr int KW_ERROR_BASE = 10000;
constexpr int KW_ERROR_FAILURE = 10001; // general failure (a wait, a join or an OS call failed)
constexpr int KW_ERROR_NOT_INITIALIZED = 10002; // not open, or already stopped or closed
constexpr int KW_ERROR_ALREADY_INITIALIZED = 10003; // already open or created; the call belongs to an earlier state
constexpr int KW_ERROR_NOT_IMPLEMENTED = 10004; // not provided by this class
constexpr int KW_ERROR_NULL_POINTER = 10005; // a needed collaborator is missing
constexpr int KW_ERROR_UNEXPECTED = 10006; // an operating-system or socket call failed
constexpr int KW_ERROR_OUT_OF_MEMORY = 10007; // an allocation failed
constexpr int KW_ERROR_INVALID_ARG = 10008; // a null or invalid argument
constexpr int KW_ERROR_NOT_AVAILABLE = 10009; // service not available; preset result of an unrun sent event
constexpr int KW_ERROR_WOULD_BLOCK = 10010; // goes on asynchronously; the result comes later
constexpr int KW_ERROR_NOT_FOUND = 10011; // not in the table, or nothing to take
constexpr int KW_ERROR_FOUND = 10012; // already present
constexpr int KW_ERROR_PARTIAL_DATA = 10013; // fewer bytes than asked were moved
constexpr int KW_ERROR_TIMEOUT = 10014; // a wait timed out
constexpr int KW_ERROR_NOT_CONNECTED = 10015; // no connection, or not established

#define KW_SUCCEEDED(rv) ((rv) == KW_OK)
#define KW_FAILED(rv) ((rv) != KW_OK)

// Flag-word helpers, also used in assertion expressions ("KW_BIT_DISABLED(m_Flag, READ_LOCKED)").
#define KW_BIT_ENABLED(dword, bit) (((dword) & (bit)) != 0)
#define KW_BIT_DISABLED(dword, bit) (((dword) & (bit)) == 0)
#define KW_SET_BITS(dword, bits) ((dword) |= (bits))
#define KW_CLR_BITS(dword, bits) ((dword) &= ~(bits))
