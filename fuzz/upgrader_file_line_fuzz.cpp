// Description file lines of any content: an accepted record holds terminated texts that cannot leave their folder.
#include <cstdint>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "UpdateDescription.h"
#include "UpdateFileRecord.h"
#include "UpdatePaths.h"

// Turns the input into one line, parses it into a record filled with junk beforehand, and checks
// the record. Termination and the index are checked whether or not the line is accepted; the name,
// folder and version rules apply only to accepted lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    std::string line(reinterpret_cast<const char*>(aData), aSize);
    if (CountFields(line, ";") != kFileLineFields) {
        return 0;
    }
    UpdateFileRecord record;
    // Non-zero filler makes a text field the parser left unwritten fail the memchr checks below;
    // zeroed memory would pass them.
    memset(&record, 0x5A, sizeof(record));
    record.index = 1;
    bool accepted = ReadOneFileVersion(line, &record);
    KwFuzzCheck(memchr(record.fileName, 0, sizeof(record.fileName)) != nullptr);
    KwFuzzCheck(memchr(record.subPath, 0, sizeof(record.subPath)) != nullptr);
    KwFuzzCheck(memchr(record.url, 0, sizeof(record.url)) != nullptr);
    KwFuzzCheck(memchr(record.version, 0, sizeof(record.version)) != nullptr);
    // The index is set before the call, and parsing must leave it alone.
    KwFuzzCheck(record.index == 1);
    if (accepted) {
        KwFuzzCheck(IsSafeFileName(record.fileName));
        KwFuzzCheck(record.location == 0 ? IsSafeAbsoluteFolder(record.subPath) : IsSafeSubPath(record.subPath));
        KwFuzzCheck(record.version[0] != '\0');
    }
    return 0;
}
