#pragma once
// The process-wide video RTP settings, read once from a file of "key value" lines.
#include <map>
#include <string>

class CRTPConfig
{
public:
    CRTPConfig();
    // Defaults stand when the file cannot be opened.
    void Load(const char* aFileName);
    double GetDouble(const char* aKey, double aDefault) const;
    int GetInt(const char* aKey, int aDefault) const;
    const std::string* Find(const char* aKey) const;
    void Set(const std::string& aKey, const std::string& aValue);

private:
    struct NoCase
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::string, NoCase> m_values;
};

// The first call with a name creates and loads the configuration; later calls return it whatever they pass; null
// before the first load when no name is given.
CRTPConfig* GetRTPConfig(const char* aFileName);
