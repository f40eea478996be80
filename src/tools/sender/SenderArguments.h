#pragma once
// What one file to send is made of: the site's address, the object name on it and, optionally, the file. It comes
// from the program's command line or from another instance's hand-over.
#include <string>
#include <vector>

// The data identifier of a hand-over message.
constexpr unsigned long kSenderHandOverId = 2008;

struct CSenderArguments
{
    std::string m_Url;
    std::string m_Location;
    std::string m_LogFile;
    bool m_bHasLogFile = false;

    // A job needs an address and an object name.
    bool IsJob() const { return !m_Url.empty() && !m_Location.empty(); }

    // The command line after the program's name: the address runs to the first space, the object name to the
    // second, the file is the whole rest (spaces and all). Nothing is quoted.
    static CSenderArguments Split(const std::string& aTail);
    // The tail of a whole command line: after the program's name (quoted or not) and the spaces behind it.
    static std::string TailOf(const char* aCommandLine);

    // The hand-over's payload: three 32-bit little-endian lengths (each counting its NUL; 0 for a missing file),
    // then the three texts with their NULs.
    std::vector<unsigned char> HandOver() const;
    // False for a payload that does not hold exactly that, or whose texts carry control characters.
    static bool FromHandOver(const void* aData, size_t aSize, CSenderArguments& aOut);
};
