// The program that drives the updater as a client installer would: loads the library, binds its seven entry
// points by name, runs the message loop of its thread until the update ends and prints every report as a line:
//   status <code> <value> <file name>|<description>
//   error <message>|<manual download address>      (after a failure)
// Exit code: the final status less 100 (0 nothing to do, 4 failure, 5 success), 2 for bad use, 3 on a time-out.
// Arguments: --library <path> --root <address>... [--conf <address> --section <name>... | --list <file>]
//            --work <folder> [--dest <folder>] [--temp <folder>] [--timeout <ms>] [--hide]
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "KwPlatformMsgQueue.h"

// The library's interface as a program outside the build knows it: its own copy of the records and the receiver,
// laid out and named as the library's (one type for both, as the library's checks of the receiver expect).
struct UpdateFileRecord
{
    char version[128];
    char fileName[128];
    char subPath[128];
    char url[1024];
    int urlAsIs;
    char archiveName[128];
    int fileSize;
    int downloadSize;
    int location;
    int zipped;
    int compareMode;
    int index;
    char sha256[65];
};

struct DownloadResult
{
    char fileName[260];
    char filePath[260];
    int size;
    char description[512];
};

class IUpdateStatusSink
{
public:
    virtual void OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult) = 0;
    virtual ~IUpdateStatusSink() = default;
};

namespace {

constexpr int kEndNothingToDo = 100;
constexpr int kEndFailure = 104;
constexpr int kEndSuccess = 105;

using SetRootWebURLFn = void (*)(const char*);
using ShowProgressFn = int (*)(int);
using DownloadFn = int (*)(IUpdateStatusSink*, const char*, const char*, const char*, const char*);
using Download2Fn = int (*)(IUpdateStatusSink*, unsigned, const UpdateFileRecord*, const char*, const char*);
using Download3Fn = int (*)(IUpdateStatusSink*, const char*, unsigned, char**, const char*, const char*, const char*);
using CloseDownloadFn = void (*)();
using GetUpdateErrorFn = int (*)(unsigned, char*, char*);

int g_nFinal = -1;

class CPrintingSink : public IUpdateStatusSink
{
public:
    void OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult) override
    {
        printf("status %d %d %s|%s\n", aStatus, aValue, aResult != nullptr ? aResult->fileName : "",
               aResult != nullptr ? aResult->description : "");
        fflush(stdout);
        if (aStatus == kEndNothingToDo || aStatus == kEndFailure || aStatus == kEndSuccess) {
            g_nFinal = aStatus;
            PostQuitMessage(0);
        }
    }
};

void* Bind(void* aLibrary, const char* aName)
{
    void* entry = dlsym(aLibrary, aName);
    if (entry == nullptr) {
        fprintf(stderr, "no entry point %s\n", aName);
        exit(2);
    }
    return entry;
}

// A file list of the caller's own: one file line of the description's form per line, then ";" and the digest.
std::vector<UpdateFileRecord> ReadList(const char* aPath)
{
    std::vector<UpdateFileRecord> records;
    FILE* file = fopen(aPath, "r");
    char line[2048];
    while (file != nullptr && fgets(line, sizeof(line), file) != nullptr) {
        std::vector<std::string> fields;
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        size_t start = 0;
        for (size_t at; (at = text.find(';', start)) != std::string::npos; start = at + 1) {
            fields.push_back(text.substr(start, at - start));
        }
        fields.push_back(text.substr(start));
        if (fields.size() < 10) {
            continue;
        }
        UpdateFileRecord record;
        memset(&record, 0, sizeof(record));
        snprintf(record.fileName, sizeof(record.fileName), "%s", fields[0].c_str());
        record.fileSize = atoi(fields[1].c_str());
        snprintf(record.archiveName, sizeof(record.archiveName), "%s", fields[2].c_str());
        record.downloadSize = atoi(fields[3].c_str());
        record.zipped = atoi(fields[4].c_str());
        snprintf(record.url, sizeof(record.url), "%s", fields[5].c_str());
        record.location = atoi(fields[6].c_str());
        snprintf(record.subPath, sizeof(record.subPath), "%s", fields[7].c_str());
        snprintf(record.version, sizeof(record.version), "%s", fields[8].c_str());
        record.compareMode = atoi(fields[9].c_str());
        if (fields.size() > 10) {
            snprintf(record.sha256, sizeof(record.sha256), "%s", fields[10].c_str());
        }
        records.push_back(record);
    }
    if (file != nullptr) {
        fclose(file);
    }
    return records;
}

} // namespace

int main(int aArgc, char** aArgv)
{
    std::string library, conf, list, work, dest, temp;
    std::vector<std::string> roots, sections;
    unsigned timeout = 120000;
    bool hide = false;
    for (int n = 1; n < aArgc; ++n) {
        std::string option = aArgv[n];
        const char* value = n + 1 < aArgc ? aArgv[n + 1] : nullptr;
        if (option == "--hide") {
            hide = true;
            continue;
        }
        if (value == nullptr) {
            fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        }
        ++n;
        if (option == "--library") {
            library = value;
        } else if (option == "--root") {
            roots.push_back(value);
        } else if (option == "--conf") {
            conf = value;
        } else if (option == "--section") {
            sections.push_back(value);
        } else if (option == "--list") {
            list = value;
        } else if (option == "--work") {
            work = value;
        } else if (option == "--dest") {
            dest = value;
        } else if (option == "--temp") {
            temp = value;
        } else if (option == "--timeout") {
            timeout = static_cast<unsigned>(atol(value));
        } else {
            fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    void* upgrader = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (upgrader == nullptr) {
        fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    auto setRoot = reinterpret_cast<SetRootWebURLFn>(Bind(upgrader, "SetRootWebURL"));
    auto showProgress = reinterpret_cast<ShowProgressFn>(Bind(upgrader, "ShowProgress"));
    Bind(upgrader, "Download");
    auto download2 = reinterpret_cast<Download2Fn>(Bind(upgrader, "Download2"));
    auto download3 = reinterpret_cast<Download3Fn>(Bind(upgrader, "Download3"));
    auto close = reinterpret_cast<CloseDownloadFn>(Bind(upgrader, "CloseDownload"));
    auto getError = reinterpret_cast<GetUpdateErrorFn>(Bind(upgrader, "GetUpdateError"));

    for (const std::string& root : roots) {
        setRoot(root.c_str());
    }
    if (hide) {
        showProgress(0);
    }
    CPrintingSink sink;
    const char* destPath = dest.empty() ? nullptr : dest.c_str();
    const char* tempPath = temp.empty() ? nullptr : temp.c_str();
    int started;
    if (!list.empty()) {
        std::vector<UpdateFileRecord> records = ReadList(list.c_str());
        started = download2(&sink, static_cast<unsigned>(records.size()), records.data(), work.c_str(), tempPath);
        printf("queued %d\n", started);
        started = 0;
    } else {
        std::vector<char*> names;
        for (std::string& section : sections) {
            names.push_back(section.data());
        }
        started = download3(&sink, conf.c_str(), static_cast<unsigned>(names.size()), names.data(), work.c_str(),
                            destPath, tempPath);
    }
    if (started != 0) {
        printf("refused %d\n", started);
        close();
        return 2;
    }
    fflush(stdout);
    UINT_PTR timer = SetTimer(nullptr, 0, timeout, nullptr);
    MSG message;
    bool timedOut = false;
    while (g_nFinal < 0 && GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
            timedOut = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    KillTimer(nullptr, timer);
    if (g_nFinal == kEndFailure) {
        std::vector<char> error(4096, '\0');
        std::vector<char> url(4096, '\0');
        if (getError(static_cast<unsigned>(error.size() - 1), error.data(), url.data()) == 0) {
            printf("error %s|%s\n", error.data(), url.data());
        }
    }
    close();
    fflush(stdout);
    return timedOut ? 3 : g_nFinal - 100;
}
