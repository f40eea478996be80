#pragma once
// The log keeper: one pass over the client's log folder that deletes logs and archives older than the days to
// keep and packs finished log parts into archives, leaving alone the log being written and every file another
// program holds. Only regular files of the folder itself are touched; links are never followed.
#include <string>

#include "KwPlatformClock.h"

class CTraceSpy
{
public:
    // FALSE for an empty command line or a word longer than a field holds (31 characters).
    bool Init(int aDays, const char* aCommandLine);
    // aFolder: a Windows path ending in "\"; aNow: the local time the tags are taken from.
    void Work(const std::string& aFolder, const SYSTEMTIME& aNow);
    // The framework log's folder of this user, with its "\".
    static std::string LogFolder();

    const std::string& CurrentLogName() const { return m_strCurrent; }

private:
    int m_nDays = 30;
    char m_szLead[32] = {};
    char m_szTrail[32] = {};
    std::string m_strCurrent;
};

// The keeper's reading of a log name, apart for the fuzzer.
// TRUE when the name carries a mark (".exe_info", else "zrbase_trace") followed by a date tag, and what follows
// the mark sorts, without regard to case, before aCutoffTag ("_YYYYMMDD_"): the name is older than the cut-off.
bool KwTraceSpyIsOld(const char* aName, const char* aCutoffTag);
// For a log part "<stem>.<N>.log": the archive's name "<stem>.zip", the stem and N. FALSE for another shape.
bool KwTraceSpyPartOf(const std::string& aName, std::string& aArchive, std::string& aStem, int& aPart);
// "_YYYYMMDD_" of a date.
std::string KwTraceSpyTag(const SYSTEMTIME& aDate);
