// The seven entry points a driving program binds by name (or by ordinal, in the order of the names).
#include "ConfSink.h"
#include "KwPlatformModules.h"

// Keeps these symbols visible to dlsym even when the library is built with hidden visibility.
#define KW_UPGRADER_EXPORT __attribute__((visibility("default")))

extern "C" {

KW_UPGRADER_EXPORT void SetRootWebURL(const char* aUrl)
{
    CConfSink::Instance()->SetRootWebURL(aUrl);
}

KW_UPGRADER_EXPORT int ShowProgress(int aShow)
{
    return CConfSink::Instance()->ShowProgress(aShow);
}

KW_UPGRADER_EXPORT int Download(IUpdateStatusSink* aSink, const char* aConfUrl, const char* aSection,
                                const char* aWorkPath, const char* aTempPath)
{
    // A single section becomes a list of one. With a null aSection the count passed is 0, so the
    // null element is not counted as a name.
    char* sections[] = {const_cast<char*>(aSection)};
    // The work folder is passed a second time as the destination folder.
    return CConfSink::Instance()->Download3(aSink, aConfUrl, aSection != nullptr ? 1 : 0, sections, aWorkPath,
                                            aWorkPath, aTempPath);
}

KW_UPGRADER_EXPORT int Download2(IUpdateStatusSink* aSink, unsigned aNumber, const UpdateFileRecord* aRecords,
                                 const char* aWorkPath, const char* aTempPath)
{
    return CConfSink::Instance()->Download1(aSink, aNumber, aRecords, aWorkPath, aWorkPath, aTempPath);
}

KW_UPGRADER_EXPORT int Download3(IUpdateStatusSink* aSink, const char* aConfUrl, unsigned aNumber, char** aSections,
                                 const char* aWorkPath, const char* aDestPath, const char* aTempPath)
{
    return CConfSink::Instance()->Download3(aSink, aConfUrl, aNumber, aSections, aWorkPath, aDestPath, aTempPath);
}

KW_UPGRADER_EXPORT void CloseDownload()
{
    CConfSink::DestroyInstance();
}

KW_UPGRADER_EXPORT int GetUpdateError(unsigned aSize, char* aError, char* aUrl)
{
    return CConfSink::Instance()->GetUpdateError(aSize, aError, aUrl);
}

} // extern "C"

namespace {

// A driving program that unloads the library (or ends) without CloseDownload still gets its workers stopped.
__attribute__((destructor)) void CloseAtUnload()
{
    // The destructor attribute runs this at dlclose and at normal exit, so also when CloseDownload
    // has already been called.
    CConfSink::DestroyIfAny();
}

} // namespace

// A program may bind by number, so 2 must stay "Download" and so on: renumbering a row would make
// it call another function. The {0, nullptr} row ends the table and has to stay last.
extern "C" KW_UPGRADER_EXPORT const KwPlatformOrdinal KwPlatformOrdinalTable[] = {
    {1, "CloseDownload"},  {2, "Download"},      {3, "Download2"},    {4, "Download3"},
    {5, "GetUpdateError"}, {6, "SetRootWebURL"}, {7, "ShowProgress"}, {0, nullptr},
};
