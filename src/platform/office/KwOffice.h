#pragma once
// Office documents laid out by LibreOffice: one headless LibreOffice per user, with a profile of its own under
// the user's cache folder, driven through UNO by a python3-uno helper process (kwoffice_helper.py beside this
// library). Paths are Linux paths. Calls may come from any thread; they are served one at a time.
#include <string>

#define KW_OFFICE_EXPORT __attribute__((visibility("default")))

namespace KwOffice {
// Stores aInput as aOutput through the export filter the output's extension names ("pdf", "docx", "xlsx", "odt",
// "emf", "wmf", ...); false (and the reason in aError) when LibreOffice cannot load or store it.
KW_OFFICE_EXPORT bool Convert(const std::string& aInput, const std::string& aOutput, std::string* aError = nullptr);
// Lays aInput out (a PDF is opened in the drawing module as it is, anything else printed to a PDF first) and
// writes each page as a vector metafile aFolder/page<n>.emf, text kept as text. The page count, or -1.
KW_OFFICE_EXPORT int ExportPagesAsEmf(const std::string& aInput, const std::string& aFolder,
                                      std::string* aError = nullptr);
// Ends the helper (and the LibreOffice it started); the next call starts them again.
KW_OFFICE_EXPORT void Shutdown();
// The pipe name and profile folder the user's LibreOffice runs with.
KW_OFFICE_EXPORT std::string PipeName();
KW_OFFICE_EXPORT std::string ProfileFolder();
} // namespace KwOffice
