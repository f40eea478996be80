#include "KwDebug.h"

#include <cstring>

#include "KwLog.h"

namespace {

// The source path relative to the source root: what follows the last "/src/" of the compiled path.
const char* KwSourceRelativePath(const char* aFile)
{
    if (!aFile)
        return "";
    const char* pFound = NULL;
    for (const char* p = ::strstr(aFile, "/src/"); p; p = ::strstr(p + 1, "/src/"))
        pFound = p;
    return pFound ? pFound + 5 : aFile;
}

} // namespace

void KwAssertFailed(const char* aFile, int aLine, const char* aExpr)
{
    KW_ERROR_TRACE(KwSourceRelativePath(aFile) << ":" << aLine << " Assert failed: " << aExpr);
}
