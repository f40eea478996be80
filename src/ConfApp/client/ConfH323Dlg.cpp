#include "ConfH323Dlg.h"

#include <algorithm>
#include <cstdio>

#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "MeetCoreFiles.h"

namespace {

// The longest address line the list takes.
constexpr size_t kMaxLine = 19;

} // namespace

void CConfH323Dlg::InitIPList(std::vector<CKwString>& aList, const char* aFileName)
{
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    path += aFileName;
    FILE* file = KwPlatformFopen(path.c_str(), "rb");
    if (file == nullptr) {
        KW_INFO_TRACE("CConfH323Dlg::InitIPList, file not exist");
        return;
    }
    CKwString line;
    bool more = true;
    while (more) {
        const int c = fgetc(file);
        more = c != EOF;
        if (more && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // Only the line's end is cut: a last line without one keeps all its characters.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > kMaxLine) {
            KW_WARNING_TRACE("CConfH323Dlg::InitIPList, line too long, length=" << line.size());
        } else if (!line.empty() && std::find(aList.begin(), aList.end(), line) == aList.end()) {
            aList.push_back(line);
        }
        line.clear();
    }
    fclose(file);
}
