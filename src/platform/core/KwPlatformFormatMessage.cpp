/*
 * Gives the English text for Win32, COM and WinSock error numbers from one constant table, or
 * copies a text the caller supplies. FormatMessageA does the table search; FormatMessageW copies
 * UTF-16 sources itself and sends number lookups through FormatMessageA and a narrow stack buffer,
 * then widens the result. A call writes a whole text with its terminator or leaves the buffer
 * alone. Zero is the failure result, but an empty source text gives it too, without setting an
 * error.
 */
#include "KwPlatformFormatMessage.h"

#include <cstring>

namespace {

// One row of the table; the text is a string literal, so it lives as long as the program and
// nobody frees it.
struct CKwErrorText
{
    // Unsigned, because result codes such as 0x80004005 have the top bit set and share the table
    // with the small Win32 numbers.
    DWORD m_Code;
    const char* m_Text;
};

// Searched from the top and the first match wins, so the order is free, but a second row with the
// same code would never be found. New texts must stay ASCII and shorter than the 1024-byte buffer
// in FormatMessageW, which widens them byte by byte.
constexpr CKwErrorText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory is available to complete the operation."},
    {14, "Not enough memory is available to complete the operation."},
    {18, "There are no more files."},
    {31, "A device attached to the system is not functioning."},
    {50, "The request is not supported."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {234, "More data is available."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {1400, "Invalid window handle."},
    {1407, "Cannot find window class."},
    {1410, "Class already exists."},
    {1411, "Class does not exist."},
    {1412, "Class still has open windows."},
    {1413, "Invalid index."},
    {1444, "Invalid thread identifier."},
    {1460, "This operation returned because the timeout period expired."},
    {1816, "Not enough quota is available to process this command."},
    {0x80004001u, "Not implemented"},
    {0x80004003u, "Invalid pointer"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other network "
            "limit, or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {10041, "A protocol was specified in the socket function call that does not support the semantics of the "
            "socket type requested."},
    {10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."},
    {10043, "The requested protocol has not been configured into the system, or no implementation for it exists."},
    {10044, "The support for the specified socket type does not exist in this address family."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10046, "The protocol family has not been configured into the system or no implementation for it exists."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure while the operation was "
            "in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or "
            "because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not connected and (when sending "
            "on a datagram socket) no address was supplied."},
    {10058, "A request to send or receive data was disallowed because the socket had already been shut down in that "
            "direction with a previous shutdown call."},
    {10059, "Too many references to some kernel object."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of "
            "time, or established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10062, "Cannot translate name."},
    {10063, "Name component or name was too long."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10066, "Cannot remove a directory that is not empty."},
    {10067, "A Windows Sockets implementation may have a limit on the number of applications that may use it "
            "simultaneously."},
    {10091, "WSAStartup cannot function at this time because the underlying system it uses to provide network "
            "services is currently unavailable."},
    {10092, "The Windows Sockets version requested is not supported."},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {10101, "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a graceful shutdown "
            "sequence."},
    {11001, "No such host is known."},
    {11002, "This is usually a temporary error during hostname resolution and means that the local server did not "
            "receive a response from an authoritative server."},
    {11003, "A non-recoverable error occurred during a database lookup."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
};

} // namespace

// The language and the arguments are unnamed because they have no influence: the texts exist in
// English only and a %1 in a source text is copied as it stands. When both source flags are set,
// FORMAT_MESSAGE_FROM_STRING wins; with neither, the call ends as message not found.
DWORD FormatMessageA(DWORD aFlags, LPCVOID aSource, DWORD aMessageId, DWORD, LPSTR aBuffer, DWORD aSize, va_list*)
{
    // With the allocate flag, Windows callers pass the address of a pointer as aBuffer, so copying
    // text there would overwrite that pointer; the flag is refused before anything is written.
    if ((aFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 || aBuffer == nullptr || aSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    if ((aFlags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        // A null source is not an error yet; it falls through to the not-found result below.
        text = static_cast<const char*>(aSource);
    } else if ((aFlags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
        for (const CKwErrorText& entry : kErrorTexts) {
            if (entry.m_Code == aMessageId) {
                text = entry.m_Text;
                break;
            }
        }
        // A result code that wraps a Win32 error has that error's text.
        if (text == nullptr && (aMessageId & 0xFFFF0000u) == 0x80070000u) {
            // The low 16 bits hold the Win32 number: 0x80070005 is looked up as 5 and gives
            // "Access is denied.", 0x80072746 as 10054. 0x8007000E does not come this far, because
            // it has its own row with a wording different from that of 14.
            for (const CKwErrorText& entry : kErrorTexts) {
                if (entry.m_Code == (aMessageId & 0xFFFFu)) {
                    text = entry.m_Text;
                    break;
                }
            }
        }
    }
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    size_t len = std::strlen(text);
    // The terminator has to fit as well: "Access is denied." has 17 characters, so it needs a size
    // of 18 and returns 17. Text is not cut to fit.
    if (len + 1 > aSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // memcpy needs separate areas, so a caller's source text must not overlap aBuffer.
    std::memcpy(aBuffer, text, len + 1);
    return static_cast<DWORD>(len);
}

DWORD FormatMessageW(DWORD aFlags, LPCVOID aSource, DWORD aMessageId, DWORD aLanguageId, LPWSTR aBuffer, DWORD aSize,
                     va_list* aArguments)
{
    // Repeated here because FormatMessageA is given the local buffer and so cannot notice a bad
    // one from the caller.
    if ((aFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 || aBuffer == nullptr || aSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD length = 0;
    // A UTF-16 source cannot go through FormatMessageA, whose strlen would stop at the zero high
    // byte of the first ASCII character.
    if ((aFlags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        const WCHAR* text = static_cast<const WCHAR*>(aSource);
        // The null test sits in the condition, so a null source leaves the loop at once and is
        // reported just below.
        while (text != nullptr && text[length] != 0)
            ++length;
        if (text == nullptr) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        if (length + 1 > aSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // Lengths count code units while memcpy counts bytes: "Hi" copies 3 units, the terminator
        // included, which is 6 bytes.
        std::memcpy(aBuffer, text, (length + 1) * sizeof(WCHAR));
        return length;
    }
    // Only table texts pass through here. One that did not fit would fail with
    // ERROR_INSUFFICIENT_BUFFER however large the caller's buffer is.
    char narrow[1024];
    length = FormatMessageA(aFlags, aSource, aMessageId, aLanguageId, narrow, sizeof(narrow), aArguments);
    // FormatMessageA has already set the last error, which is left for the caller to see.
    if (length == 0)
        return 0;
    // The system texts are ASCII, so each byte is one code unit.
    if (length + 1 > aSize) {
        // The narrow call measured the text against its own 1024 bytes, so the caller's size still
        // had to be tested.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Runs up to and including length, to carry the terminator over. The cast to unsigned char
    // stops a byte above 127 from being sign-extended into a wrong code unit.
    for (DWORD i = 0; i <= length; ++i)
        aBuffer[i] = static_cast<unsigned char>(narrow[i]);
    return length;
}
