/*
 * Keeps settings as text in a map whose keys ignore case, and turns them into numbers only when
 * asked. The constructor fills in defaults, then Load passes each accepted pair of the file to
 * Set, which replaces what was there. GetDouble and GetInt use Find and return the caller's
 * default when the key is missing or its text does not begin with a number.
 */
#include "RtpConfig.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
constexpr size_t kMaxText = 255;

// Length of the token at p; zero at the end of the string, a blank or a '#', which Load takes as
// nothing to store.
size_t Run(const char* p)
{
    size_t n = 0;
    while (p[n] != 0 && p[n] != ' ' && p[n] != '\t' && p[n] != '#')
        ++n;
    return n;
}
} // namespace

bool CRTPConfig::NoCase::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CRTPConfig::CRTPConfig()
{
    const char* defaults[][2] = {
        {"MinLostRate", "0.005"},     {"MaxLostRate", "0.4"},         {"CountOfHiNetQuality", "5"},
        {"BWIncrease", "0.05"},       {"DiscountOfBandwidth", "0.8"}, {"TraceLevel", "0"},
        {"MinRTPCountPerRTCP", "50"}, {"InitAvgPacketSize", "512"},   {"MinRtcpInterval", "10"}};
    for (auto& d : defaults)
        m_values[d[0]] = d[1];
}

void CRTPConfig::Set(const std::string& aKey, const std::string& aValue)
{
    m_values[aKey.substr(0, kMaxText)] = aValue.substr(0, kMaxText);
}

void CRTPConfig::Load(const char* aFileName)
{
    if (aFileName == nullptr)
        return;
    // Read only: the settings are never written back.
    FILE* f = std::fopen(aFileName, "r");
    if (f == nullptr)
        return;
    char line[1024];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        size_t keyLength = Run(p);
        if (keyLength == 0)
            continue;
        std::string key(p, keyLength);
        p += keyLength;
        // A blank must follow the key: "TraceLevel#2" is skipped, while "tracelevel 2 # note"
        // stores 2 over the default 0.
        if (*p != ' ' && *p != '\t')
            continue;
        while (*p == ' ' || *p == '\t')
            ++p;
        size_t valueLength = Run(p);
        if (valueLength == 0)
            continue;
        Set(key, std::string(p, valueLength));
    }
    std::fclose(f);
}

const std::string* CRTPConfig::Find(const char* aKey) const
{
    auto it = m_values.find(aKey);
    return it == m_values.end() ? nullptr : &it->second;
}

double CRTPConfig::GetDouble(const char* aKey, double aDefault) const
{
    const std::string* v = Find(aKey);
    double d;
    return v != nullptr && std::sscanf(v->c_str(), "%lf", &d) == 1 ? d : aDefault;
}

int CRTPConfig::GetInt(const char* aKey, int aDefault) const
{
    const std::string* v = Find(aKey);
    int i;
    // Reading stops at the first character that cannot belong to an integer, so "0.8" gives 0, not
    // aDefault.
    return v != nullptr && std::sscanf(v->c_str(), "%d", &i) == 1 ? i : aDefault;
}

CRTPConfig* GetRTPConfig(const char* aFileName)
{
    static std::mutex lock;
    static CRTPConfig* config = nullptr;
    // Held through Load, so a second caller waits for the file's values instead of seeing the
    // defaults alone.
    std::lock_guard<std::mutex> hold(lock);
    if (config == nullptr && aFileName != nullptr) {
        config = new CRTPConfig;
        config->Load(aFileName);
    }
    return config;
}
