#pragma once
// Byte helpers and the openssl command over scratch files, shared by the security tests.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "KwTestTempDir.h"

inline std::string SecHex(const unsigned char* aBytes, size_t aLength)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < aLength; ++i) {
        text.push_back(digits[aBytes[i] >> 4]);
        text.push_back(digits[aBytes[i] & 15]);
    }
    return text;
}

inline std::string SecHex(const std::string& aBytes)
{
    return SecHex(reinterpret_cast<const unsigned char*>(aBytes.data()), aBytes.size());
}

inline std::string SecFromHex(const std::string& aHex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string SecRandomBytes(size_t aLength, unsigned aSeed)
{
    std::mt19937 rng(aSeed);
    std::string bytes(aLength, '\0');
    for (auto& ch : bytes)
        ch = static_cast<char>(rng());
    return bytes;
}

inline const unsigned char* SecU8(const std::string& aBytes)
{
    return reinterpret_cast<const unsigned char*>(aBytes.data());
}

// Runs openssl over bytes written to a scratch file, in a scratch folder of its own.
class CSecOpenssl
{
public:
    CSecOpenssl() : m_Dir(KwTestMakeTempDir("kwsecurity")) {}
    ~CSecOpenssl() { KwTestRemoveTree(m_Dir); }
    CSecOpenssl(const CSecOpenssl&) = delete;
    CSecOpenssl& operator=(const CSecOpenssl&) = delete;

    // "openssl <aArgs> -in <input> -out <output>"; false when it failed, else aOut holds what it wrote.
    bool Run(const std::string& aArgs, const std::string& aIn, std::string& aOut)
    {
        return Command(aArgs, aIn, aOut, false);
    }
    // "openssl <aArgs> -out <output> <input>", for the commands that take their input as an argument (dgst).
    bool RunOnFile(const std::string& aArgs, const std::string& aIn, std::string& aOut)
    {
        return Command(aArgs, aIn, aOut, true);
    }

private:
    bool Command(const std::string& aArgs, const std::string& aIn, std::string& aOut, bool aInputLast)
    {
        if (m_Dir.empty())
            return false;
        const std::string in = m_Dir + "/in.bin";
        const std::string out = m_Dir + "/out.bin";
        std::ofstream(in, std::ios::binary) << aIn;
        std::remove(out.c_str());
        const std::string command =
            "openssl " + aArgs +
            (aInputLast ? " -out '" + out + "' '" + in + "'" : " -in '" + in + "' -out '" + out + "'") + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        std::ifstream file(out, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        aOut = text.str();
        return true;
    }

    std::string m_Dir;
};
